#include "common/testregistry.h"

#include "model/heappages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <vector>

// The program starts itself again with large heap pages: the new process must be the same
// program under the same name (process lists show the name of the file started).
class TestHeapPages : public QObject
{
    Q_OBJECT

private slots:
    void runningProgramPathIsTheProgramFile()
    {
#if !defined(__linux__)
        QSKIP("Linux only");
#endif
        const QString path = QString::fromStdString(runningProgramPath());
        QCOMPARE(path, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }

    void restartKeepsTheProgramName()
    {
#if !(defined(__linux__) && defined(__GLIBC__))
        QSKIP("Linux with glibc only");
#endif
        if (qEnvironmentVariableIsSet("KALVIO_RESTART_PROBE")) {
            // The child: restarts as the program does, then says who it is (the restarted
            // process runs this same test and finds the tunable set).
            const QStringList arguments = QCoreApplication::arguments();
            std::vector<QByteArray> kept;
            for (const QString &a : arguments)
                kept.push_back(a.toLocal8Bit());
            std::vector<char *> argv;
            for (QByteArray &a : kept)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            restartWithLargeHeapPages(argv.data());
            QFile comm(QStringLiteral("/proc/self/comm"));
            QVERIFY(comm.open(QIODevice::ReadOnly));
            std::printf("probe name=%s\nprobe tunables=%s\n", comm.readAll().trimmed().constData(),
                        qgetenv("GLIBC_TUNABLES").constData());
            std::fflush(stdout);
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
        env.insert(QStringLiteral("KALVIO_RESTART_PROBE"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("TestHeapPages"), QStringLiteral("restartKeepsTheProgramName")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        QCOMPARE(child.exitCode(), 0);
        // Restarted (the tunable is set), under the file's own name, not "exe".
        QVERIFY2(out.contains("probe tunables=glibc.malloc.hugetlb=1"), out.constData());
        const QByteArray name = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit().left(15);
        QVERIFY2(out.contains("probe name=" + name + '\n'), out.constData());
    }
};

KALVIO_TEST(TestHeapPages)
#include "tst_heappages.moc"

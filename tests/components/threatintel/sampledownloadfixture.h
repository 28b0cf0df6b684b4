#pragma once

// A run of the sample download against the fake HTTP server, with the temporary folder and the
// home folder of the test's own, the options dialog answered and the log and pauses recorded.

#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedhome.h"
#include "common/scopedserviceurl.h"

#include "components/threatintel/componentfilevirustotaldownload.h"
#include "components/threatintel/componentfilevirustotaldownloaddialog.h"
#include "model/graph.h"
#include "net/requestpacer.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWidget>

constexpr const char *kZipPath = "/api/v3/intelligence/zip_files";

// A job answer of the service.
inline FakeHttpResponse jobAnswer(const QByteArray &id, const QByteArray &status, int progress = 0)
{
    return FakeHttpResponse::json(R"({"data":{"id":")" + id + R"(","attributes":{"status":")" + status +
                                  R"(","progress":)" + QByteArray::number(progress) + "}}}");
}

// TMPDIR pointed at a folder of the test for its life (QStandardPaths::TempLocation follows it).
class ScopedTempDir
{
public:
    ScopedTempDir()
        : previous_(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(dir_.path()));
    }
    ~ScopedTempDir() { qputenv("TMPDIR", previous_); }
    ScopedTempDir(const ScopedTempDir &) = delete;
    ScopedTempDir &operator=(const ScopedTempDir &) = delete;

    QString path() const { return dir_.path(); }
    QString archiveFolder() const { return QDir(dir_.path()).filePath(QStringLiteral("kalvio_vt")); }
    QStringList archiveFiles() const
    {
        return QDir(archiveFolder()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

struct SampleRunFixture
{
    ScopedTempDir temp;
    ScopedHome home;
    FakeHttpServer server;
    ScopedServiceUrl serviceUrl{Service::VirusTotal, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    QWidget parent;
    Graph graph;
    QString apiKey = QStringLiteral("K3Y");
    int timeoutMs = 4000;
    int optionDialogs = 0;

    SampleRunFixture()
    {
        // The fake may listen on a port an earlier test's fake had: no wait is inherited.
        resetServicePacers();
        answers.onExec = [this](QDialog *d) {
            auto *dialog = qobject_cast<ComponentFileVirusTotalDownloadDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            ++optionDialogs;
            namedChild<QLineEdit>(dialog, "apiKeyEdit")->setText(apiKey);
            namedChild<QSpinBox>(dialog, "timeoutSpin")->setValue(timeoutMs);
            return int(QDialog::Accepted);
        };
    }

    Node &addNode(const QString &id, const QString &type, const QString &label,
                  const QList<QPair<QString, QString>> &attributes = {}, QPointF pos = QPointF())
    {
        Node n;
        n.id = id;
        n.type = type;
        n.label = label;
        n.pos = pos;
        for (const auto &[key, value] : attributes)
            n.attrs.append({QStringLiteral("a%1").arg(n.attrs.size()), key, value});
        return graph.nodes.insert(id, n).value();
    }

    // A ZIP of one small file, protected by `password`, made by the zip program.
    static QByteArray makeZip(const QString &password)
    {
        QTemporaryDir dir;
        QFile sample(dir.filePath(QStringLiteral("sample.bin")));
        if (!sample.open(QIODevice::WriteOnly) || sample.write("MZ not really a program\n") < 0)
            return QByteArray();
        sample.close();
        QProcess zip;
        zip.setWorkingDirectory(dir.path());
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), password,
                                          QStringLiteral("out.zip"), QStringLiteral("sample.bin")});
        if (!zip.waitForFinished(10000) || zip.exitCode() != 0)
            return QByteArray();
        QFile out(dir.filePath(QStringLiteral("out.zip")));
        return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
    }

    // True when `unzip -t` finds the archive sound with `password`.
    static bool unzipTests(const QString &archive, const QString &password)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), QStringLiteral("-P"), password, archive});
        return unzip.waitForFinished(10000) && unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
    }

    // The service's whole script for job `id`: created, then `statuses` polled, then `archive`.
    void scriptJob(const QByteArray &id, const QList<QByteArray> &statuses, const QByteArray &archive)
    {
        server.enqueue(QString::fromLatin1(kZipPath), jobAnswer(id, "starting"));
        const QString jobPath = QString::fromLatin1(kZipPath) + QLatin1Char('/') + QString::fromLatin1(id);
        for (const QByteArray &status : statuses)
            server.enqueue(jobPath, jobAnswer(id, status, 50));
        server.enqueue(jobPath + QStringLiteral("/download"),
                       FakeHttpResponse::typed("application/zip", archive));
    }

    void run(const QStringList &ids) { ComponentFileVirusTotalDownload(&parent, &graph, ids, nullptr).run(); }
};

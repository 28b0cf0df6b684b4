/*
 * Checks that a media copy stopped by a file size limit fails with an error containing
 * diskFullDetail(). This is the same wording as a full SQLite database.
 */
#include "common/testregistry.h"

#include "model/projectfiles.h"
#include "model/storeerrors.h"

#include "common/filesizelimit.h"
#include "common/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestStoreErrors : public QObject
{
    Q_OBJECT

private slots:
    // A media copied into a project that has no room left says so as SQLite's own full disk does.
    void mediaCopyOnAFullDisk()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("photo.png"));
        QVERIFY(writeTestFile(source, QByteArray(64 * 1024, 'p')));
        ProjectFiles files(dir.filePath(QStringLiteral("projet")));
        QVERIFY(QDir().mkpath(files.projectDir()));
        QString stored;
        QString error;
        bool copied = true;
        {
            // The 4096-byte limit is below the 64 KiB source, so the copy must fail. The limit
            // lives in this block and is lifted before the checks run.
            FileSizeLimit limit(4096);
            if (!limit.active())
                QSKIP("no file size limit on this platform");
            copied = files.store(source, files.projectDir() + QStringLiteral("/nodes/n/medias"), &stored, &error);
        }
        QVERIFY(!copied);
        QVERIFY2(error.contains(diskFullDetail()), qPrintable(error));
    }
};

KALVIO_TEST(TestStoreErrors)
#include "tst_storeerrors.moc"

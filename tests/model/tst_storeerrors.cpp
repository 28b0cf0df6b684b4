#include "common/testregistry.h"

#include "model/projectfiles.h"
#include "model/sqlprojectstore.h"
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
    void sentences_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("sentence"); // its beginning; empty: none
        QTest::newRow("not a database")
            << "initSchema() failed: file is not a database Unable to execute statement"
            << "Ce fichier n'est pas un projet Kalvio";
        QTest::newRow("read-only")
            << "Échec : [DELETE FROM edge_attrs] attempt to write a readonly database Unable to fetch row"
            << "Le dossier du projet est en lecture seule";
        QTest::newRow("damaged") << "database disk image is malformed" << "Le fichier du projet est endommagé";
        QTest::newRow("cannot open") << "SQLite open failed: unable to open database file Error opening database"
                                     << "Le fichier du projet ne peut pas être ouvert";
        QTest::newRow("disk full") << "[INSERT] database or disk is full" << "Le disque est plein";
        QTest::newRow("locked") << "database is locked" << "Le projet est occupé";
        QTest::newRow("i/o") << "disk I/O error" << "Le disque n'a pas pu être lu ou écrit";
        QTest::newRow("already French") << "Impossible de créer : /x/nodes" << "";
        QTest::newRow("unknown driver text") << "no such table: shapes" << "";
    }

    void sentences()
    {
        QFETCH(QString, detail);
        QFETCH(QString, sentence);
        const QString explained = withStoreExplanation(detail);
        if (sentence.isEmpty()) {
            QVERIFY(explainStoreError(detail).isEmpty());
            QCOMPARE(explained, detail);
            return;
        }
        QVERIFY2(explained.startsWith(sentence), qPrintable(explained));
        // The sentence first, the technical detail kept after it.
        QVERIFY(explained.endsWith(QStringLiteral("\n\n") + detail));
    }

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
            FileSizeLimit limit(4096);
            if (!limit.active())
                QSKIP("no file size limit on this platform");
            copied = files.store(source, files.projectDir() + QStringLiteral("/nodes/n/medias"), &stored, &error);
        }
        QVERIFY(!copied);
        QVERIFY2(withStoreExplanation(error).startsWith(QStringLiteral("Le disque est plein")), qPrintable(error));
    }

    // The store's own text for a file that is no database gets its sentence.
    void storeTextOfAFileThatIsNoDatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.kalvio.db"));
        QVERIFY(writeTestFile(path, QByteArray("ceci n'est pas une base\n").repeated(200)));
        SqlProjectStore store(path);
        QString error;
        QVERIFY(!store.open(&error));
        QVERIFY2(explainStoreError(error).startsWith(QStringLiteral("Ce fichier n'est pas un projet Kalvio")),
                 qPrintable(error));
    }
};

KALVIO_TEST(TestStoreErrors)
#include "tst_storeerrors.moc"

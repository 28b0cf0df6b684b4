/*
 * Tests when opening a local file or a URL asks for confirmation first, and what
 * openMediaWithConfirmation and openUrlWithConfirmation return. Files are flagged by their suffix,
 * by the owner executable bit, or by what a symbolic link points to. The DialogAnswers seam
 * answers the confirmation box, records its title, records each URL handed to the desktop and sets
 * whether that opening succeeds, so nothing is really launched.
 */
#include "common/testregistry.h"
#include "common/dialoganswers.h"

#include "editing/mediaopener.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes one byte and sets owner read and write permissions, adding execute when asked. Returns an
// empty string if the file cannot be written or the permissions cannot be set.
QString makeFile(const QDir &dir, const QString &name, bool executable)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write("x");
    f.close();
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    return f.setPermissions(perms) ? path : QString();
}

} // namespace

class TestMediaOpener : public QObject
{
    Q_OBJECT

private slots:
    void asksBeforeRunningCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("asks");

        // Ordinary documents, images, archives and names without a suffix open without asking.
        QTest::newRow("document") << "rapport.pdf" << false << false;
        QTest::newRow("picture") << "photo.JPG" << false << false;
        QTest::newRow("archive") << "donnees.tar.gz" << false << false;
        QTest::newRow("no suffix") << "LISEZMOI" << false << false;
        QTest::newRow("exe") << "setup.exe" << false << true;
        // The suffix check ignores case.
        QTest::newRow("exe, capitals") << "SETUP.EXE" << false << true;
        // Only the last suffix counts, so "facture.pdf.exe" asks.
        QTest::newRow("double suffix") << "facture.pdf.exe" << false << true;
        // A trailing dot and space do not hide the suffix.
        QTest::newRow("trailing dot and space") << "setup.exe. " << false << true;
        QTest::newRow("bat") << "run.bat" << false << true;
        QTest::newRow("cmd") << "run.cmd" << false << true;
        QTest::newRow("com") << "run.com" << false << true;
        QTest::newRow("lnk") << "raccourci.lnk" << false << true;
        QTest::newRow("ps1") << "script.ps1" << false << true;
        QTest::newRow("psm1") << "module.psm1" << false << true;
        QTest::newRow("sh") << "outil.sh" << false << true;
        QTest::newRow("desktop") << "lanceur.desktop" << false << true;
        QTest::newRow("jar") << "outil.jar" << false << true;
        QTest::newRow("py") << "outil.py" << false << true;
        QTest::newRow("vbs") << "macro.vbs" << false << true;
        QTest::newRow("js") << "code.js" << false << true;
        QTest::newRow("msi") << "paquet.msi" << false << true;
        QTest::newRow("scr") << "veille.scr" << false << true;
        QTest::newRow("command") << "lancer.command" << false << true;
        // The owner executable bit makes any file ask, whatever its suffix.
        QTest::newRow("executable bit, no suffix") << "outil" << true << true;
        QTest::newRow("executable bit on a document") << "rapport.pdf" << true << true;
    }

    void asksBeforeRunningCode()
    {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QFETCH(bool, asks);
        QTemporaryDir dir;
        const QString path = makeFile(QDir(dir.path()), name, executable);
        QVERIFY(!path.isEmpty());
        QCOMPARE(isRunnableFile(path), asks);

        DialogAnswers answers;
        QString text;
        bool noIsDefault = false;
        // Records the box text and whether No is the default button, then answers Yes. Any other
        // dialog gets Rejected.
        answers.onExec = [&](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            if (!box)
                return int(QDialog::Rejected);
            text = box->text();
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            return int(QMessageBox::Yes);
        };
        // When the user answers Yes, the file opens, so every row ends in Opened.
        QCOMPARE(openMediaWithConfirmation(path, nullptr), MediaOpenResult::Opened);
        QCOMPARE(answers.execTitles,
                 asks ? QStringList{QStringLiteral("Confirmer l’ouverture")} : QStringList());
        if (asks) {
            // The confirmation names the full path and defaults to No.
            QVERIFY(text.contains(path));
            QVERIFY(noIsDefault);
        }
        // The file reaches the desktop as a local-file URL, and only once.
        QCOMPARE(answers.openedUrls, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    void refusalOpensNothing()
    {
        QTemporaryDir dir;
        const QString path = makeFile(QDir(dir.path()), QStringLiteral("setup.exe"), false);
        DialogAnswers answers;
        // Answering No gives Refused after exactly one box, and nothing reaches the desktop.
        answers.onExec = [](QDialog *) { return int(QMessageBox::No); };
        QCOMPARE(openMediaWithConfirmation(path, nullptr), MediaOpenResult::Refused);
        QCOMPARE(answers.execTitles.size(), 1);
        QVERIFY(answers.openedUrls.isEmpty());
        // A closed box counts as a refusal.
        answers.onExec = [](QDialog *) { return int(QDialog::Rejected); };
        QCOMPARE(openMediaWithConfirmation(path, nullptr), MediaOpenResult::Refused);
        QVERIFY(answers.openedUrls.isEmpty());
    }

    void desktopFailureIsReported()
    {
        QTemporaryDir dir;
        const QString path = makeFile(QDir(dir.path()), QStringLiteral("rapport.pdf"), false);
        DialogAnswers answers;
        // The desktop is set to report failure. The opening is still attempted once and comes back
        // as Failed.
        answers.openUrlResult = false;
        QCOMPARE(openMediaWithConfirmation(path, nullptr), MediaOpenResult::Failed);
        QCOMPARE(answers.openedUrls.size(), 1);
    }

    void aLinkToAProgramAsks()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        // The target is a shell script without the executable bit, so only its suffix makes it
        // runnable.
        const QString target = makeFile(d, QStringLiteral("outil.sh"), false);
        const QString link = d.filePath(QStringLiteral("photo.jpg"));
        // Creating symbolic links can fail on some systems, and then the test is skipped.
        if (!QFile::link(target, link))
            QSKIP("symbolic links unavailable here");
        // The link is judged by its target, despite its ".jpg" name.
        QVERIFY(isRunnableFile(link));
        // A file that does not exist is not runnable.
        QVERIFY(!isRunnableFile(d.filePath(QStringLiteral("absent.jpg"))));
        // A folder's search bit is no program.
        QVERIFY(!isRunnableFile(dir.path()));
    }

    void links_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("asks");
        QTest::newRow("https") << QUrl(QStringLiteral("https://exemple.org/rapport.pdf")) << false;
        // The scheme check ignores case, so "HTTP" opens like "https".
        QTest::newRow("http") << QUrl(QStringLiteral("HTTP://exemple.org/")) << false;
        // Any scheme other than http and https asks, and so does smb.
        QTest::newRow("other scheme") << QUrl(QStringLiteral("ms-msdt:/id PCWDiagnostic")) << true;
        QTest::newRow("smb") << QUrl(QStringLiteral("smb://serveur/partage/a.pdf")) << true;
        // A local-file URL is judged like a file path, so its ".exe" suffix makes it ask.
        QTest::newRow("local program") << QUrl::fromLocalFile(QStringLiteral("/tmp/setup.exe")) << true;
        QTest::newRow("local document") << QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf")) << false;
    }

    void links()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, asks);
        DialogAnswers answers;
        // Every confirmation is answered No, so the rows that ask end in Refused with nothing
        // opened.
        answers.onExec = [](QDialog *) { return int(QMessageBox::No); };
        const MediaOpenResult result = openUrlWithConfirmation(url, nullptr);
        QCOMPARE(result, asks ? MediaOpenResult::Refused : MediaOpenResult::Opened);
        QCOMPARE(answers.execTitles.size(), asks ? 1 : 0);
        QCOMPARE(answers.openedUrls, asks ? QList<QUrl>() : QList<QUrl>{url});
    }
};

KALVIO_TEST(TestMediaOpener)
#include "tst_mediaopener.moc"

#include "common/dialoganswers.h"
#include "common/graphcompare.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "editing/mediaeditdialog.h"
#include "editing/mediaviewdialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

// Registers Media with the meta-type system, which addColumn<Media> and QFETCH need.
Q_DECLARE_METATYPE(Media)

class TestMediaDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The expected checksum of the round-trip file is sha256Hex of these bytes.
    const QByteArray content = QByteArrayLiteral("contenu du rapport\n");

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Opening a media and pressing OK at once.
    void roundTrip_data()
    {
        QTest::addColumn<Media>("input");
        QTest::addColumn<Media>("expected");
        // The file is written while the rows are built, so that it exists before any row runs.
        const QString file = dir.filePath(QStringLiteral("rapport.txt"));
        QVERIFY(writeTestFile(file, content));

        Media m;
        m.name = QStringLiteral(" Rapport ");
        m.file = file;
        m.description = QStringLiteral("ligne 1\nligne 2 ");
        m.tags = QStringLiteral("#a #b");
        m.date = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 0));
        m.author = QStringLiteral("Moi");
        m.sha256 = QStringLiteral("ancien");
        // The stored checksum "ancien" does not match the content, yet it is kept: the dialog
        // computes a checksum only when the stored one is empty. Surrounding spaces in the name
        // and description also survive.
        QTest::newRow("stored checksum kept, texts untrimmed") << m << m;

        Media noSha = m;
        noSha.sha256.clear();
        Media computed = noSha;
        computed.sha256 = sha256Hex(content);
        // With no stored checksum, opening the dialog fills it from the file's content.
        QTest::newRow("checksum computed at opening") << noSha << computed;

        Media missing = noSha;
        missing.file = dir.filePath(QStringLiteral("absent.bin"));
        // A path to a file that does not exist leaves the checksum empty.
        QTest::newRow("missing file, empty checksum") << missing << missing;

        Media undated = m;
        undated.date.reset();
        QTest::newRow("an unset date stays unset") << undated << undated;

        // The field shows local time to the second: a date left alone is kept as it came.
        Media precise = m;
        // The 250 milliseconds and the UTC zone survive because the field is never edited.
        precise.date = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 0, 250), Qt::UTC);
        QTest::newRow("a date kept as it came, zone included") << precise << precise;

        Media invalidDate = m;
        invalidDate.date = QDateTime();
        Media invalidOut = m;
        invalidOut.date.reset();
        // A present but invalid QDateTime comes back as no date at all.
        QTest::newRow("an invalid date becomes unset") << invalidDate << invalidOut;

        QTest::newRow("empty media") << Media() << Media();
    }

    void roundTrip()
    {
        QFETCH(Media, input);
        QFETCH(Media, expected);
        MediaEditDialog dlg(input, nullptr);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Éditer le média"));
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // mediaDifference returns an empty string when the two media match, and otherwise a
        // description that QVERIFY2 prints.
        const QString diff = kalviotest::mediaDifference(expected, dlg.media);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The date is read back only when changed: an undated media shows 2000-01-01 and stays
    // undated on OK; a date set in the field is stored.
    void dateField()
    {
        Media dated;
        dated.date = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 0));
        MediaEditDialog a(dated, nullptr);
        auto *edit = namedChild<QDateTimeEdit>(&a, "dateEdit");
        // The field shows the date in ISO form to the second.
        QCOMPARE(edit->text(), QStringLiteral("2024-05-01T13:45:00"));
        edit->setDateTime(QDateTime(QDate(2024, 5, 2), QTime(13, 45, 0)));
        pressButton(&a, QDialogButtonBox::Ok);
        QCOMPARE(a.media.date, std::optional<QDateTime>(QDateTime(QDate(2024, 5, 2), QTime(13, 45, 0))));

        MediaEditDialog b(Media(), nullptr);
        edit = namedChild<QDateTimeEdit>(&b, "dateEdit");
        // An undated media shows the fixed placeholder, with the field still enabled and no
        // checkbox to mark the date as set.
        QCOMPARE(edit->text(), QStringLiteral("2000-01-01T00:00:00"));
        QVERIFY(edit->isEnabled());
        QVERIFY(!b.findChild<QCheckBox *>());
        edit->setDateTime(QDateTime(QDate(2023, 2, 3), QTime(4, 5, 6)));
        pressButton(&b, QDialogButtonBox::Ok);
        QCOMPARE(b.media.date, std::optional<QDateTime>(QDateTime(QDate(2023, 2, 3), QTime(4, 5, 6))));
    }

    void editedFieldsAreStored()
    {
        const QString other = dir.filePath(QStringLiteral("autre.bin"));
        QVERIFY(writeTestFile(other, QByteArrayLiteral("xyz")));
        Media m;
        // The stored checksum shows until the file path changes.
        m.sha256 = QStringLiteral("ancien");
        MediaEditDialog dlg(m, nullptr);
        namedChild<QLineEdit>(&dlg, "nameEdit")->setText(QStringLiteral("Nom"));
        namedChild<QTextEdit>(&dlg, "descriptionEdit")->setPlainText(QStringLiteral("desc"));
        namedChild<QLineEdit>(&dlg, "tagsEdit")->setText(QStringLiteral("#x"));
        namedChild<QLineEdit>(&dlg, "authorEdit")->setText(QStringLiteral("Auteur"));
        auto *sha = namedChild<QLineEdit>(&dlg, "sha256Edit");
        QVERIFY(sha->isReadOnly());
        QCOMPARE(sha->text(), QStringLiteral("ancien"));
        // Changing the path recomputes the checksum at once from the new file's bytes.
        namedChild<QLineEdit>(&dlg, "fileEdit")->setText(other);
        QCOMPARE(sha->text(), sha256Hex("xyz"));
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.media.name, QStringLiteral("Nom"));
        QCOMPARE(dlg.media.file, other);
        QCOMPARE(dlg.media.description, QStringLiteral("desc"));
        QCOMPARE(dlg.media.tags, QStringLiteral("#x"));
        QCOMPARE(dlg.media.author, QStringLiteral("Auteur"));
        QCOMPARE(dlg.media.sha256, sha256Hex("xyz"));
    }

    void browseButton()
    {
        // With no fileAnswer set, the file dialog acts as cancelled and the path stays "avant".
        DialogAnswers answers;
        const QString file = dir.filePath(QStringLiteral("choisi.bin"));
        QVERIFY(writeTestFile(file, QByteArrayLiteral("abc")));
        Media m;
        m.file = QStringLiteral("avant");
        MediaEditDialog dlg(m, nullptr);
        auto *browse = namedChild<QPushButton>(&dlg, "browseButton");
        QCOMPARE(browse->text(), QStringLiteral("…"));
        browse->click(); // cancelled
        QCOMPARE(answers.fileCaptions, QStringList{QStringLiteral("Choisir un fichier média")});
        QCOMPARE(namedChild<QLineEdit>(&dlg, "fileEdit")->text(), QStringLiteral("avant"));
        answers.fileAnswer = file;
        // A chosen file replaces the path and its checksum is computed.
        browse->click();
        QCOMPARE(namedChild<QLineEdit>(&dlg, "fileEdit")->text(), file);
        QCOMPARE(namedChild<QLineEdit>(&dlg, "sha256Edit")->text(), sha256Hex("abc"));
    }

    // A file that opens but cannot be read to its end has no checksum, not that of a part.
    void unreadableFileHasNoChecksum_data()
    {
        QTest::addColumn<QString>("path");
        // A folder path cannot be read as a file.
        QTest::newRow("folder") << dir.path();
        // This row is added only where that path exists.
        if (QFile::exists(QStringLiteral("/proc/self/mem")))
            QTest::newRow("read fails") << QStringLiteral("/proc/self/mem");
    }

    void unreadableFileHasNoChecksum()
    {
        QFETCH(QString, path);
        Media m;
        m.file = path;
        MediaEditDialog dlg(m, nullptr);
        // The checksum field stays empty for either path.
        QCOMPARE(namedChild<QLineEdit>(&dlg, "sha256Edit")->text(), QString());
    }

    // A text the project could not keep is refused by the name of its field: the editor stays
    // open with what was entered, and the media is as it came.
    void unstorableTextKeepsTheEditorOpen_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("field");
        QTest::newRow("NUL in the name") << "nameEdit" << "Nom";
        QTest::newRow("half a pair in the description") << "descriptionEdit" << "Description";
        QTest::newRow("NUL in the author") << "authorEdit" << "Auteur";
    }

    void unstorableTextKeepsTheEditorOpen()
    {
        QFETCH(QString, widget);
        QFETCH(QString, field);
        // The description gets a lone high surrogate, and the other fields get an embedded NUL
        // between two letters.
        const QString text = field == QLatin1String("Description") ? QStringLiteral("a") + QChar(0xd800)
                                                                    : QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        Media m;
        m.name = QStringLiteral("capture");
        m.file = QStringLiteral("/x/capture.png");
        DialogAnswers answers;
        QString shown;
        // keepBoxText stores the text of the message box in shown.
        answers.onExec = keepBoxText(&shown);
        MediaEditDialog dlg(m, nullptr);
        // The description is a QTextEdit and the other fields are QLineEdits, so the helper tries
        // the text edit first.
        const auto enter = [&dlg, &widget](const QString &entered) {
            if (auto *edit = dlg.findChild<QTextEdit *>(widget))
                edit->setPlainText(entered);
            else
                namedChild<QLineEdit>(&dlg, qPrintable(widget))->setText(entered);
        };
        enter(text);
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Texte impossible à enregistrer")});
        // The message names the refused field in guillemets, so each row checks its own field
        // name.
        QVERIFY2(shown.startsWith(QStringLiteral("« %1 » refusé : le texte contient").arg(field)), qPrintable(shown));
        // The dialog is not accepted, and dlg.media still equals the input.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(kalviotest::mediaDifference(m, dlg.media).isEmpty());

        // Mended, the media goes through.
        enter(QStringLiteral("ab"));
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void cancelKeepsTheMedia()
    {
        Media m;
        m.name = QStringLiteral("n");
        m.date = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        MediaEditDialog dlg(m, nullptr);
        // The name, the path and the date are all edited before Cancel, and none of these edits
        // reach dlg.media.
        namedChild<QLineEdit>(&dlg, "nameEdit")->setText(QStringLiteral("changé"));
        namedChild<QLineEdit>(&dlg, "fileEdit")->setText(QStringLiteral("/x"));
        namedChild<QDateTimeEdit>(&dlg, "dateEdit")->setDateTime(QDateTime(QDate(2021, 6, 7), QTime(8, 9)));
        pressButton(&dlg, QDialogButtonBox::Cancel);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(kalviotest::mediaDifference(m, dlg.media).isEmpty());
    }

    void viewTitle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        // Without a name, the title uses the file name taken from the path; otherwise it uses the
        // media's own name.
        QTest::newRow("no name") << "" << "C:/data/report.pdf" << "Description — report.pdf";
        QTest::newRow("own name") << "Rapport" << "C:/data/report.pdf" << "Description — Rapport";
    }

    void viewTitle()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QString, title);
        Media m;
        m.name = name;
        m.file = file;
        MediaViewDialog view(m, nullptr);
        QCOMPARE(view.windowTitle(), title);
        QCOMPARE(view.size(), QSize(640, 480));
    }

    void viewSummary()
    {
        Media m;
        // "%1" and "%2" in the values come out literally, so no value is substituted into another.
        m.file = QStringLiteral("f%1.txt");
        m.tags = QStringLiteral("a<b>");
        m.author = QStringLiteral("%2");
        m.sha256 = QStringLiteral("abc");
        m.description = QStringLiteral("<i>brut</i>");
        MediaViewDialog undated(m, nullptr);
        auto *summary = namedChild<QLabel>(&undated, "summaryLabel");
        QCOMPARE(summary->textFormat(), Qt::RichText);
        // The tags are HTML-escaped, a missing date shows as "(non renseignée)", and the checksum
        // sits in a code element.
        QCOMPARE(summary->text(),
                 QStringLiteral("<b>Fichier :</b> f%1.txt<br/><b>Tags :</b> a&lt;b&gt;<br/>"
                                "<b>Date :</b> (non renseignée)<br/><b>Auteur :</b> %2<br/>"
                                "<b>SHA256 :</b> <code>abc</code>"));
        auto *description = namedChild<QTextEdit>(&undated, "descriptionView");
        QVERIFY(description->isReadOnly());
        // The description is shown as plain text, so its tags are not rendered.
        QCOMPARE(description->toPlainText(), QStringLiteral("<i>brut</i>"));

        m.date = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 0));
        MediaViewDialog dated(m, nullptr);
        // A set date appears in ISO form.
        QVERIFY(namedChild<QLabel>(&dated, "summaryLabel")->text().contains(
            QStringLiteral("<b>Date :</b> 2024-05-01T13:45:00<br/>")));
    }
};

KALVIO_TEST(TestMediaDialogs)
#include "tst_mediadialogs.moc"

/*
 * Drives GroupShapeEditDialog through child widgets found by object name: the construction
 * defaults, loading a shape's values with setValues and reading them back, rich-text formatting of
 * the description editor, colour requests answered through DialogAnswers, and the OK and Cancel
 * buttons. The widgets are reached with namedChild, so renaming a child in the dialog breaks these
 * tests. roundTrip copies the values from the dialog back to a GroupShapeItem in the window's
 * order. Both directions therefore pass through the shape's own setters and the width spinner's
 * rounding and range.
 */
#include "common/dialoganswers.h"
#include "common/testregistry.h"

#include "canvas/groupshapeeditdialog.h"
#include "canvas/groupshapeitem.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Selects the characters [from, to) of the editor's text.
void selectRange(QTextEdit *edit, int from, int to)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

// Returns the format of the character at `position`, because a cursor reports the format of the
// character before it. For example, formatAt(edit, 6) on "alpha beta gamma" reads the 'b' of
// "beta".
QTextCharFormat formatAt(QTextEdit *edit, int position)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(position + 1); // the format of the character before the cursor
    return cursor.charFormat();
}

} // namespace

class TestGroupShapeEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void construction()
    {
        GroupShapeEditDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Propriétés de la forme"));
        QCOMPARE(namedChild<QLabel>(&dialog, "idLabel")->text(), QStringLiteral("-"));
        QCOMPARE(namedChild<QPushButton>(&dialog, "fillButton")->text(), QStringLiteral("Choisir…"));
        auto *width = namedChild<QSpinBox>(&dialog, "widthSpin");
        // The pen width spinner spans 1 to 20 and starts at 2, and the clamped rows of roundTrip
        // rely on these bounds.
        QCOMPARE(width->minimum(), 1);
        QCOMPARE(width->maximum(), 20);
        QCOMPARE(width->value(), 2);
        // Until setValues is called, no colour is set, so both colour getters return invalid
        // colours.
        QVERIFY(!dialog.fillColor().isValid() && !dialog.penColor().isValid());
        auto *sizes = namedChild<QComboBox>(&dialog, "sizeCombo");
        QStringList texts;
        for (int i = 0; i < sizes->count(); ++i)
            texts << sizes->itemText(i);
        // The size combo lists exactly these point sizes in this order, and formatsOnSelection
        // picks "14" from it.
        QCOMPARE(texts.join(QLatin1Char(',')), QStringLiteral("8,9,10,11,12,14,16,18,20,22,24,28,32"));
        QCOMPARE(namedChild<QToolButton>(&dialog, "boldButton")->toolTip(), QStringLiteral("Gras"));
        QVERIFY(namedChild<QToolButton>(&dialog, "underlineButton")->isCheckable());
        QCOMPARE(namedChild<QToolButton>(&dialog, "textColorButton")->text(), QStringLiteral("Couleur…"));
        QVERIFY(namedChild<QTextEdit>(&dialog, "descEdit")->acceptRichText());
    }

    void roundTrip_data()
    {
        // Each row gives a pen width set on the shape, the whole number the width spinner must
        // show, and description HTML. The spinner rounds and then clamps to 1..20: 0.5 and 2.5
        // round up to 1 and 3, 7.6 becomes 8, and 30.0 is held at the maximum of 20.
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("html");
        QTest::newRow("half") << 0.5 << 1 << QString();
        QTest::newRow("7.6") << 7.6 << 8 << QStringLiteral("<b>gras</b> et <i>penché</i>");
        QTest::newRow("2.5 rounds up") << 2.5 << 3 << QStringLiteral("x");
        // Whitespace-only HTML trims to nothing, so the editor ends up empty for this row.
        QTest::newRow("above range") << 30.0 << 20 << QStringLiteral("   ");
        QTest::newRow("whole") << 4.0 << 4 << QStringLiteral("<p style='color:#ff0000'>rouge</p>");
    }
    void roundTrip()
    {
        QFETCH(double, width);
        QFETCH(int, shown);
        QFETCH(QString, html);
        // The shape's fill is never set, so its default fill (170, 0, 255, 10) flows through the
        // dialog, and the label's guillemets check that non-ASCII text comes back unchanged.
        GroupShapeItem shape(GroupShapeItem::Ellipse, QRectF(0, 0, 100, 100));
        shape.setLabel(QStringLiteral("Zone « infra »"));
        shape.setPenWidth(width);
        shape.setPenColor(QColor(10, 20, 30));
        shape.setDescriptionHtml(html);

        GroupShapeEditDialog dialog;
        dialog.setValues(shape.id(), shape.label(), shape.fillColor(), shape.penColor(),
                         shape.penWidth(), shape.descriptionHtml());
        QCOMPARE(namedChild<QLabel>(&dialog, "idLabel")->text(), shape.id());
        QCOMPARE(namedChild<QSpinBox>(&dialog, "widthSpin")->value(), shown);
        // The colour buttons show the colour as #AARRGGBB. The fill (170, 0, 255, 10) gives 0a aa
        // 00 ff, and the opaque pen (10, 20, 30) gives ff 0a 14 1e.
        QCOMPARE(namedChild<QPushButton>(&dialog, "fillButton")->text(), QStringLiteral("Choisir… (#0aaa00ff)"));
        QCOMPARE(namedChild<QPushButton>(&dialog, "penButton")->text(), QStringLiteral("Choisir… (#ff0a141e)"));
        auto *desc = namedChild<QTextEdit>(&dialog, "descEdit");
        // The editor is compared as plain text against Qt's own parsing of the trimmed HTML, so
        // markup differences do not matter.
        QCOMPARE(desc->toPlainText(), QTextDocumentFragment::fromHtml(html.trimmed()).toPlainText());

        // Accepted: the window's handler gives the shape the dialog's values in this order.
        shape.setLabel(dialog.label());
        shape.setFillColor(dialog.fillColor());
        shape.setPenColor(dialog.penColor());
        shape.setPenWidth(dialog.penWidth());
        shape.setDescriptionHtml(dialog.descriptionHtml());
        QCOMPARE(shape.label(), QStringLiteral("Zone « infra »"));
        QCOMPARE(shape.fillColor(), QColor(170, 0, 255, 10));
        QCOMPARE(shape.penColor(), QColor(10, 20, 30));
        // The width comes back as the spinner's whole number, not the value first set: 7.6 returns
        // as 8.0 and 30.0 as 20.0.
        QCOMPARE(shape.penWidth(), double(shown));
        QVERIFY(!shape.descriptionHtml().isEmpty());
        // The description handed back is the editor's full toHtml() output rather than the input
        // string, and parsing it again yields the same plain text.
        QCOMPARE(shape.descriptionHtml(), desc->toHtml());
        QTextDocument doc;
        doc.setHtml(shape.descriptionHtml());
        QCOMPARE(doc.toPlainText(), desc->toPlainText());
    }

    void emptyDescriptionShowsPlaceholder()
    {
        GroupShapeEditDialog dialog;
        auto *desc = namedChild<QTextEdit>(&dialog, "descEdit");
        desc->setPlainText(QStringLiteral("ancien texte"));
        // Empty description HTML must clear text left in the editor, so that the placeholder
        // shows.
        dialog.setValues(QStringLiteral("id"), QString(), Qt::red, Qt::blue, 2, QString());
        QVERIFY(desc->toPlainText().isEmpty());
        QVERIFY(desc->placeholderText().startsWith(QStringLiteral("Saisis ici un texte riche ;")));
        // An empty document still has HTML, which is not empty text.
        QVERIFY(dialog.descriptionHtml().contains(QStringLiteral("<html>")));
    }

    void boldWithoutSelection()
    {
        GroupShapeEditDialog dialog;
        auto *desc = namedChild<QTextEdit>(&dialog, "descEdit");
        desc->setPlainText(QStringLiteral("alpha beta gamma"));
        QTextCursor cursor(desc->document());
        // In "alpha beta gamma", "beta" spans positions 6 to 9, "alpha" 0 to 4 and "gamma" 11 to
        // 15, so position 8 is the 't'.
        cursor.setPosition(8); // inside "beta"
        desc->setTextCursor(cursor);
        // With no selection, the bold button formats the whole word under the cursor. Positions 6
        // and 9 turn bold, while 2 in "alpha" and 12 in "gamma" keep their weight.
        namedChild<QToolButton>(&dialog, "boldButton")->click();
        QCOMPARE(formatAt(desc, 6).fontWeight(), 700);
        QCOMPARE(formatAt(desc, 9).fontWeight(), 700);
        QVERIFY(formatAt(desc, 2).fontWeight() != 700);
        QVERIFY(formatAt(desc, 12).fontWeight() != 700);
        // Text typed next is bold too.
        desc->textCursor().insertText(QStringLiteral("X"));
        // The X went in at position 8, so reading position 8 checks the inserted character itself.
        QCOMPARE(formatAt(desc, 8).fontWeight(), 700);
        // Unchecking applies normal weight to the word under the cursor.
        namedChild<QToolButton>(&dialog, "boldButton")->click();
        QCOMPARE(formatAt(desc, 6).fontWeight(), 400);
    }

    void formatsOnSelection()
    {
        GroupShapeEditDialog dialog;
        auto *desc = namedChild<QTextEdit>(&dialog, "descEdit");
        desc->setPlainText(QStringLiteral("alpha beta gamma"));
        // This selects "alpha beta". Position 3 lies inside the selection, and 13, in "gamma",
        // lies outside it.
        selectRange(desc, 0, 10);

        namedChild<QToolButton>(&dialog, "italicButton")->click();
        namedChild<QToolButton>(&dialog, "underlineButton")->click();
        auto *sizes = namedChild<QComboBox>(&dialog, "sizeCombo");
        sizes->setCurrentText(QStringLiteral("14"));
        auto *fonts = namedChild<QFontComboBox>(&dialog, "fontCombo");
        // Picks an index other than the current one, so the combo reports a real change of font.
        const int other = fonts->currentIndex() == 0 ? 1 : 0;
        fonts->setCurrentIndex(other);
        const QString family = fonts->currentText();

        const QTextCharFormat f = formatAt(desc, 3);
        QVERIFY(f.fontItalic());
        QCOMPARE(f.underlineStyle(), QTextCharFormat::SingleUnderline);
        QCOMPARE(f.fontPointSize(), 14.0);
        // The expected family list puts the chosen family first, followed by Arial and sans-serif.
        QCOMPARE(f.fontFamilies().toStringList(),
                 QStringList({family, QStringLiteral("Arial"), QStringLiteral("sans-serif")}));
        const QTextCharFormat outside = formatAt(desc, 13);
        QVERIFY(!outside.fontItalic());
        QVERIFY(outside.fontPointSize() != 14.0);
    }

    void textColour()
    {
        GroupShapeEditDialog dialog;
        auto *desc = namedChild<QTextEdit>(&dialog, "descEdit");
        desc->setPlainText(QStringLiteral("alpha beta"));
        selectRange(desc, 0, 5);
        auto *button = namedChild<QToolButton>(&dialog, "textColorButton");
        // answers counts each colour request and records its title and initial colour, then
        // returns colorAnswer. While colorAnswer is unset, the request ends as cancelled, as the
        // first click below shows.
        DialogAnswers answers;

        button->click(); // cancelled
        QCOMPARE(answers.colorCalls, 1);
        QCOMPARE(answers.colorTitle, QStringLiteral("Couleur du texte"));
        // Text colour requests start from white, and a cancelled request leaves the selection with
        // no foreground property at all.
        QCOMPARE(answers.colorInitial, QColor(Qt::white));
        QVERIFY(!formatAt(desc, 2).hasProperty(QTextFormat::ForegroundBrush));

        answers.colorAnswer = QColor(200, 10, 10);
        button->click();
        QCOMPARE(formatAt(desc, 2).foreground(), QBrush(QColor(200, 10, 10)));
        // Only the selected range [0, 5) is coloured, so position 7 in "beta" has no foreground.
        QVERIFY(!formatAt(desc, 7).hasProperty(QTextFormat::ForegroundBrush));
    }

    void colourPickers_data()
    {
        QTest::addColumn<bool>("fill");
        QTest::newRow("fill") << true;
        QTest::newRow("pen") << false;
    }
    void colourPickers()
    {
        QFETCH(bool, fill);
        GroupShapeEditDialog dialog;
        // Fill and pen start from different colours so the test can tell which one a click
        // changed.
        const QColor startFill(1, 2, 3, 4);
        const QColor startPen(5, 6, 7);
        dialog.setValues(QStringLiteral("id"), QStringLiteral("l"), startFill, startPen, 2, QString());
        auto *button = namedChild<QPushButton>(&dialog, fill ? "fillButton" : "penButton");
        const QString before = button->text();
        DialogAnswers answers;

        button->click(); // cancelled: nothing changes
        QCOMPARE(answers.colorCalls, 1);
        QCOMPARE(answers.colorTitle, fill ? QStringLiteral("Couleur de remplissage")
                                          : QStringLiteral("Couleur du trait"));
        QCOMPARE(answers.colorInitial, fill ? startFill : startPen);
        QCOMPARE(button->text(), before);
        QCOMPARE(dialog.fillColor(), startFill);
        QCOMPARE(dialog.penColor(), startPen);

        answers.colorAnswer = QColor(0x12, 0x34, 0x56, 0x78);
        button->click();
        // The chosen colour (0x12, 0x34, 0x56) with alpha 0x78 is shown alpha first, as #78123456.
        QCOMPARE(button->text(), QStringLiteral("Choisir… (#78123456)"));
        QCOMPARE(fill ? dialog.fillColor() : dialog.penColor(), answers.colorAnswer);
        // The colour the clicked button does not own keeps its starting value.
        QCOMPARE(fill ? dialog.penColor() : dialog.fillColor(), fill ? startPen : startFill);
    }

    void okAndCancel()
    {
        GroupShapeEditDialog dialog;
        // result() follows the button pressed. Each button gets its own dialog, so one result
        // cannot mask the other.
        namedChild<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        GroupShapeEditDialog other;
        namedChild<QPushButton>(&other, "cancelButton")->click();
        QCOMPARE(other.result(), int(QDialog::Rejected));
    }
};

KALVIO_TEST(TestGroupShapeEditDialog)
#include "tst_groupshapeeditdialog.moc"

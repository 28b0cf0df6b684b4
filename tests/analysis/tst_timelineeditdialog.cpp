/*
 * Checks the timeline settings dialog: the ranges and labels of its fields, how the values passed
 * to its constructor are shown (rounded, clamped or replaced), how each colour button opens a
 * colour picker and updates the stored colour and its swatch, and how its button box ends exec().
 * Colour pickers are answered by a DialogAnswers object, which while alive counts the calls and
 * records the initial colour and title it was given. The dialog's fields and stored values are
 * read directly as public members.
 */
#include "common/testregistry.h"

#include "analysis/timelineeditdialog.h"
#include "common/dialoganswers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// The stylesheet a colour swatch is expected to carry. Callers pass QColor::name(), which is
// lower-case "#rrggbb", while the swatch tooltips checked elsewhere are upper-case.
QString swatchStyle(const QString &name)
{
    return QStringLiteral("background:%1; border:1px solid rgba(0,0,0,0.35);").arg(name);
}

} // namespace

class TestTimelineEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void form()
    {
        // Constructor arguments in order: pixels per day, link width, link colour, dashed, axis
        // colour, thickness, day font size, parent.
        TimelineEditDialog d(12.5, 1.5, QColor("#112233"), false, QColor("#abcdef"), 3.0, 11, nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Editer la timeline"));
        QCOMPARE(d.pixelsPerDaySpin->decimals(), 1);
        QCOMPARE(d.pixelsPerDaySpin->minimum(), 1.0);
        QCOMPARE(d.pixelsPerDaySpin->maximum(), 2000.0);
        QCOMPARE(d.linkWidthSpin->minimum(), 0.1);
        QCOMPARE(d.linkWidthSpin->maximum(), 20.0);
        QCOMPARE(d.thicknessSpin->minimum(), 0.5);
        QCOMPARE(d.thicknessSpin->maximum(), 30.0);
        QCOMPARE(d.dayFontSizeSpin->minimum(), 6);
        QCOMPARE(d.dayFontSizeSpin->maximum(), 72);
        QCOMPARE(d.linkStyleCombo->count(), 2);
        QCOMPARE(d.linkStyleCombo->itemText(0), QStringLiteral("Continu"));
        QCOMPARE(d.linkStyleCombo->itemText(1), QStringLiteral("Pointillé"));
        QCOMPARE(d.linkColorButton->text(), QStringLiteral("Choisir…"));
        QCOMPARE(d.linkColorSwatch->size(), QSize(18, 18));
        QCOMPARE(d.axisColorSwatch->frameShape(), QFrame::Box);
        // The swatch stylesheet uses the lower-case name, while the tooltip on the next line is
        // upper-case.
        QCOMPARE(d.linkColorSwatch->styleSheet(), swatchStyle("#112233"));
        QCOMPARE(d.axisColorSwatch->toolTip(), QStringLiteral("#ABCDEF"));
        // Building the form leaves the stored members equal to the constructor's values.
        QCOMPARE(d.pixelsPerDay, 12.5);
        QCOMPARE(d.linkWidth, 1.5);
        QVERIFY(!d.dashed);
    }

    // What the opener reads after acceptance, from what it passed in.
    void loadAndCollect_data()
    {
        QTest::addColumn<double>("pixelsPerDay");
        QTest::addColumn<double>("linkWidth");
        QTest::addColumn<bool>("dashed");
        QTest::addColumn<double>("thickness");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<double>("shownPixels");
        QTest::addColumn<double>("shownWidth");
        QTest::addColumn<int>("shownStyle");
        QTest::addColumn<double>("shownThickness");
        QTest::addColumn<int>("shownFont");
        // shownStyle is the combo's item data: Qt::SolidLine (1) when not dashed, Qt::DashLine (2)
        // when dashed.
        QTest::newRow("plain") << 120.0 << 1.8 << false << 2.5 << 10 << 120.0 << 1.8 << 1 << 2.5 << 10;
        QTest::newRow("dashed") << 40.0 << 3.0 << true << 4.0 << 14 << 40.0 << 3.0 << 2 << 4.0 << 14;
        // The one-decimal spin boxes round: 33.36 shows 33.4, 0.74 shows 0.7 and 1.26 shows 1.3,
        // while the integer font size is shown as given.
        QTest::newRow("rounded to one decimal") << 33.36 << 0.74 << false << 1.26 << 9
                                                << 33.4 << 0.7 << 1 << 1.3 << 9;
        // A thickness or font size of zero or below is not clamped to the minimum but replaced by
        // 2.0 and 9; the next row shows the same for negative values.
        QTest::newRow("zero thickness and font") << 10.0 << 1.0 << false << 0.0 << 0
                                                 << 10.0 << 1.0 << 1 << 2.0 << 9;
        QTest::newRow("negative thickness and font") << 10.0 << 1.0 << false << -3.0 << -5
                                                     << 10.0 << 1.0 << 1 << 2.0 << 9;
        // Positive values outside a range are clamped to its bound: 0.2 pixels per day gives 1.0,
        // width 0 gives 0.1, thickness 0.1 gives 0.5 and font size 1 gives 6.
        QTest::newRow("clamped low") << 0.2 << 0.0 << false << 0.1 << 1
                                     << 1.0 << 0.1 << 1 << 0.5 << 6;
        QTest::newRow("clamped high") << 5000.0 << 50.0 << true << 99.0 << 200
                                      << 2000.0 << 20.0 << 2 << 30.0 << 72;
    }

    void loadAndCollect()
    {
        QFETCH(double, pixelsPerDay);
        QFETCH(double, linkWidth);
        QFETCH(bool, dashed);
        QFETCH(double, thickness);
        QFETCH(int, fontSize);
        TimelineEditDialog d(pixelsPerDay, linkWidth, Qt::red, dashed, Qt::blue, thickness, fontSize, nullptr);
        QTEST(d.pixelsPerDaySpin->value(), "shownPixels");
        QTEST(d.linkWidthSpin->value(), "shownWidth");
        QTEST(d.linkStyleCombo->currentData().toInt(), "shownStyle");
        QTEST(d.thicknessSpin->value(), "shownThickness");
        QTEST(d.dayFontSizeSpin->value(), "shownFont");
        // The colours are kept exactly as passed, whatever the fields show.
        QCOMPARE(d.linkColor, QColor(Qt::red));
        QCOMPARE(d.axisColor, QColor(Qt::blue));
    }

    void styleDataIsThePenStyle()
    {
        TimelineEditDialog d(10, 1, Qt::red, false, Qt::blue, 2, 9, nullptr);
        d.linkStyleCombo->setCurrentIndex(1);
        // The combo stores the Qt::PenStyle as int data, so currentData casts straight back to a
        // pen style.
        QCOMPARE(Qt::PenStyle(d.linkStyleCombo->currentData().toInt()), Qt::DashLine);
        d.linkStyleCombo->setCurrentIndex(0);
        QCOMPARE(Qt::PenStyle(d.linkStyleCombo->currentData().toInt()), Qt::SolidLine);
    }

    void invalidColoursShowBlack()
    {
        // QColor().name() is "#000000", so the swatches show black while the stored colours stay
        // invalid, as the last check confirms.
        TimelineEditDialog d(10, 1, QColor(), false, QColor(), 2, 9, nullptr);
        for (QLabel *swatch : {d.linkColorSwatch, d.axisColorSwatch}) {
            QCOMPARE(swatch->styleSheet(), swatchStyle("#000000"));
            QCOMPARE(swatch->toolTip(), QStringLiteral("#000000"));
        }
        QVERIFY(!d.linkColor.isValid() && !d.axisColor.isValid());
    }

    void pickColour_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("title");
        QTest::newRow("link") << true << QStringLiteral("Couleur des liens");
        QTest::newRow("axis") << false << QStringLiteral("Couleur de l'axe");
    }

    void pickColour()
    {
        QFETCH(bool, link);
        QFETCH(QString, title);
        const QColor linkStart("#102030"), axisStart("#405060");
        TimelineEditDialog d(10, 1, linkStart, false, axisStart, 2, 9, nullptr);
        QPushButton *button = link ? d.linkColorButton : d.axisColorButton;
        QLabel *swatch = link ? d.linkColorSwatch : d.axisColorSwatch;
        // These are references into the dialog, so after each click they read the colour it holds
        // now.
        QColor &picked = link ? d.linkColor : d.axisColor;
        const QColor &other = link ? d.axisColor : d.linkColor;
        const QColor otherStart = link ? axisStart : linkStart;

        {
            // With no answer set, the picker leaves the colour and swatch as they were (checked
            // below). The scope ends this answering before the next one starts.
            DialogAnswers cancel;
            button->click();
            QCOMPARE(cancel.colorCalls, 1);
            QCOMPARE(cancel.colorInitial, link ? linkStart : axisStart);
            QCOMPARE(cancel.colorTitle, title);
        }
        QCOMPARE(picked, link ? linkStart : axisStart);
        QCOMPARE(swatch->styleSheet(), swatchStyle((link ? linkStart : axisStart).name()));

        {
            DialogAnswers choose;
            choose.colorAnswer = QColor("#a0b1c2");
            button->click();
        }
        QCOMPARE(picked, QColor("#a0b1c2"));
        QCOMPARE(swatch->styleSheet(), swatchStyle("#a0b1c2"));
        QCOMPARE(swatch->toolTip(), QStringLiteral("#A0B1C2"));
        // Picking one colour leaves the other untouched.
        QCOMPARE(other, otherStart);
    }

    void pickingReplacesAnInvalidColour()
    {
        // A picked colour replaces an invalid one, while the link colour stays invalid.
        TimelineEditDialog d(10, 1, QColor(), false, QColor(), 2, 9, nullptr);
        DialogAnswers choose;
        choose.colorAnswer = QColor("#00ff00");
        d.axisColorButton->click();
        QCOMPARE(d.axisColor, QColor("#00ff00"));
        QVERIFY(!d.linkColor.isValid());
        QCOMPARE(d.axisColorSwatch->styleSheet(), swatchStyle("#00ff00"));
    }

    void buttonsEndTheDialog_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        // The button and the result pass through the data as int and are cast back to their enums
        // when used.
        QTest::newRow("ok") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    }

    void buttonsEndTheDialog()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        TimelineEditDialog d(10, 1, Qt::red, false, Qt::blue, 2, 9, nullptr);
        auto *box = d.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        // exec() blocks in its own event loop, so the click is queued on a zero-delay timer that
        // fires once that loop runs. exec then returns Accepted for Ok and Rejected for Cancel.
        QTimer::singleShot(0, &d, [box, button] {
            box->button(QDialogButtonBox::StandardButton(button))->click();
        });
        QCOMPARE(d.exec(), result);
    }
};

KALVIO_TEST(TestTimelineEditDialog)
#include "tst_timelineeditdialog.moc"

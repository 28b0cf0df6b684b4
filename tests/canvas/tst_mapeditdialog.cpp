/*
 * Drives MapEditDialog against MapItem instances through Qt Test. Widgets are found by object name
 * with namedChild, and dialog buttons are pressed with pressButton. Each slot builds an item,
 * opens a dialog on it, and edits widgets or answers the stubbed colour and file pickers through a
 * DialogAnswers object. It then checks what the item holds after OK or Cancel. Every test that
 * uses DialogAnswers creates it before clicking a picker button and reads the recorded titles,
 * captions and initial colour from it afterwards.
 */
#include "common/dialoganswers.h"
#include "common/testregistry.h"

#include "canvas/mapeditdialog.h"
#include "canvas/mapitem.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

class TestMapEditDialog : public QObject
{
    Q_OBJECT

private slots:
    // Every editable property gets a non-default value, so each widget's initial content can be
    // traced to one setter. The grid is left hidden, which is why the step and line-width boxes
    // start disabled while the colour button stays enabled.
    void loadsTheItem()
    {
        MapItem item;
        item.setPixmap(QPixmap(300, 120));
        item.setLabel(QStringLiteral("Plan"));
        item.setDescription(QStringLiteral("ligne 1\nligne 2"));
        item.setImagePath(QStringLiteral("/projets/maps/plan.png"));
        item.setGridStep(40);
        item.setGridLineWidth(2.5);
        item.setRotation(12.5);
        MapEditDialog dialog(&item);

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Éditer l'image d'arrière-plan"));
        auto *id = namedChild<QLineEdit>(&dialog, "idEdit");
        // The id field mirrors the item's generated id and is read-only, so the id cannot be
        // changed from the dialog.
        QCOMPARE(id->text(), item.id());
        QVERIFY(id->isReadOnly());
        QCOMPARE(namedChild<QLineEdit>(&dialog, "labelEdit")->text(), QStringLiteral("Plan"));
        auto *path = namedChild<QLineEdit>(&dialog, "pathEdit");
        QCOMPARE(path->text(), QStringLiteral("/projets/maps/plan.png"));
        QCOMPARE(path->placeholderText(), QStringLiteral("Ex: C:/dossier/carte.png"));
        QCOMPARE(namedChild<QPlainTextEdit>(&dialog, "descriptionEdit")->toPlainText(), QStringLiteral("ligne 1\nligne 2"));
        QVERIFY(!namedChild<QCheckBox>(&dialog, "anchoredCheck")->isChecked());
        QVERIFY(!namedChild<QCheckBox>(&dialog, "gridCheck")->isChecked());
        auto *step = namedChild<QSpinBox>(&dialog, "gridStepSpin");
        QCOMPARE(step->value(), 40);
        // The step box allows 2 to 1024 in steps of 2. The item itself still raises a step of 2 to
        // 4 on write, as editedFieldsAreWritten shows.
        QCOMPARE(step->minimum(), 2);
        QCOMPARE(step->maximum(), 1024);
        QCOMPARE(step->singleStep(), 2);
        auto *lineWidth = namedChild<QDoubleSpinBox>(&dialog, "lineWidthSpin");
        QCOMPARE(lineWidth->value(), 2.5);
        // The grid boxes follow the show-grid box from the start.
        QVERIFY(!step->isEnabled() && !lineWidth->isEnabled());
        QVERIFY(namedChild<QPushButton>(&dialog, "gridColorButton")->isEnabled());
        auto *swatch = namedChild<QFrame>(&dialog, "swatch");
        // #28000000 is the default grid colour QColor(0, 0, 0, 40) in #AARRGGBB form, 0x28 being
        // 40.
        QCOMPARE(swatch->styleSheet(), QStringLiteral("background:#28000000;"));
        QCOMPARE(swatch->size(), QSize(36, 18));
        // The size boxes show the rectangle that setPixmap derived from the 300 x 120 pixmap.
        QCOMPARE(namedChild<QDoubleSpinBox>(&dialog, "widthSpin")->value(), 300.0);
        QCOMPARE(namedChild<QDoubleSpinBox>(&dialog, "heightSpin")->value(), 120.0);
        auto *rotation = namedChild<QDoubleSpinBox>(&dialog, "rotationSpin");
        QCOMPARE(rotation->value(), 12.5);
        QCOMPARE(rotation->suffix(), QStringLiteral(" °"));

        // Checking the box enables the dependent boxes at once, before OK is pressed.
        namedChild<QCheckBox>(&dialog, "gridCheck")->setChecked(true);
        QVERIFY(step->isEnabled() && lineWidth->isEnabled());
    }

    // Each row gives a starting size and rotation and what OK writes back when no widget is
    // touched. Values are rounded to one decimal (123.456 to 123.5, 78.94 to 78.9, 33.333 to
    // 33.3). A rotation of 250000 is cut to 100000, and -450 is kept as is rather than wrapped.
    void confirmWritesBack_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QSizeF>("writtenSize");
        QTest::addColumn<double>("writtenRotation");
        QTest::newRow("unchanged") << QSizeF(300, 120) << 0.0 << QSizeF(300, 120) << 0.0;
        QTest::newRow("decimals") << QSizeF(123.456, 78.94) << 33.333 << QSizeF(123.5, 78.9) << 33.3;
        QTest::newRow("rotation clamped") << QSizeF(300, 120) << 250000.0 << QSizeF(300, 120) << 100000.0;
        QTest::newRow("negative rotation") << QSizeF(300, 120) << -450.0 << QSizeF(300, 120) << -450.0;
        // A proportional resize may leave a side below the minimum: OK keeps it.
        QTest::newRow("narrow image") << QSizeF(32, 16) << 0.0 << QSizeF(32, 16) << 0.0;
    }
    // The pixmap is only 10 x 10, so restoreSize decides the rectangle. OK without edits must
    // round-trip every other field, including the default line width 1.0 and the id.
    void confirmWritesBack()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, rotation);
        QFETCH(QSizeF, writtenSize);
        QFETCH(double, writtenRotation);
        MapItem item;
        item.setPixmap(QPixmap(10, 10));
        // restoreSize sets the rectangle directly; the "narrow image" row shows that its 16-unit
        // height is not raised to the 32-unit minimum applied elsewhere.
        item.restoreSize(size);
        item.setRotation(rotation);
        item.setLabel(QStringLiteral("Carte"));
        item.setDescription(QStringLiteral("desc"));
        item.setGridVisible(true);
        item.setGridStep(30);
        item.setImagePath(QStringLiteral("/a/b.png"));
        const QString id = item.id();
        MapEditDialog dialog(&item);
        pressButton(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(item.rect().size(), writtenSize);
        QCOMPARE(item.rotation(), writtenRotation);
        QCOMPARE(item.label(), QStringLiteral("Carte"));
        QCOMPARE(item.description(), QStringLiteral("desc"));
        QVERIFY(item.gridVisible());
        QCOMPARE(item.gridStep(), 30);
        QCOMPARE(item.gridLineWidth(), 1.0);
        QCOMPARE(item.imagePath(), QStringLiteral("/a/b.png"));
        QCOMPARE(item.id(), id);
    }

    // Each widget gets a value that meets a rule on write. The empty label is stored empty, and
    // the path loses its surrounding spaces and tab. A step of 2 becomes 4, and the 10 x 1 size
    // becomes 32 x 32.
    void editedFieldsAreWritten()
    {
        MapItem item;
        item.setPixmap(QPixmap(300, 120));
        item.setGridVisible(true);
        MapEditDialog dialog(&item);
        namedChild<QLineEdit>(&dialog, "labelEdit")->setText(QString());
        namedChild<QPlainTextEdit>(&dialog, "descriptionEdit")->setPlainText(QStringLiteral("Entrepôt"));
        namedChild<QLineEdit>(&dialog, "pathEdit")->setText(QStringLiteral("  /plans/entrepot.png \t"));
        namedChild<QCheckBox>(&dialog, "anchoredCheck")->setChecked(true);
        namedChild<QSpinBox>(&dialog, "gridStepSpin")->setValue(2);
        namedChild<QDoubleSpinBox>(&dialog, "lineWidthSpin")->setValue(3.2);
        // Unchecked: the boxes are disabled but their values are still written.
        namedChild<QCheckBox>(&dialog, "gridCheck")->setChecked(false);
        QVERIFY(!namedChild<QSpinBox>(&dialog, "gridStepSpin")->isEnabled());
        namedChild<QDoubleSpinBox>(&dialog, "widthSpin")->setValue(10);
        namedChild<QDoubleSpinBox>(&dialog, "heightSpin")->setValue(1);
        namedChild<QDoubleSpinBox>(&dialog, "rotationSpin")->setValue(-45);
        pressButton(&dialog, QDialogButtonBox::Ok);

        QVERIFY(item.label().isEmpty());
        QCOMPARE(item.description(), QStringLiteral("Entrepôt"));
        // Writing the description also updates the item's tool tip.
        QCOMPARE(item.toolTip(), QStringLiteral("Entrepôt"));
        QCOMPARE(item.imagePath(), QStringLiteral("/plans/entrepot.png"));
        QVERIFY(item.anchored());
        // Anchoring removes ItemIsMovable from the item's flags.
        QVERIFY(!(item.flags() & QGraphicsItem::ItemIsMovable));
        QVERIFY(!item.gridVisible());
        QCOMPARE(item.gridStep(), 4);
        QCOMPARE(item.gridLineWidth(), 3.2);
        // Both typed sides were below 32, so both are raised to 32 and the rectangle keeps its
        // top-left at the origin.
        QCOMPARE(item.rect(), QRectF(0, 0, 32, 32));
        QCOMPARE(item.rotation(), -45.0);
    }

    // Only a typed side is raised to the minimum.
    void typedSideOfANarrowImage()
    {
        // The 64 x 32 pixmap is restored to 32 x 16 and only the width is typed, so the untouched
        // height of 16 stays below the minimum.
        MapItem item;
        item.setPixmap(QPixmap(64, 32));
        item.restoreSize(QSizeF(32, 16));
        MapEditDialog dialog(&item);
        namedChild<QDoubleSpinBox>(&dialog, "widthSpin")->setValue(64);
        pressButton(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(item.rect().size(), QSizeF(64, 16));
    }

    // A colour pick is written to the item as soon as the picker returns, so Cancel cannot undo
    // it. Label and size edits wait for OK.
    void gridColourAppliesAtOnce()
    {
        MapItem item;
        item.setPixmap(QPixmap(300, 120));
        item.setLabel(QStringLiteral("avant"));
        MapEditDialog dialog(&item);
        auto *button = namedChild<QPushButton>(&dialog, "gridColorButton");
        auto *swatch = namedChild<QFrame>(&dialog, "swatch");
        DialogAnswers answers;

        // With no colorAnswer set the picker returns nothing. The call is still recorded with its
        // title and the item's current colour as the initial value, and both item and swatch keep
        // the default.
        button->click(); // cancelled
        QCOMPARE(answers.colorCalls, 1);
        QCOMPARE(answers.colorTitle, QStringLiteral("Choisir la couleur de la grille"));
        QCOMPARE(answers.colorInitial, QColor(0, 0, 0, 40));
        QCOMPARE(item.gridColor(), QColor(0, 0, 0, 40));
        QCOMPARE(swatch->styleSheet(), QStringLiteral("background:#28000000;"));

        answers.colorAnswer = QColor(0x11, 0x22, 0x33, 0x80);
        button->click();
        QCOMPARE(item.gridColor(), answers.colorAnswer);
        // The swatch shows the new colour as #AARRGGBB, with alpha 0x80 first, then 11, 22 and 33.
        QCOMPARE(swatch->styleSheet(), QStringLiteral("background:#80112233;"));

        // Cancel keeps the colour and discards every other change.
        namedChild<QLineEdit>(&dialog, "labelEdit")->setText(QStringLiteral("après"));
        namedChild<QDoubleSpinBox>(&dialog, "widthSpin")->setValue(900);
        pressButton(&dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(item.gridColor(), QColor(0x11, 0x22, 0x33, 0x80));
        QCOMPARE(item.label(), QStringLiteral("avant"));
        QCOMPARE(item.rect().width(), 300.0);

        // Picked earlier in the same run, the colour stays after OK.
        MapEditDialog again(&item);
        // A second dialog on the same item reads the colour back from the item.
        QCOMPARE(namedChild<QFrame>(&again, "swatch")->styleSheet(), QStringLiteral("background:#80112233;"));
        pressButton(&again, QDialogButtonBox::Ok);
        QCOMPARE(item.gridColor(), QColor(0x11, 0x22, 0x33, 0x80));
    }

    // The first browse is cancelled and leaves the path field unchanged. The second returns a path
    // that replaces the field text.
    void browse()
    {
        MapItem item;
        item.setImagePath(QStringLiteral("/depart/plan.png"));
        MapEditDialog dialog(&item);
        DialogAnswers answers;
        auto *button = namedChild<QPushButton>(&dialog, "browseButton");
        QCOMPARE(button->text(), QStringLiteral("Parcourir…"));
        button->click(); // cancelled
        // The caption and filter lists gain one entry per file dialog call, so a single entry
        // means a single call.
        QCOMPARE(answers.fileCaptions, QStringList{QStringLiteral("Choisir une image")});
        QCOMPARE(answers.fileFilters, QStringList{QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif)")});
        QCOMPARE(namedChild<QLineEdit>(&dialog, "pathEdit")->text(), QStringLiteral("/depart/plan.png"));
        answers.fileAnswer = QStringLiteral("/nouveau/carte.jpg");
        button->click();
        QCOMPARE(namedChild<QLineEdit>(&dialog, "pathEdit")->text(), answers.fileAnswer);
        // The path is stored on OK; the picture is not reloaded.
        pressButton(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(item.imagePath(), answers.fileAnswer);
        // The item never had a pixmap, so a null pixmap after OK shows the path was stored without
        // loading the file.
        QVERIFY(item.pixmap().isNull());
    }

    // The dialog must outlive its item. After the delete, the colour picker opens with #55ffff
    // rather than the item's default colour and still updates the swatch, and OK still returns
    // Accepted.
    void itemDestroyedWhileOpen()
    {
        auto *item = new MapItem;
        item->setPixmap(QPixmap(300, 120));
        MapEditDialog dialog(item);
        delete item;
        DialogAnswers answers;
        answers.colorAnswer = QColor(Qt::green);
        namedChild<QPushButton>(&dialog, "gridColorButton")->click();
        QCOMPARE(answers.colorInitial, QColor(QStringLiteral("#55ffff")));
        // Qt::green in #AARRGGBB form is ff00ff00.
        QCOMPARE(namedChild<QFrame>(&dialog, "swatch")->styleSheet(), QStringLiteral("background:#ff00ff00;"));
        pressButton(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

// The .moc include after this line is needed because the Q_OBJECT test class is declared in this
// .cpp file.
KALVIO_TEST(TestMapEditDialog)
#include "tst_mapeditdialog.moc"

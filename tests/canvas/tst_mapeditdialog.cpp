#include "common/testregistry.h"

#include "canvas/canvasdialogseam.h"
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

namespace {

template<typename T>
T *child(QDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("missing widget %s", name);
    return widget;
}

void clickOk(QDialog &dialog)
{
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

void clickCancel(QDialog &dialog)
{
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
}

} // namespace

class TestMapEditDialog : public QObject
{
    Q_OBJECT

    QStringList colourTitles_;
    QList<QColor> colourStarts_;
    QColorDialog::ColorDialogOptions colourOptions_;
    QColor colourAnswer_;

private slots:
    void init()
    {
        colourTitles_.clear();
        colourStarts_.clear();
        colourAnswer_ = QColor();
        CanvasDialogSeam::colorAnswerer = [this](const QColor &initial, const QString &title,
                                                 QColorDialog::ColorDialogOptions options) {
            colourTitles_ << title;
            colourStarts_ << initial;
            colourOptions_ = options;
            return colourAnswer_;
        };
    }
    void cleanup()
    {
        CanvasDialogSeam::colorAnswerer = nullptr;
        CanvasDialogSeam::fileAnswerer = nullptr;
    }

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
        auto *id = child<QLineEdit>(dialog, "idEdit");
        QCOMPARE(id->text(), item.id());
        QVERIFY(id->isReadOnly());
        QCOMPARE(child<QLineEdit>(dialog, "labelEdit")->text(), QStringLiteral("Plan"));
        auto *path = child<QLineEdit>(dialog, "pathEdit");
        QCOMPARE(path->text(), QStringLiteral("/projets/maps/plan.png"));
        QCOMPARE(path->placeholderText(), QStringLiteral("Ex: C:/dossier/carte.png"));
        QCOMPARE(child<QPlainTextEdit>(dialog, "descriptionEdit")->toPlainText(), QStringLiteral("ligne 1\nligne 2"));
        QVERIFY(!child<QCheckBox>(dialog, "anchoredCheck")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "gridCheck")->isChecked());
        auto *step = child<QSpinBox>(dialog, "gridStepSpin");
        QCOMPARE(step->value(), 40);
        QCOMPARE(step->minimum(), 2);
        QCOMPARE(step->maximum(), 1024);
        QCOMPARE(step->singleStep(), 2);
        auto *lineWidth = child<QDoubleSpinBox>(dialog, "lineWidthSpin");
        QCOMPARE(lineWidth->value(), 2.5);
        // The grid boxes follow the show-grid box from the start.
        QVERIFY(!step->isEnabled() && !lineWidth->isEnabled());
        QVERIFY(child<QPushButton>(dialog, "gridColorButton")->isEnabled());
        auto *swatch = child<QFrame>(dialog, "swatch");
        QCOMPARE(swatch->styleSheet(), QStringLiteral("background:#28000000;"));
        QCOMPARE(swatch->size(), QSize(36, 18));
        QCOMPARE(child<QDoubleSpinBox>(dialog, "widthSpin")->value(), 300.0);
        QCOMPARE(child<QDoubleSpinBox>(dialog, "heightSpin")->value(), 120.0);
        auto *rotation = child<QDoubleSpinBox>(dialog, "rotationSpin");
        QCOMPARE(rotation->value(), 12.5);
        QCOMPARE(rotation->suffix(), QStringLiteral(" °"));

        child<QCheckBox>(dialog, "gridCheck")->setChecked(true);
        QVERIFY(step->isEnabled() && lineWidth->isEnabled());
    }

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
    }
    void confirmWritesBack()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, rotation);
        QFETCH(QSizeF, writtenSize);
        QFETCH(double, writtenRotation);
        MapItem item;
        item.setPixmap(QPixmap(10, 10));
        item.setSize(size);
        item.setRotation(rotation);
        item.setLabel(QStringLiteral("Carte"));
        item.setDescription(QStringLiteral("desc"));
        item.setGridVisible(true);
        item.setGridStep(30);
        item.setImagePath(QStringLiteral("/a/b.png"));
        const QString id = item.id();
        MapEditDialog dialog(&item);
        clickOk(dialog);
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

    void editedFieldsAreWritten()
    {
        MapItem item;
        item.setPixmap(QPixmap(300, 120));
        item.setGridVisible(true);
        MapEditDialog dialog(&item);
        child<QLineEdit>(dialog, "labelEdit")->setText(QString());
        child<QPlainTextEdit>(dialog, "descriptionEdit")->setPlainText(QStringLiteral("Entrepôt"));
        child<QLineEdit>(dialog, "pathEdit")->setText(QStringLiteral("  /plans/entrepot.png \t"));
        child<QCheckBox>(dialog, "anchoredCheck")->setChecked(true);
        child<QSpinBox>(dialog, "gridStepSpin")->setValue(2);
        child<QDoubleSpinBox>(dialog, "lineWidthSpin")->setValue(3.2);
        // Unchecked: the boxes are disabled but their values are still written.
        child<QCheckBox>(dialog, "gridCheck")->setChecked(false);
        QVERIFY(!child<QSpinBox>(dialog, "gridStepSpin")->isEnabled());
        child<QDoubleSpinBox>(dialog, "widthSpin")->setValue(10);
        child<QDoubleSpinBox>(dialog, "heightSpin")->setValue(1);
        child<QDoubleSpinBox>(dialog, "rotationSpin")->setValue(-45);
        clickOk(dialog);

        QVERIFY(item.label().isEmpty());
        QCOMPARE(item.description(), QStringLiteral("Entrepôt"));
        QCOMPARE(item.toolTip(), QStringLiteral("Entrepôt"));
        QCOMPARE(item.imagePath(), QStringLiteral("/plans/entrepot.png"));
        QVERIFY(item.anchored());
        QVERIFY(!(item.flags() & QGraphicsItem::ItemIsMovable));
        QVERIFY(!item.gridVisible());
        QCOMPARE(item.gridStep(), 4);
        QCOMPARE(item.gridLineWidth(), 3.2);
        QCOMPARE(item.rect(), QRectF(0, 0, 32, 32));
        QCOMPARE(item.rotation(), -45.0);
    }

    void gridColourAppliesAtOnce()
    {
        MapItem item;
        item.setPixmap(QPixmap(300, 120));
        item.setLabel(QStringLiteral("avant"));
        MapEditDialog dialog(&item);
        auto *button = child<QPushButton>(dialog, "gridColorButton");
        auto *swatch = child<QFrame>(dialog, "swatch");

        button->click(); // cancelled
        QCOMPARE(colourTitles_, QStringList{QStringLiteral("Choisir la couleur de la grille")});
        QCOMPARE(colourStarts_.first(), QColor(0, 0, 0, 40));
        QVERIFY(colourOptions_ & QColorDialog::ShowAlphaChannel);
        QCOMPARE(item.gridColor(), QColor(0, 0, 0, 40));
        QCOMPARE(swatch->styleSheet(), QStringLiteral("background:#28000000;"));

        colourAnswer_ = QColor(0x11, 0x22, 0x33, 0x80);
        button->click();
        QCOMPARE(item.gridColor(), colourAnswer_);
        QCOMPARE(swatch->styleSheet(), QStringLiteral("background:#80112233;"));

        // Cancel keeps the colour and discards every other change.
        child<QLineEdit>(dialog, "labelEdit")->setText(QStringLiteral("après"));
        child<QDoubleSpinBox>(dialog, "widthSpin")->setValue(900);
        clickCancel(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(item.gridColor(), QColor(0x11, 0x22, 0x33, 0x80));
        QCOMPARE(item.label(), QStringLiteral("avant"));
        QCOMPARE(item.rect().width(), 300.0);

        // Picked earlier in the same run, the colour stays after OK.
        MapEditDialog again(&item);
        QCOMPARE(child<QFrame>(again, "swatch")->styleSheet(), QStringLiteral("background:#80112233;"));
        clickOk(again);
        QCOMPARE(item.gridColor(), QColor(0x11, 0x22, 0x33, 0x80));
    }

    void browse()
    {
        MapItem item;
        item.setImagePath(QStringLiteral("/depart/plan.png"));
        MapEditDialog dialog(&item);
        QStringList asked;
        QString answer;
        CanvasDialogSeam::fileAnswerer = [&](const QString &title, const QString &dir, const QString &filter) {
            asked << title << dir << filter;
            return answer;
        };
        auto *button = child<QPushButton>(dialog, "browseButton");
        QCOMPARE(button->text(), QStringLiteral("Parcourir…"));
        button->click();
        QCOMPARE(asked, QStringList({QStringLiteral("Choisir une image"), QStringLiteral("/depart/plan.png"),
                                     QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif)")}));
        QCOMPARE(child<QLineEdit>(dialog, "pathEdit")->text(), QStringLiteral("/depart/plan.png"));
        answer = QStringLiteral("/nouveau/carte.jpg");
        button->click();
        QCOMPARE(child<QLineEdit>(dialog, "pathEdit")->text(), answer);
        // The path is stored on OK; the picture is not reloaded.
        clickOk(dialog);
        QCOMPARE(item.imagePath(), answer);
        QVERIFY(item.pixmap().isNull());
    }

    void itemDestroyedWhileOpen()
    {
        auto *item = new MapItem;
        item->setPixmap(QPixmap(300, 120));
        MapEditDialog dialog(item);
        delete item;
        colourAnswer_ = QColor(Qt::green);
        child<QPushButton>(dialog, "gridColorButton")->click();
        QCOMPARE(colourStarts_.first(), QColor(QStringLiteral("#55ffff")));
        QCOMPARE(child<QFrame>(dialog, "swatch")->styleSheet(), QStringLiteral("background:#ff00ff00;"));
        clickOk(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

KALVIO_TEST(TestMapEditDialog)
#include "tst_mapeditdialog.moc"

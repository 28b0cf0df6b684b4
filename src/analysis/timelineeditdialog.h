#pragma once

#include <QColor>
#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

// Look of a canvas's time axis and of its connectors. The opener reads the fields below
// directly once the dialog is accepted; the dialog itself changes nothing else.
class TimelineEditDialog : public QDialog
{
    Q_OBJECT

public:
    TimelineEditDialog(double pixelsPerDay, double linkWidth, const QColor &linkColor, bool dashed,
                       const QColor &axisColor, double timelineThickness, int dayFontSize,
                       QWidget *parent = nullptr);

    QDoubleSpinBox *pixelsPerDaySpin = nullptr;
    QDoubleSpinBox *linkWidthSpin = nullptr;
    QComboBox *linkStyleCombo = nullptr; // item data: Qt::PenStyle as int
    QPushButton *linkColorButton = nullptr;
    QPushButton *axisColorButton = nullptr;
    QLabel *linkColorSwatch = nullptr;
    QLabel *axisColorSwatch = nullptr;
    QDoubleSpinBox *thicknessSpin = nullptr;
    QSpinBox *dayFontSizeSpin = nullptr;

    double pixelsPerDay;
    double linkWidth;
    QColor linkColor;
    QColor axisColor;
    bool dashed;

private:
    void setSwatchColor(QLabel *swatch, const QColor &color);
    void pickLinkColor();
    void pickAxisColor();
};

#pragma once

#include <QDialog>
#include <QPointer>

class MapItem;
class QCheckBox;
class QDoubleSpinBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// Modal editor of one background image. Writes into the item on OK, except the grid colour,
// which takes effect the moment it is picked.
class MapEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MapEditDialog(MapItem *item, QWidget *parent = nullptr);

public slots:
    void onAccept();

private:
    void browse();
    void pickGridColor();
    void showSwatch(const QColor &color);

    QPointer<MapItem> item_;
    QLineEdit *idEdit_ = nullptr;
    QLineEdit *labelEdit_ = nullptr;
    QLineEdit *pathEdit_ = nullptr;
    QPushButton *browseButton_ = nullptr;
    QPlainTextEdit *descriptionEdit_ = nullptr;
    QCheckBox *anchoredCheck_ = nullptr;
    QCheckBox *gridCheck_ = nullptr;
    QSpinBox *gridStepSpin_ = nullptr;
    QDoubleSpinBox *lineWidthSpin_ = nullptr;
    QPushButton *gridColorButton_ = nullptr;
    QFrame *swatch_ = nullptr;
    QDoubleSpinBox *widthSpin_ = nullptr;
    QDoubleSpinBox *heightSpin_ = nullptr;
    QDoubleSpinBox *rotationSpin_ = nullptr;
    // The size as the form showed it at opening: a side left as shown is written as it is.
    double shownWidth_ = 0;
    double shownHeight_ = 0;
};

#pragma once

#include <QList>
#include <QString>

#include <functional>

class QChartView;
class QCheckBox;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QObject;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The window of the chart dialogs: a column of controls on the left, the chart view taking the
// rest of the row, an optional statistics line under it and "Fermer" at the bottom right.
// Used only while a dialog builds itself; every widget belongs to the dialog.
class ChartDialogFrame
{
public:
    explicit ChartDialogFrame(QDialog *dialog);

    // Controls, top to bottom, in the order of the calls.
    QLabel *addLabel(const QString &text);
    void addWidget(QWidget *widget, int stretch = 0);
    // A caption over a combo box named `objectName`.
    QComboBox *addCombo(const QString &caption, const QString &objectName);
    QCheckBox *addCheckBox(const QString &text, const QString &objectName, bool checked = false);
    // 10 px between groups of controls.
    void addSpacing();
    // "Mettre à jour" with a stretch below it: the last control.
    QPushButton *addUpdateButton();

    // Puts the antialiased chart view beside the controls, the statistics line under the row
    // when asked (its initial text the line without values) and "Fermer", which accepts the
    // dialog.
    void finish(bool statisticsLine);
    // Every change of these controls redraws: a push button's click, a box's or a radio
    // button's toggle, a combo box's choice, a spin box's value, a list item's check.
    void redrawOn(const QList<QObject *> &controls, const std::function<void()> &redraw);

    QChartView *chartView = nullptr;
    QLabel *statsLabel = nullptr;

private:
    QDialog *dialog_;
    QVBoxLayout *layout_;
    QHBoxLayout *upper_;
    QVBoxLayout *controls_;
};

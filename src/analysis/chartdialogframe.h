#pragma once

#include <QString>

class QChartView;
class QCheckBox;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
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
    // when asked (its initial text the n/a line) and the close button; returns "Fermer".
    QPushButton *finish(bool statisticsLine);

    QChartView *chartView = nullptr;
    QLabel *statsLabel = nullptr;

private:
    QDialog *dialog_;
    QVBoxLayout *layout_;
    QHBoxLayout *upper_;
    QVBoxLayout *controls_;
};

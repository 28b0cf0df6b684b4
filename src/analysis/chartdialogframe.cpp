/*
 * Lays out a chart dialog while the dialog builds itself. The constructor installs a vertical
 * layout holding an upper row, and each added control goes into the row's left column in call
 * order. finish then puts the chart view to the right with stretch 1, adds an optional statistics
 * label and a close button row below. Every widget is parented to the dialog, so the frame can be
 * a local that dies after building, leaving chartView and statsLabel for the dialog to keep.
 * redrawOn connects each control's change signal to one redraw callback, with the dialog as
 * context.
 */
#include "chartdialogframe.h"

#include "analysis/numericvalues.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Building layout_ on the dialog installs it as the dialog's layout; upper_ and controls_ get
// their parents when they are added.
ChartDialogFrame::ChartDialogFrame(QDialog *dialog)
    : dialog_(dialog), layout_(new QVBoxLayout(dialog)), upper_(new QHBoxLayout),
      controls_(new QVBoxLayout)
{
    // The controls column gets stretch 0, so the chart view added in finish takes the spare width.
    upper_->addLayout(controls_, 0);
    layout_->addLayout(upper_);
}

QLabel *ChartDialogFrame::addLabel(const QString &text)
{
    auto *label = new QLabel(text, dialog_);
    controls_->addWidget(label);
    return label;
}

void ChartDialogFrame::addWidget(QWidget *widget, int stretch)
{
    controls_->addWidget(widget, stretch);
}

QComboBox *ChartDialogFrame::addCombo(const QString &caption, const QString &objectName)
{
    addLabel(caption);
    auto *combo = new QComboBox(dialog_);
    combo->setObjectName(objectName);
    // A long type or key would widen the column of controls and squeeze the chart: the box
    // keeps a moderate width and shortens what it shows.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(24);
    controls_->addWidget(combo);
    return combo;
}

QCheckBox *ChartDialogFrame::addCheckBox(const QString &text, const QString &objectName, bool checked)
{
    auto *box = new QCheckBox(text, dialog_);
    box->setObjectName(objectName);
    box->setChecked(checked);
    controls_->addWidget(box);
    return box;
}

void ChartDialogFrame::addSpacing()
{
    controls_->addSpacing(10);
}

QPushButton *ChartDialogFrame::addUpdateButton()
{
    auto *button = new QPushButton(QDialog::tr("Mettre à jour"), dialog_);
    button->setObjectName(QStringLiteral("updateButton"));
    controls_->addWidget(button);
    // The stretch pushes every control to the top, so any control added after this button sits
    // below the stretch.
    controls_->addStretch();
    return button;
}

void ChartDialogFrame::finish(bool statisticsLine)
{
    // finish must come after the last control, because the view is appended to the row after the
    // controls column.
    chartView = new QChartView(dialog_);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    upper_->addWidget(chartView, 1);
    if (statisticsLine) {
        // The :: prefix reaches the free function, which the parameter of the same name hides; {}
        // gives the line with no values.
        statsLabel = new QLabel(::statisticsLine({}), dialog_);
        statsLabel->setObjectName(QStringLiteral("statsLabel"));
        layout_->addWidget(statsLabel);
    }
    auto *lower = new QHBoxLayout;
    lower->addStretch();
    auto *close = new QPushButton(QDialog::tr("Fermer"), dialog_);
    close->setObjectName(QStringLiteral("closeButton"));
    lower->addWidget(close);
    layout_->addLayout(lower);
    QObject::connect(close, &QPushButton::clicked, dialog_, &QDialog::accept);
}

void ChartDialogFrame::redrawOn(const QList<QObject *> &controls, const std::function<void()> &redraw)
{
    for (QObject *control : controls) {
        // A QPushButton is also a QAbstractButton, so it must be tested first to get clicked and
        // not toggled. Check boxes and radio buttons get toggled, which fires on both check and
        // uncheck. Controls of any other type are skipped.
        if (auto *push = qobject_cast<QPushButton *>(control))
            QObject::connect(push, &QPushButton::clicked, dialog_, redraw);
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            QObject::connect(button, &QAbstractButton::toggled, dialog_, redraw);
        else if (auto *combo = qobject_cast<QComboBox *>(control))
            QObject::connect(combo, &QComboBox::currentIndexChanged, dialog_, redraw);
        else if (auto *spin = qobject_cast<QSpinBox *>(control))
            QObject::connect(spin, &QSpinBox::valueChanged, dialog_, redraw);
        else if (auto *list = qobject_cast<QListWidget *>(control))
            QObject::connect(list, &QListWidget::itemChanged, dialog_, redraw);
    }
}

/*
 * A dialog that draws a histogram of one numeric attribute over nodes or relations. The
 * constructor builds the controls through ChartDialogFrame, fills the attribute combo once, then
 * draws. After that, any change of a source button, the attribute, the class count, the limit box
 * or the chart type, or a click on the update button, calls rebuildChart. rebuildChart collects
 * the numbers, chooses vertical or horizontal bars from the chart type's item data, swaps the new
 * chart into the view and writes the statistics line from the same values.
 */
#include "dataanalysisattributenumchartdialog.h"

#include "analysis/chartblocks.h"
#include "analysis/chartdialogframe.h"
#include "analysis/histogramclasses.h"
#include "analysis/numericvalues.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

DataAnalysisAttributeNumChartDialog::DataAnalysisAttributeNumChartDialog(Graph *graph,
                                                                         const QList<QString> &selectedIds,
                                                                         QWidget *parent)
    : QDialog(parent), graph_(graph), selectedIds_(selectedIds)
{
    setWindowTitle(tr("Analyse des attributs numériques"));
    resize(900, 600);
    // buildUi creates the widgets that the next two calls read, and the combo is filled before the
    // first draw so it has a current text.
    buildUi();
    populateAttributes();
    rebuildChart();
}

void DataAnalysisAttributeNumChartDialog::buildUi()
{
    ChartDialogFrame frame(this);
    frame.addLabel(tr("Source des valeurs :"));
    // Both children of the dialog, hence exclusive.
    nodesButton_ = new QRadioButton(tr("Nœuds"), this);
    nodesButton_->setObjectName(QStringLiteral("nodesButton"));
    nodesButton_->setChecked(true);
    edgesButton_ = new QRadioButton(tr("Relations"), this);
    edgesButton_->setObjectName(QStringLiteral("edgesButton"));
    frame.addWidget(nodesButton_);
    frame.addWidget(edgesButton_);
    frame.addSpacing();
    attributeCombo_ = frame.addCombo(tr("Attribut numérique :"), QStringLiteral("attributeCombo"));
    frame.addSpacing();
    frame.addLabel(tr("Nombre de classes (bins) :"));
    classesSpin_ = new QSpinBox(this);
    classesSpin_->setObjectName(QStringLiteral("classesSpin"));
    // The class count stays within 3..100, starting at 10, and is passed straight to
    // histogramClasses.
    classesSpin_->setRange(3, 100);
    classesSpin_->setValue(10);
    frame.addWidget(classesSpin_);
    frame.addSpacing();
    limitBox_ = frame.addCheckBox(tr("Limiter aux nœuds sélectionnés"), QStringLiteral("limitBox"));
    // With no selection the box is disabled and stays unchecked, so the limit never applies.
    limitBox_->setEnabled(!selectedIds_.isEmpty());
    frame.addSpacing();
    chartType_ = frame.addCombo(tr("Type de graphique :"), QStringLiteral("chartType"));
    chartType_->addItem(tr("Histogramme"), int(VerticalBars));
    chartType_->addItem(tr("Histogramme horizontal"), int(HorizontalBars));
    frame.addSpacing();
    updateButton_ = frame.addUpdateButton();
    frame.finish(true);
    chartView_ = frame.chartView;
    statsLabel_ = frame.statsLabel;
    // Switching the source toggles both radio buttons, so one switch runs rebuildChart twice.
    frame.redrawOn({updateButton_, nodesButton_, edgesButton_, attributeCombo_, classesSpin_, limitBox_, chartType_},
                   [this] { rebuildChart(); });
}

void DataAnalysisAttributeNumChartDialog::populateAttributes()
{
    if (!graph_)
        return;
    // Filled once for both sources: the list does not follow the source buttons.
    const QSignalBlocker hold(attributeCombo_);
    // The blocker keeps clear and addItems from firing currentIndexChanged, and with it a redraw,
    // while the list is half filled.
    attributeCombo_->clear();
    attributeCombo_->addItems(numericAttributeKeys(*graph_));
}

QList<double> DataAnalysisAttributeNumChartDialog::collectValues() const
{
    if (!graph_)
        return {};
    // The limit box concerns nodes only.
    QSet<QString> only;
    // The set stays empty unless the box is checked.
    if (limitBox_->isChecked())
        only = QSet<QString>(selectedIds_.cbegin(), selectedIds_.cend());
    return collectAttributeNumbers(*graph_, attributeCombo_->currentText(), edgesButton_->isChecked(), only);
}

void DataAnalysisAttributeNumChartDialog::rebuildChart()
{
    const QList<double> values = collectValues();
    // The chart type's item data holds the enum as an int; any value other than HorizontalBars
    // draws vertical bars.
    replaceChart(chartView_, chartType_->currentData().toInt() == HorizontalBars
                                 ? buildHorizontalHistogramChart(values)
                                 : buildHistogramChart(values));
    statsLabel_->setText(statisticsLine(values));
}

QChart *DataAnalysisAttributeNumChartDialog::buildHistogramChart(const QList<double> &values) const
{
    return histogram(values, false);
}

QChart *DataAnalysisAttributeNumChartDialog::buildHorizontalHistogramChart(const QList<double> &values) const
{
    return histogram(values, true);
}

QChart *DataAnalysisAttributeNumChartDialog::histogram(const QList<double> &values, bool horizontal) const
{
    const QString title = horizontal ? tr("Histogramme (horizontal)") : tr("Histogramme");
    // With no values there are no classes to draw, so the chart holds only its title, with no
    // series or axes.
    if (values.isEmpty()) {
        auto *chart = new QChart;
        chart->setTitle(title);
        return chart;
    }
    const HistogramClasses classes = histogramClasses(values, classesSpin_->value());
    BarChartLook look;
    look.horizontal = horizontal;
    look.title = title;
    look.setName = tr("Fréquence");
    look.categoryTitle = attributeCombo_->currentText();
    look.valueTitle = tr("Nombre d'observations");
    // "%d" over the series' own range writes 0, 0, 1, 1, 2 under ticks at 0, 0.5, 1, 1.5, 2:
    // the counts get the whole-number axis of the category charts instead.
    look.countAxis = true;
    look.flat = true;
    look.turnedLabels = !horizontal;
    look.fullLabels = !horizontal;
    // Vertical bars turn their labels and show them in full, which needs the 80 px bottom margin;
    // horizontal bars get a wider right margin instead.
    look.margins = horizontal ? QMargins(10, 10, 40, 20) : QMargins(10, 10, 20, 80);
    QList<double> counts;
    counts.reserve(classes.counts.size());
    // The integer class counts become doubles, the value type buildEntryBarChart takes.
    for (int c : classes.counts)
        counts.append(c);
    return buildEntryBarChart(classes.labels, counts, look);
}

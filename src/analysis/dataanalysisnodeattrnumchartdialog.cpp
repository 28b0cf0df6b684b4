/*
 * Builds the per-node numeric attribute chart. The constructor lays out the controls through
 * ChartDialogFrame, fills the type, attribute and label combos with their signals blocked, then
 * draws once. A change of node type refills the two dependent combos and redraws; every other
 * control redraws straight through redrawOn. Each redraw asks collectNumericEntries for label and
 * value pairs built from the current combo and checkbox state, and hands them to one of four
 * builders chosen by the chart-type item data. It then writes the statistics of the bare values
 * underneath. All four builders share entryChart and differ only in its two flags.
 */
#include "dataanalysisnodeattrnumchartdialog.h"

#include "analysis/chartblocks.h"
#include "analysis/chartdialogframe.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

DataAnalysisNodeAttrNumChartDialog::DataAnalysisNodeAttrNumChartDialog(Graph *graph,
                                                                       const QList<QString> &selectedIds,
                                                                       QWidget *parent)
    : QDialog(parent), graph_(graph), selectedIds_(selectedIds)
{
    setWindowTitle(tr("Valeurs numériques des attributs (nœuds)"));
    resize(900, 600);
    buildUi();
    // The order matters: populateAttributes and populateLabels read nodeTypeCombo_'s current data,
    // so the types must be filled first. rebuildChart comes last because the fills emit no
    // signals.
    populateNodeTypes();
    populateAttributes();
    populateLabels();
    rebuildChart();
}

void DataAnalysisNodeAttrNumChartDialog::buildUi()
{
    ChartDialogFrame frame(this);
    nodeTypeCombo_ = frame.addCombo(tr("Type de nœud :"), QStringLiteral("nodeTypeCombo"));
    frame.addSpacing();
    attributeCombo_ = frame.addCombo(tr("Attribut numérique (valeur) :"), QStringLiteral("attributeCombo"));
    frame.addSpacing();
    labelCombo_ = frame.addCombo(tr("Libellé des catégories :"), QStringLiteral("labelCombo"));
    frame.addSpacing();
    limitBox_ = frame.addCheckBox(tr("Limiter aux nœuds sélectionnés"), QStringLiteral("limitBox"));
    // Without a selection the box cannot be checked, so an empty id set is never applied through
    // it.
    limitBox_->setEnabled(!selectedIds_.isEmpty());
    mergeBox_ = frame.addCheckBox(tr("Fusionner les catégories identiques (somme)"), QStringLiteral("mergeBox"));
    frame.addSpacing();
    chartType_ = frame.addCombo(tr("Type de graphique :"), QStringLiteral("chartType"));
    // rebuildChart switches on this item data, not on the index, so the items can be reordered
    // without touching the switch.
    chartType_->addItem(tr("Histogramme"), int(VerticalBars));
    chartType_->addItem(tr("Histogramme horizontal"), int(HorizontalBars));
    chartType_->addItem(tr("Camembert"), int(Pie));
    chartType_->addItem(tr("Camembert donut"), int(Donut));
    frame.addSpacing();
    updateButton_ = frame.addUpdateButton();
    frame.finish(true);
    chartView_ = frame.chartView;
    statsLabel_ = frame.statsLabel;
    // The node type is left out of redrawOn's list because its handler must refill the attribute
    // and label combos before it redraws.
    connect(nodeTypeCombo_, &QComboBox::currentIndexChanged, this,
            &DataAnalysisNodeAttrNumChartDialog::onNodeTypeChanged);
    frame.redrawOn({updateButton_, attributeCombo_, labelCombo_, limitBox_, mergeBox_, chartType_},
                   [this] { rebuildChart(); });
}

// The combos are filled with their signals held: the caller redraws once when all are set.

void DataAnalysisNodeAttrNumChartDialog::populateNodeTypes()
{
    if (!graph_)
        return;
    // Without the blocker, clear() and the first addItem would fire onNodeTypeChanged, which would
    // refill and redraw before the list is complete.
    const QSignalBlocker hold(nodeTypeCombo_);
    nodeTypeCombo_->clear();
    const QStringList types = nodeTypesSorted(*graph_);
    // The item data keeps the raw type, so the empty type stays "" in queries while the combo
    // shows the placeholder.
    for (const QString &type : types)
        nodeTypeCombo_->addItem(type.isEmpty() ? tr("<sans type>") : type, type);
}

void DataAnalysisNodeAttrNumChartDialog::populateAttributes()
{
    const QSignalBlocker hold(attributeCombo_);
    attributeCombo_->clear();
    // With no type to choose, the list stays empty, and collectValues then returns no entries.
    if (!graph_ || nodeTypeCombo_->currentIndex() < 0)
        return;
    attributeCombo_->addItems(attributeKeysOfType(*graph_, nodeTypeCombo_->currentData().toString(), true));
}

void DataAnalysisNodeAttrNumChartDialog::populateLabels()
{
    const QSignalBlocker hold(labelCombo_);
    labelCombo_->clear();
    // The node-label item, with an empty key, is added before the early return, so this combo is
    // never empty, even without a graph.
    labelCombo_->addItem(tr("Label du nœud"), QString());
    if (!graph_ || nodeTypeCombo_->currentIndex() < 0)
        return;
    const QStringList keys = attributeKeysOfType(*graph_, nodeTypeCombo_->currentData().toString(), false);
    for (const QString &key : keys)
        labelCombo_->addItem(tr("Attribut : %1").arg(key), key);
}

void DataAnalysisNodeAttrNumChartDialog::onNodeTypeChanged(int idx)
{
    // The index is not needed: every refill reads currentData() directly.
    Q_UNUSED(idx);
    populateAttributes();
    populateLabels();
    rebuildChart();
}

QList<NumericEntry> DataAnalysisNodeAttrNumChartDialog::collectValues() const
{
    // An empty attribute text (a type with no numeric key) gives an empty list, and the chart and
    // statistics are then drawn for no entries.
    if (!graph_ || nodeTypeCombo_->currentIndex() < 0 || attributeCombo_->currentText().isEmpty())
        return {};
    NumericEntryQuery query;
    query.type = nodeTypeCombo_->currentData().toString();
    query.attribute = attributeCombo_->currentText();
    query.labelKey = labelCombo_->currentData().toString();
    // When unchecked, onlyIds keeps its default. Duplicate selected ids collapse into one in the
    // set.
    if (limitBox_->isChecked())
        query.onlyIds = QSet<QString>(selectedIds_.cbegin(), selectedIds_.cend());
    query.merge = mergeBox_->isChecked();
    return collectNumericEntries(*graph_, query);
}

void DataAnalysisNodeAttrNumChartDialog::rebuildChart()
{
    if (!graph_)
        return;
    const QList<NumericEntry> entries = collectValues();
    QChart *chart = nullptr;
    // Any unknown item data falls through to vertical bars.
    switch (chartType_->currentData().toInt()) {
    case Pie:
        chart = buildPieChart(entries);
        break;
    case HorizontalBars:
        chart = buildHorizontalBarChart(entries);
        break;
    case Donut:
        chart = buildDonutChart(entries);
        break;
    default:
        chart = buildBarChart(entries);
        break;
    }
    replaceChart(chartView_, chart);
    // The statistics are taken over the entries as returned, so whatever collectNumericEntries did
    // with query.merge also shapes the count and the mean.
    QList<double> values;
    values.reserve(entries.size());
    for (const NumericEntry &e : entries)
        values.append(e.value);
    statsLabel_->setText(statisticsLine(values));
}

namespace {

// Only vertical bars get turned full labels and the extra bottom margin of 80; horizontal bars
// keep the look's defaults.
BarChartLook entryBarLook(bool horizontal)
{
    BarChartLook look;
    look.horizontal = horizontal;
    look.setName = DataAnalysisNodeAttrNumChartDialog::tr("Valeur");
    look.categoryTitle = DataAnalysisNodeAttrNumChartDialog::tr("Catégories");
    look.valueTitle = DataAnalysisNodeAttrNumChartDialog::tr("Valeur de l'attribut");
    look.flat = true;
    if (!horizontal) {
        look.turnedLabels = true;
        look.fullLabels = true;
        look.margins = QMargins(10, 10, 20, 80);
    }
    return look;
}

QChart *entryChart(const QList<NumericEntry> &entries, bool pie, bool horizontalOrDonut)
{
    QStringList labels;
    QList<double> values;
    labels.reserve(entries.size());
    values.reserve(entries.size());
    for (const NumericEntry &e : entries) {
        // The two-string arg() fills both places in one pass, so a "%" inside a label is not read
        // as a place.
        labels.append(pie ? QStringLiteral("%1 (%2)").arg(e.label, QString::number(e.value, 'g', 6)) : e.label);
        values.append(e.value);
    }
    if (!pie)
        return buildEntryBarChart(labels, values, entryBarLook(horizontalOrDonut));
    PieChartLook look;
    look.donut = horizontalOrDonut;
    look.flat = true;
    look.margins = QMargins(40, 40, 40, 40);
    return buildEntryPieChart(labels, values, look);
}

} // namespace

// The four builders are fixed flag pairs for entryChart: (false, false) vertical bars, (false,
// true) horizontal, (true, false) pie, (true, true) donut.
QChart *DataAnalysisNodeAttrNumChartDialog::buildBarChart(const QList<NumericEntry> &entries) const
{
    return entryChart(entries, false, false);
}

QChart *DataAnalysisNodeAttrNumChartDialog::buildHorizontalBarChart(const QList<NumericEntry> &entries) const
{
    return entryChart(entries, false, true);
}

QChart *DataAnalysisNodeAttrNumChartDialog::buildPieChart(const QList<NumericEntry> &entries) const
{
    return entryChart(entries, true, false);
}

QChart *DataAnalysisNodeAttrNumChartDialog::buildDonutChart(const QList<NumericEntry> &entries) const
{
    return entryChart(entries, true, true);
}

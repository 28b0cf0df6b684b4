/*
 * Builds one of five category chart dialogs from a table of per-member texts and chart settings.
 * It lists the graph's categories as checkable items and draws a chart of their counts. The
 * constructor picks the setup, builds the controls, fills the list and draws once. Any later
 * change of a control calls rebuildChart, which gathers the checked categories and options, counts
 * through countCategories and hands the counts to the builder of the chosen chart kind.
 */
#include "categorychartdialog.h"

#include "analysis/chartdialogframe.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

namespace {

// The five members of the family, told apart by texts and a few chart settings.
struct Member
{
    CategorySource source;
    const char *title;
    const char *listCaption;
    const char *limitText;
    const char *emptyText;
    const char *barSetName;
    const char *valueAxisTitle;
    float pieSaturation;
    float donutSaturation;
    // hiddenOption decides whether the dialog offers the hidden-elements box; the other flags are
    // copied into ChartSettings unchanged.
    bool flatPie, flatBars, flatDonut, animatedSlices, hiddenOption, fullCategoryLabels;
};

// Texts are translated where the setup is made (CategoryChartDialog::tr).
const Member kMembers[] = {
    {CategorySource::EdgeAttributeKeys, QT_TR_NOOP("Distribution des attributs (relations)"),
     QT_TR_NOOP("Clés d'attributs de relations :"), QT_TR_NOOP("Limiter aux relations sélectionnées"),
     QT_TR_NOOP("<sans clé>"), QT_TR_NOOP("Attributs (relations)"), QT_TR_NOOP("Nombre d'attributs"),
     0.7f, 0.7f, true, true, false, false, true, true},
    {CategorySource::EdgeTypes, QT_TR_NOOP("Distribution des types de relations"),
     QT_TR_NOOP("Types de relations :"), QT_TR_NOOP("Limiter aux relations sélectionnées"),
     QT_TR_NOOP("<sans type>"), QT_TR_NOOP("Relations"), QT_TR_NOOP("Nombre de relations"),
     0.7f, 0.7f, true, true, false, false, true, false},
    // A tag is never empty; medias have no visible flag of their own.
    {CategorySource::MediaTags, QT_TR_NOOP("Distribution des tags des médias"),
     QT_TR_NOOP("Tags des médias :"), QT_TR_NOOP("Limiter aux nœuds sélectionnés"), "",
     QT_TR_NOOP("Tags"), QT_TR_NOOP("Nombre de médias"),
     0.65f, 0.65f, false, false, false, false, false, true},
    {CategorySource::NodeAttributeKeys, QT_TR_NOOP("Distribution des attributs (nœuds)"),
     QT_TR_NOOP("Clés d'attributs de nœuds :"), QT_TR_NOOP("Limiter aux nœuds sélectionnés"),
     QT_TR_NOOP("<sans clé>"), QT_TR_NOOP("Attributs (nœuds)"), QT_TR_NOOP("Nombre d'attributs"),
     0.7f, 0.7f, true, true, false, false, true, true},
    {CategorySource::NodeTypes, QT_TR_NOOP("Distribution des types de nœuds"),
     QT_TR_NOOP("Types de nœuds :"), QT_TR_NOOP("Limiter aux nœuds sélectionnés"),
     QT_TR_NOOP("<sans type>"), QT_TR_NOOP("Nombre de nœuds"), QT_TR_NOOP("Nombre de nœuds"),
     0.7f, 0.72f, true, true, true, true, true, true},
};

} // namespace

// Scans the table for the member that counts source and translates its texts. An empty emptyText
// stays an empty QString instead of going through tr. A source missing from the table returns a
// Setup with default values and empty texts.
CategoryChartDialog::Setup CategoryChartDialog::setupFor(CategorySource source)
{
    Setup s;
    for (const Member &m : kMembers) {
        if (m.source != source)
            continue;
        s.source = source;
        s.title = tr(m.title);
        s.listCaption = tr(m.listCaption);
        s.limitText = tr(m.limitText);
        s.emptyText = *m.emptyText ? tr(m.emptyText) : QString();
        s.hiddenOption = m.hiddenOption;
        s.chart.barSetName = tr(m.barSetName);
        s.chart.valueAxisTitle = tr(m.valueAxisTitle);
        s.chart.pieSaturation = m.pieSaturation;
        s.chart.donutSaturation = m.donutSaturation;
        s.chart.flatPie = m.flatPie;
        s.chart.flatBars = m.flatBars;
        s.chart.flatDonut = m.flatDonut;
        s.chart.animatedSlices = m.animatedSlices;
        s.chart.fullCategoryLabels = m.fullCategoryLabels;
    }
    return s;
}

CategoryChartDialog::CategoryChartDialog(CategorySource source, Graph *graph,
                                         const QList<QString> &selectedIds, QWidget *parent)
    : QDialog(parent), setup_(setupFor(source)), graph_(graph), selectedIds_(selectedIds)
{
    setWindowTitle(setup_.title);
    resize(900, 600);
    // The order matters: the controls must exist before the list is filled, and the list before
    // the first chart reads its check states.
    buildUi();
    populateCategories();
    rebuildChart();
}

void CategoryChartDialog::buildUi()
{
    ChartDialogFrame frame(this);
    frame.addLabel(setup_.listCaption);
    categoryList_ = new QListWidget(this);
    categoryList_->setObjectName(QStringLiteral("categoryList"));
    categoryList_->setSelectionMode(QAbstractItemView::NoSelection);
    categoryList_->setUniformItemSizes(true);
    frame.addWidget(categoryList_, 1);
    limitBox_ = frame.addCheckBox(setup_.limitText, QStringLiteral("limitBox"));
    // Limiting to an empty selection would count nothing, so the box is disabled when nothing is
    // selected on the canvas.
    limitBox_->setEnabled(!selectedIds_.isEmpty());
    hypothesesBox_ = frame.addCheckBox(tr("Inclure les hypothèses"), QStringLiteral("hypothesesBox"), true);
    // Only members with hiddenOption get this box; otherwise hiddenBox_ stays null, and
    // computeCounts then includes hidden elements.
    if (setup_.hiddenOption)
        hiddenBox_ = frame.addCheckBox(tr("Inclure les éléments masqués"), QStringLiteral("hiddenBox"), true);
    chartType_ = frame.addCombo(tr("Type de graphique :"), QStringLiteral("chartType"));
    chartType_->addItem(tr("Histogramme"), int(VerticalBars));
    chartType_->addItem(tr("Histogramme horizontal"), int(HorizontalBars));
    chartType_->addItem(tr("Camembert"), int(Pie));
    chartType_->addItem(tr("Camembert donut"), int(Donut));
    updateButton_ = frame.addUpdateButton();
    frame.finish(false);
    chartView_ = frame.chartView;
    QList<QObject *> controls{updateButton_, categoryList_, limitBox_, hypothesesBox_, chartType_};
    if (hiddenBox_)
        controls.append(hiddenBox_);
    // Each control in the list triggers a redraw; hiddenBox_ is added only when it was created.
    frame.redrawOn(controls, [this] { rebuildChart(); });
}

void CategoryChartDialog::populateCategories()
{
    if (!graph_)
        return;
    const QSet<QString> values = categoryValues(*graph_, setup_.source);
    categoryList_->clear();
    // Each distinct value becomes one checked item. QSet has no order, so the items appear in hash
    // order.
    for (const QString &value : values) {
        // Complete before it enters the list, so adding it redraws nothing.
        auto *item = new QListWidgetItem(value.isEmpty() ? setup_.emptyText : value);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // The raw value is kept in UserRole, because the empty value is shown as emptyText but
        // must be matched as the empty string.
        item->setData(Qt::UserRole, value);
        categoryList_->addItem(item);
    }
}

QStringList CategoryChartDialog::checkedCategories() const
{
    QStringList checked;
    for (int i = 0; i < categoryList_->count(); ++i) {
        const QListWidgetItem *item = categoryList_->item(i);
        if (item->checkState() == Qt::Checked)
            checked.append(item->data(Qt::UserRole).toString());
    }
    return checked;
}

CategoryCounts CategoryChartDialog::computeCounts() const
{
    if (!graph_)
        return {};
    CategoryCountOptions options;
    options.limitToSelection = limitBox_->isChecked();
    options.selectedIds = QSet<QString>(selectedIds_.cbegin(), selectedIds_.cend());
    options.includeHypotheses = hypothesesBox_->isChecked();
    // A dialog without the hidden box counts hidden elements as well.
    options.includeHidden = !hiddenBox_ || hiddenBox_->isChecked();
    options.emptyText = setup_.emptyText;
    const QStringList wanted = checkedCategories();
    // Every category checked counts like none checked: every value of the graph.
    if (wanted.size() < categoryList_->count())
        options.wanted = QSet<QString>(wanted.cbegin(), wanted.cend());
    return countCategories(*graph_, setup_.source, options);
}

void CategoryChartDialog::rebuildChart()
{
    if (!graph_)
        return;
    const CategoryCounts counts = computeCounts();
    QChart *chart = nullptr;
    // Any item data not matched below falls to vertical bars.
    switch (chartType_->currentData().toInt()) {
    case Pie:
        chart = buildPieChart(counts, setup_.chart);
        break;
    case HorizontalBars:
        chart = buildHorizontalBarChart(counts, setup_.chart);
        break;
    case Donut:
        chart = buildDonutChart(counts, setup_.chart);
        break;
    default:
        chart = buildBarChart(counts, setup_.chart);
        break;
    }
    replaceChart(chartView_, chart);
}

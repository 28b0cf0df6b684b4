/*
 * Shows graph figures as a hand-painted bar chart in a vertical splitter above a two-column table
 * of the same pairs. showStatistic runs a statistic function on the current tab's graph and passes
 * the resulting pairs to showBarChartDialog. The data-visualisation slots go through
 * runChartDialog, which gives a dedicated dialog the graph plus the selected node or relation ids.
 * Two static tables pair menu texts with these slots. Every entry point does nothing when there is
 * no current tab.
 */
#include "mainwindow.h"

#include "analysis/dataanalysisedgeattrkeychartdialog.h"
#include "analysis/dataanalysisedgetypechartdialog.h"
#include "analysis/dataanalysismediatagchartdialog.h"
#include "analysis/dataanalysisnodeattrkeychartdialog.h"
#include "analysis/dataanalysisnodeattrnumchartdialog.h"
#include "analysis/dataanalysisnodetypechartdialog.h"
#include "analysis/graphstatistics.h"
#include "components/componentutils.h"
#include "canvas/graphscene.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// The chart dialogs of "Visualisation des données" and the statistics windows: a bar chart
// painted by hand above a table of the same figures.

namespace {

// Bars are scaled against the largest value, so the tallest bar fills the plot height.
class BarChartWidget : public QWidget
{
public:
    explicit BarChartWidget(QWidget *parent) : QWidget(parent) {}

    // largest_ starts at 0, so data whose values are all zero or below leaves it at 0 and the
    // chart shows "Aucune donnée". Example: ("a", 2) and ("b", 4) give largest_ 4.
    void setData(const QList<QPair<QString, double>> &data, const QString &xTitle, const QString &yTitle)
    {
        data_ = data;
        xTitle_ = xTitle;
        yTitle_ = yTitle;
        largest_ = 0;
        for (const auto &entry : data_)
            largest_ = std::max(largest_, entry.second);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Example: with w 500 and h 300, the axes span x 60 to 479 and y 20 to 239, with plotWidth
        // 420 and plotHeight 220.
        const int w = width();
        const int h = height();
        // The plot area: 60 px left and bottom for the titles, 20 px top and right.
        const int left = 60;
        const int top = 20;
        const int right = w - 21;
        const int bottom = h - 61;
        const double plotWidth = w - 80;
        const double plotHeight = h - 80;

        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), palette().brush(QPalette::Base));
        const QColor text = palette().color(QPalette::Text);
        p.setPen(text);
        p.drawLine(left, bottom, left, top);
        p.drawLine(left, bottom, right, bottom);
        // The axes are drawn in both cases. Returning here also keeps the division by largest_
        // below from running with zero.
        if (data_.isEmpty() || largest_ <= 0) {
            p.drawText(rect(), Qt::AlignCenter, tr("Aucune donnée"));
            return;
        }

        const QFontMetrics metrics = p.fontMetrics();
        // Each bar gets an equal slot and fills 80% of it, centred. Example: plotWidth 420 with 3
        // bars gives a slot of 140, a bar of 112 and an inset of 14.
        const double slot = plotWidth / data_.size();
        const double barWidth = slot * 0.8;
        const QBrush bar = palette().brush(QPalette::Highlight);
        for (int i = 0; i < data_.size(); ++i) {
            const auto &[label, value] = data_.at(i);
            // Height is in proportion to the largest value; for example a value of 2 with largest
            // 4 and plotHeight 220 gives 110 px.
            const double barHeight = value / largest_ * plotHeight;
            const double x = left + i * slot + (slot - barWidth) * 0.5;
            const double y = bottom - barHeight;
            p.setPen(Qt::NoPen);
            p.fillRect(QRectF(x, y, barWidth, barHeight), bar);
            p.setPen(text);
            const double middle = x + barWidth * 0.5;
            // The label is centred under the bar just below the x axis; the value is centred 4 px
            // above the bar's top.
            p.drawText(QPointF(middle - metrics.horizontalAdvance(label) * 0.5, bottom + metrics.height() + 2), label);
            // Six significant digits, the same format the table uses, so chart and table show
            // identical figures.
            const QString number = QString::number(value, 'g', 6);
            p.drawText(QPointF(middle - metrics.horizontalAdvance(number) * 0.5, y - 4), number);
        }

        p.drawText(QRect(left, bottom, w - 80, 60), Qt::AlignCenter, xTitle_);
        p.save();
        // Moves the origin to the bottom-left corner and turns it a quarter turn, so the y title
        // runs upward along the left margin.
        p.translate(0, h);
        p.rotate(-90);
        p.drawText(QRect(20, 0, h - 80, 50), Qt::AlignCenter, yTitle_);
        p.restore();
    }

private:
    // Translates under the context "BarChartWidget"; the "Aucune donnée" text is translated
    // through this.
    static QString tr(const char *text) { return QCoreApplication::translate("BarChartWidget", text); }

    QList<QPair<QString, double>> data_;
    QString xTitle_;
    QString yTitle_;
    double largest_ = 0;
};

// Builds the chart dialog of `Dialog` on the current tab's graph with its selected nodes
// (relations) and runs it; nothing without a current tab.
template<class Dialog>
void runChartDialog(MainWindow *window, bool relations)
{
    // With no current tab nothing opens. relations picks the selected relation ids rather than the
    // selected node ids.
    TabContext *tab = window->currentTab();
    if (!tab)
        return;
    const QList<QString> ids = relations ? ComponentUtils::selectedEdgeIds(tab->scene)
                                         : ComponentUtils::selectedNodeIds(tab->scene);
    Dialog dialog(&tab->graph, ids, window);
    DialogSeam::exec(&dialog);
}

} // namespace

void showBarChartDialog(QWidget *parent, const QString &title, const QList<QPair<QString, double>> &data,
                        const QString &xTitle, const QString &yTitle)
{
    // The dialog is modal and blocks until closed; the chart and table are children of it and go
    // with it.
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.resize(760, 520);

    auto *chart = new BarChartWidget(&dialog);
    chart->setObjectName(QStringLiteral("barChart"));
    chart->setMinimumSize(420, 260);
    chart->setData(data, xTitle, yTitle);

    auto *table = new QTableWidget(&dialog);
    table->setObjectName(QStringLiteral("barTable"));
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QDialog::tr("Catégorie"), QDialog::tr("Valeur")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row per pair, in the same order as the bars from left to right.
    table->setRowCount(int(data.size()));
    for (int row = 0; row < data.size(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(data.at(row).first));
        table->setItem(row, 1, new QTableWidgetItem(QString::number(data.at(row).second, 'g', 6)));
    }

    auto *layout = new QVBoxLayout(&dialog);
    auto *splitter = new QSplitter(Qt::Vertical, &dialog);
    splitter->addWidget(chart);
    splitter->addWidget(table);
    // The chart gets three parts of the height for every two given to the table.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    DialogSeam::exec(&dialog);
}

const QVector<MainWindow::MenuCommand> &MainWindow::dataVisualisationCommands()
{
    // Built once on first call and shared. QT_TR_NOOP only marks the texts for translation
    // extraction, so the table holds source text that callers translate.
    static const QVector<MenuCommand> commands{
        {QT_TR_NOOP("Attributs numériques"), &MainWindow::openDataAnalysisAttributeNumChart},
        {QT_TR_NOOP("Attributs des noeuds"), &MainWindow::openDataAnalysisNodeAttrKeyChart},
        {QT_TR_NOOP("Attributs des relations"), &MainWindow::openDataAnalysisEdgeAttrKeyChart},
        {QT_TR_NOOP("Tags des médias"), &MainWindow::openDataAnalysisMediaTagChart},
        {QT_TR_NOOP("Type de noeuds"), &MainWindow::openDataAnalysisNodeChart},
        {QT_TR_NOOP("Type de relations"), &MainWindow::openDataAnalysisEdgeChart},
    };
    return commands;
}

const QVector<MainWindow::MenuCommand> &MainWindow::statisticsCommands()
{
    static const QVector<MenuCommand> commands{
        {QT_TR_NOOP("Nœuds par type"), &MainWindow::chartNodesPerType},
        {QT_TR_NOOP("Relations par type"), &MainWindow::chartEdgesPerLabel},
        {QT_TR_NOOP("Distribution des degrés"), &MainWindow::chartDegreeDistribution},
        {QT_TR_NOOP("Médias par nœud"), &MainWindow::chartMediasPerNode},
        {QT_TR_NOOP("Top 10 nœuds par degré"), &MainWindow::chartTopDegree},
    };
    return commands;
}

// ---- Data visualisation ---------------------------------------------------------------------

void MainWindow::openDataAnalysisAttributeNumChart()
{
    runChartDialog<DataAnalysisNodeAttrNumChartDialog>(this, false);
}

void MainWindow::openDataAnalysisNodeAttrKeyChart()
{
    runChartDialog<DataAnalysisNodeAttrKeyChartDialog>(this, false);
}

void MainWindow::openDataAnalysisEdgeAttrKeyChart()
{
    // The relation-based charts receive the selected relation ids; the other charts receive node
    // ids.
    runChartDialog<DataAnalysisEdgeAttrKeyChartDialog>(this, true);
}

void MainWindow::openDataAnalysisMediaTagChart()
{
    runChartDialog<DataAnalysisMediaTagChartDialog>(this, false);
}

void MainWindow::openDataAnalysisNodeChart()
{
    runChartDialog<DataAnalysisNodeTypeChartDialog>(this, false);
}

void MainWindow::openDataAnalysisEdgeChart()
{
    runChartDialog<DataAnalysisEdgeTypeChartDialog>(this, true);
}

// ---- Statistics -----------------------------------------------------------------------------

void MainWindow::showStatistic(StatisticBars (*statistic)(const Graph &), const QString &title,
                               const QString &xTitle, const QString &yTitle)
{
    // The statistic function turns the graph into label and value pairs; without a current tab
    // nothing is shown.
    if (TabContext *tab = currentTab())
        showBarChartDialog(this, title, statistic(tab->graph), xTitle, yTitle);
}

void MainWindow::chartNodesPerType()
{
    showStatistic(nodesPerType, tr("Nœuds par type"), tr("Type"), tr("Nombre"));
}

void MainWindow::chartEdgesPerLabel()
{
    showStatistic(edgesPerLabel, tr("Relations par label"), tr("Label"), tr("Nombre"));
}

void MainWindow::chartDegreeDistribution()
{
    showStatistic(degreeDistribution, tr("Distribution des degrés"), tr("Degré"), tr("Nœuds"));
}

void MainWindow::chartMediasPerNode()
{
    showStatistic(mediasPerNode, tr("Médias par nœud"), tr("Nb de médias"), tr("Nœuds"));
}

void MainWindow::chartTopDegree()
{
    // The capture-less lambda converts to the plain function pointer that showStatistic takes.
    showStatistic([](const Graph &g) { return topDegree(g); }, tr("Top 10 par degré"), tr("Nœud"),
                  tr("Degré"));
}

void MainWindow::showStatsNodeTypes()
{
    showStatistic(nodeTypesByCount, tr("Types de nœuds"), tr("Type"), tr("Nombre"));
}

void MainWindow::showStatsEdgeDirs()
{
    showStatistic(edgeDirections, tr("Directions des relations"), tr("Catégorie"), tr("Nombre"));
}

void MainWindow::showStatsDegree()
{
    showStatistic(nodeDegrees, tr("Distribution des degrés"), tr("Degré"), tr("Nombre de nœuds"));
}

void MainWindow::showStatsTimeline()
{
    showStatistic(nodesPerStartYear, tr("Nœuds par année (date début)"), tr("Année"), tr("Nombre"));
}

void MainWindow::showStatsComponents()
{
    showStatistic(componentSizes, tr("Taille des composantes"), tr("Composante"), tr("Taille (nœuds)"));
}

void MainWindow::showStatsMedias()
{
    // Does not go through showStatistic because the window title needs the total that
    // mediaFileCounts writes back.
    TabContext *tab = currentTab();
    if (!tab)
        return;
    int total = 0;
    // total starts at 0 and is filled through the pointer, then shown in the title.
    const StatisticBars bars = mediaFileCounts(tab->graph, &total);
    showBarChartDialog(this, tr("Médias par nœud (total %1 fichiers)").arg(total), bars,
                       tr("Nb de fichiers associés"), tr("Nombre de nœuds"));
}

#pragma once

#include "analysis/numericvalues.h"

#include <QDialog>
#include <QList>
#include <QString>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// "Valeurs numériques des attributs (nœuds)": for the nodes of one type, one bar or slice per
// node with the value of one numeric attribute, labelled by the node or by another attribute,
// equal labels merged into their sum on demand; mean, deviation and count underneath. Only
// reads the graph; keeps nothing between openings.
class DataAnalysisNodeAttrNumChartDialog : public QDialog
{
    Q_OBJECT

public:
    // The chart kinds of the combo, as its item data.
    enum ChartKind { VerticalBars = 0, HorizontalBars = 1, Pie = 2, Donut = 3 };

    // `graph` is not owned and may be null; `selectedIds` are the nodes selected on the canvas.
    DataAnalysisNodeAttrNumChartDialog(Graph *graph, const QList<QString> &selectedIds,
                                       QWidget *parent = nullptr);

private slots:
    void rebuildChart();
    void onNodeTypeChanged(int idx);

private:
    void buildUi();
    void populateNodeTypes();
    void populateAttributes();
    void populateLabels();
    QList<NumericEntry> collectValues() const;
    QChart *buildBarChart(const QList<NumericEntry> &entries) const;
    QChart *buildHorizontalBarChart(const QList<NumericEntry> &entries) const;
    QChart *buildPieChart(const QList<NumericEntry> &entries) const;
    QChart *buildDonutChart(const QList<NumericEntry> &entries) const;

    Graph *graph_ = nullptr;
    QList<QString> selectedIds_;
    QComboBox *nodeTypeCombo_ = nullptr;
    QComboBox *attributeCombo_ = nullptr;
    QComboBox *labelCombo_ = nullptr;
    QCheckBox *limitBox_ = nullptr;
    QCheckBox *mergeBox_ = nullptr;
    QComboBox *chartType_ = nullptr;
    QChartView *chartView_ = nullptr;
    QPushButton *updateButton_ = nullptr;
    QLabel *statsLabel_ = nullptr;
};

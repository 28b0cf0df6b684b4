#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
struct Graph;

// "Analyse des attributs numériques": the histogram of one numeric attribute of the nodes or
// of the relations, in a chosen number of classes, with mean, deviation and count underneath.
// No command opens it: the numeric attributes entry opens the per-node chart instead. Only
// reads the graph; keeps nothing between openings.
class DataAnalysisAttributeNumChartDialog : public QDialog
{
    Q_OBJECT

public:
    // The chart kinds of the combo, as its item data.
    enum ChartKind { VerticalBars = 0, HorizontalBars = 1 };

    // `graph` is not owned and may be null; `selectedIds` are the nodes selected on the canvas.
    DataAnalysisAttributeNumChartDialog(Graph *graph, const QList<QString> &selectedIds,
                                        QWidget *parent = nullptr);

private slots:
    void rebuildChart();

private:
    void buildUi();
    void populateAttributes();
    QList<double> collectValues() const;
    QChart *buildHistogramChart(const QList<double> &values) const;
    QChart *buildHorizontalHistogramChart(const QList<double> &values) const;
    QChart *histogram(const QList<double> &values, bool horizontal) const;

    Graph *graph_ = nullptr;
    QList<QString> selectedIds_;
    QRadioButton *nodesButton_ = nullptr;
    QRadioButton *edgesButton_ = nullptr;
    QComboBox *attributeCombo_ = nullptr;
    QSpinBox *classesSpin_ = nullptr;
    QCheckBox *limitBox_ = nullptr;
    QComboBox *chartType_ = nullptr;
    QLabel *statsLabel_ = nullptr;
    QChartView *chartView_ = nullptr;
    QPushButton *updateButton_ = nullptr;
};

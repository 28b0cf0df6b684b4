#pragma once

#include "analysis/categorycounts.h"
#include "analysis/chartblocks.h"

#include <QDialog>
#include <QList>
#include <QString>

class QChartView;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
struct Graph;

// The shape shared by the five category chart dialogs: a checkable list of the graph's
// categories, the narrowing options, the chart kind and the chart of the counts. Every change
// of an option redraws at once. Only reads the graph; keeps nothing between openings.
class CategoryChartDialog : public QDialog
{
    Q_OBJECT

public:
    // What one member of the family counts and how it names things (texts translated).
    struct Setup
    {
        CategorySource source = CategorySource::NodeTypes;
        QString title;
        QString listCaption;
        QString limitText;
        // The list's text for the empty value; empty when the value cannot be empty.
        QString emptyText;
        ChartSettings chart;
        // Offers "Inclure les éléments masqués" (checked at start).
        bool hiddenOption = true;
    };

    // The chart kinds of the combo, as its item data.
    enum ChartKind { VerticalBars = 0, Pie = 1, HorizontalBars = 2, Donut = 3 };

    // The setup of the family's member that counts `source`.
    static Setup setupFor(CategorySource source);

protected:
    // `graph` is not owned and may be null (the list stays empty, no chart is set);
    // `selectedIds` are the ids of the elements of the member's kind selected on the canvas.
    CategoryChartDialog(CategorySource source, Graph *graph, const QList<QString> &selectedIds,
                        QWidget *parent);

private slots:
    void rebuildChart();

private:
    void buildUi();
    void populateCategories();
    QStringList checkedCategories() const;
    CategoryCounts computeCounts() const;

    Setup setup_;
    Graph *graph_ = nullptr;
    QList<QString> selectedIds_;
    QListWidget *categoryList_ = nullptr;
    QCheckBox *limitBox_ = nullptr;
    QCheckBox *hypothesesBox_ = nullptr;
    QCheckBox *hiddenBox_ = nullptr;
    QComboBox *chartType_ = nullptr;
    QChartView *chartView_ = nullptr;
    QPushButton *updateButton_ = nullptr;
};

#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QMargins>
#include <QString>
#include <QStringList>

class QChart;
class QChartView;
class QValueAxis;

// The pieces every Qt Charts dialog of the analysis menu is made of: palette, count axis,
// and bar and pie charts of (label, value) entries. Every builder returns a new chart without
// parent; the caller hands it to its QChartView. Builders take raw texts (a category may be
// "<sans type>" or "x<y"): Qt Charts draws labels, titles and legends as rich text, so they
// escape whatever they hand it.

// Category text to count, walked in QString order (entry i is the i-th smallest text).
using CategoryCounts = QMap<QString, int>;

// Qt Charts lays out every bar or slice at each redraw and grows steeply with their number:
// a chart draws at most this many entries, the first in its order, and says so in its title.
constexpr int kChartEntryLimit = 1000;

// What tells the category chart dialogs apart (texts already translated).
struct ChartSettings
{
    float pieSaturation = 0.7f;
    float donutSaturation = 0.7f;
    QString barSetName;
    QString valueAxisTitle;
    bool flatBars = false;
    bool flatPie = false;
    bool flatDonut = false;
    bool animatedSlices = false;
    // Vertical bars turn the axis' label truncation off.
    bool fullCategoryLabels = false;
};

// n opaque colours of hue i * 360 / n degrees, the given saturation and lightness 0.5;
// empty for n < 1.
QList<QColor> categoryPalette(int n, float saturation = 0.7f);

// Whole-number labels on `axis` from 0 up to at least `largest` (1 when below 1), with at
// most 10 intervals of a whole step.
void configureCountAxis(QValueAxis *axis, int largest);

// `text` as Qt Charts shows it: every character as written, markup included.
QString chartText(const QString &text);

// The labels with every repeat made distinct ("A", "A" gives "A", "A (2)"): a bar category
// axis keeps only the first of equal labels and the bars behind the others lose their place.
QStringList distinctAxisLabels(const QStringList &labels);

// The four category charts of the count map: vertical bars (categories along the bottom),
// horizontal bars, a pie and a donut with slices labelled "text (count)".
QChart *buildBarChart(const CategoryCounts &counts, const ChartSettings &settings);
QChart *buildHorizontalBarChart(const CategoryCounts &counts, const ChartSettings &settings);
QChart *buildPieChart(const CategoryCounts &counts, const ChartSettings &settings);
QChart *buildDonutChart(const CategoryCounts &counts, const ChartSettings &settings);

// The look of one bar chart of (label, value) entries.
struct BarChartLook
{
    bool horizontal = false;
    QString setName;
    QString categoryTitle;
    QString valueTitle;
    // Whole counts through configureCountAxis; otherwise "%g" over the series' own range.
    bool countAxis = false;
    // Vertical category labels, read bottom to top.
    bool turnedLabels = false;
    // Truncation off; otherwise the axis keeps its default (labels shortened to their room).
    bool fullLabels = false;
    bool flat = false;
    // Null margins keep Qt's defaults.
    QMargins margins;
    QString title;
};

// The look of one pie or donut.
struct PieChartLook
{
    float saturation = 0.7f;
    bool donut = false;
    bool flat = false;
    bool animated = false;
    QMargins margins;
};

// One bar per entry, in order, over distinct axis labels; at most kChartEntryLimit of them.
QChart *buildEntryBarChart(const QStringList &labels, const QList<double> &values,
                           const BarChartLook &look);
// One slice per entry, in order, its text shown outside the pie, no legend; at most
// kChartEntryLimit of them. A share cannot show a negative value: such entries are left out
// and the title says how many.
QChart *buildEntryPieChart(const QStringList &sliceLabels, const QList<double> &values,
                           const PieChartLook &look);

// Hands `chart` to `view` and deletes the chart it showed (setChart only lets go of it).
void replaceChart(QChartView *view, QChart *chart);

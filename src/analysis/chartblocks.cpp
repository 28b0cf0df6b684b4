/*
 * Builds Qt Charts bar and pie charts from parallel label and value lists, or from a category
 * count map, and escapes every text it hands to Qt Charts. The four category builders split the
 * QMap into lists in key order, derive a BarChartLook or PieChartLook from ChartSettings, and pass
 * both to buildEntryBarChart or buildEntryPieChart. Those two cap the entries at kChartEntryLimit,
 * make repeated bar labels distinct and colour slices from an evenly spread hue palette.
 * titleOmissions writes any cut or dropped entries into the title. Each builder returns a new
 * chart with no parent, and replaceChart swaps it into a view and deletes the one it replaces.
 */
#include "chartblocks.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QHash>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QSet>
#include <QValueAxis>

#include <algorithm>

namespace {

QString chartBlocksTr(const char *text)
{
    return QCoreApplication::translate("ChartBlocks", text);
}

// What the chart leaves out, in its title.
void titleOmissions(QChart *chart, const QString &title, int shown, int total, int negative = 0)
{
    // Callers pass raw texts; the parts are joined and escaped once at the end.
    QStringList parts;
    if (!title.isEmpty())
        parts.append(title);
    // shown is below total only when the entry limit cut the list: 1200 entries give "1000
    // premières entrées affichées sur 1200".
    if (shown < total)
        parts.append(chartBlocksTr("%1 premières entrées affichées sur %2").arg(shown).arg(total));
    // Singular and plural are separate translations, and zero negatives add nothing.
    if (negative == 1)
        parts.append(chartBlocksTr("1 valeur négative non représentée"));
    else if (negative > 1)
        parts.append(chartBlocksTr("%1 valeurs négatives non représentées").arg(negative));
    // With no title and nothing left out, setTitle is not called and the chart keeps its default
    // empty title.
    if (!parts.isEmpty())
        chart->setTitle(chartText(parts.join(QStringLiteral(" — "))));
}

QStringList chartTexts(const QStringList &texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString &t : texts)
        out.append(chartText(t));
    return out;
}

// The count map as parallel lists, in map order.
void splitCounts(const CategoryCounts &counts, QStringList *labels, QList<double> *values)
{
    labels->reserve(counts.size());
    values->reserve(counts.size());
    // QMap walks its keys in ascending order, so labels[i] is the i-th smallest text and values[i]
    // is its count.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        labels->append(it.key());
        values->append(it.value());
    }
}

// Both orientations share the set name, the value title and the whole-number count axis. Only
// vertical bars turn their labels, honour fullCategoryLabels and flatBars, and widen the bottom
// margin.
BarChartLook categoryBarLook(const ChartSettings &settings, bool horizontal)
{
    BarChartLook look;
    look.horizontal = horizontal;
    look.setName = settings.barSetName;
    look.valueTitle = settings.valueAxisTitle;
    look.countAxis = true;
    if (!horizontal) {
        look.turnedLabels = true;
        look.fullLabels = settings.fullCategoryLabels;
        look.flat = settings.flatBars;
        // Room for the turned labels.
        look.margins = QMargins(10, 10, 20, 80);
    }
    return look;
}

QChart *categoryPie(const CategoryCounts &counts, const ChartSettings &settings, bool donut)
{
    QStringList labels;
    QList<double> values;
    splitCounts(counts, &labels, &values);
    // Each slice text carries its count: "Personne" with 3 becomes "Personne (3)". The values came
    // from ints, so int() gives them back unchanged.
    for (int i = 0; i < labels.size(); ++i)
        labels[i] = QStringLiteral("%1 (%2)").arg(labels.at(i), QString::number(int(values.at(i))));
    PieChartLook look;
    look.donut = donut;
    // A pie leaves margins null, so it keeps Qt's defaults; a donut gets 40 px on every side.
    look.saturation = donut ? settings.donutSaturation : settings.pieSaturation;
    look.flat = donut ? settings.flatDonut : settings.flatPie;
    look.animated = settings.animatedSlices;
    if (donut)
        look.margins = QMargins(40, 40, 40, 40);
    return buildEntryPieChart(labels, values, look);
}

} // namespace

QList<QColor> categoryPalette(int n, float saturation)
{
    QList<QColor> colors;
    if (n < 1)
        return colors;
    colors.reserve(n);
    for (int i = 0; i < n; ++i) {
        // The hue is i/n of the full circle, so n = 4 gives 0, 0.25, 0.5 and 0.75 (0°, 90°, 180°,
        // 270°). The hue never reaches 1, so the first and last colours never meet at red.
        const double hue = (i * (360.0 / n)) / 360.0;
        QColor c;
        c.setHslF(float(hue), saturation, 0.5f, 1.0f);
        colors.append(c);
    }
    return colors;
}

void configureCountAxis(QValueAxis *axis, int largest)
{
    // Clamping to 1 gives an all-zero or empty chart the range 0..1 with two ticks.
    const int m = largest < 1 ? 1 : largest;
    axis->setLabelFormat(QStringLiteral("%d"));
    // Up to 10 there is one tick per whole number: largest 7 gives range 0..7 with 8 ticks.
    if (largest <= 10) {
        axis->setRange(0, m);
        axis->setTickCount(m + 1);
    } else {
        // step is ceil(m/10) and k is ceil(m/step), so there are never more than 10 intervals. For
        // 37: step 4, k 10, range 0..40 with 11 ticks. For 101: step 11, k 10, range 0..110.
        const int step = m / 10 + (m % 10 ? 1 : 0);
        const int k = m / step + (m % step ? 1 : 0);
        axis->setRange(0, double(step) * k);
        axis->setTickCount(k + 1);
    }
    // With fixed ticks Qt uses the tick count set above instead of choosing its own, so every
    // label falls on a multiple of the whole step.
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setMinorTickCount(0);
}

QString chartText(const QString &text)
{
    // <, >, & and quotes become entities, so "x<y" is shown as typed and not parsed as markup.
    return text.toHtmlEscaped();
}

QStringList distinctAxisLabels(const QStringList &labels)
{
    // Every label as written keeps its first place; a repeat takes the first free " (k)".
    QSet<QString> taken(labels.cbegin(), labels.cend());
    // taken starts with every label as written, so a generated suffix never takes a text that
    // appears later in the list. ["A", "A", "A (2)"] becomes ["A", "A (3)", "A (2)"].
    QSet<QString> placed;
    QHash<QString, int> nextSuffix;
    QStringList out;
    out.reserve(labels.size());
    for (const QString &written : labels) {
        // The axis also drops a null text.
        const QString label = written.isNull() ? QStringLiteral("") : written;
        if (!placed.contains(label)) {
            placed.insert(label);
            out.append(label);
            continue;
        }
        // The counter is kept per label, so the third "A" resumes after the last suffix tried and
        // does not rescan from 2.
        int &k = nextSuffix[label];
        if (k < 2)
            k = 2;
        QString candidate;
        do {
            candidate = QStringLiteral("%1 (%2)").arg(label, QString::number(k++));
        } while (taken.contains(candidate));
        // Recording the candidate stops a later repeat of another label from generating the same
        // text.
        taken.insert(candidate);
        out.append(candidate);
    }
    return out;
}

QChart *buildEntryBarChart(const QStringList &labels, const QList<double> &values,
                           const BarChartLook &look)
{
    // Lists of unequal length are cut to the shorter one. total feeds the title note and shown is
    // the number of bars drawn.
    const int total = int(std::min(labels.size(), values.size()));
    const int shown = std::min(total, kChartEntryLimit);

    // Both series types share QAbstractBarSeries, so the code below works on either.
    QAbstractBarSeries *series = look.horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                                 : static_cast<QAbstractBarSeries *>(new QBarSeries);
    auto *set = new QBarSet(chartText(look.setName));
    const QList<double> drawn = values.mid(0, shown);
    set->append(drawn);
    series->append(set);

    auto *chart = new QChart;
    chart->addSeries(series);

    // Labels are made distinct after the cut and before escaping, so each of the drawn bars keeps
    // its own category.
    const QStringList distinct = distinctAxisLabels(labels.mid(0, shown));
    auto *categories = new QBarCategoryAxis;
    if (look.turnedLabels)
        categories->setLabelsAngle(-90);
    if (look.fullLabels)
        categories->setTruncateLabels(false);
    if (!look.categoryTitle.isEmpty())
        categories->setTitleText(chartText(look.categoryTitle));
    categories->append(chartTexts(distinct));
    // Categories run down the left for horizontal bars and along the bottom for vertical ones; the
    // value axis takes the other edge.
    chart->addAxis(categories, look.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(categories);

    auto *valueAxis = new QValueAxis;
    valueAxis->setTitleText(chartText(look.valueTitle));
    chart->addAxis(valueAxis, look.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(valueAxis);
    if (look.countAxis) {
        // Only drawn values count, and the floor of 1 matches configureCountAxis for empty or zero
        // data.
        double largest = 1;
        for (double v : drawn)
            largest = std::max(largest, v);
        configureCountAxis(valueAxis, int(largest));
    } else {
        // The range is the series' own.
        valueAxis->setLabelFormat(QStringLiteral("%g"));
    }

    if (!look.margins.isNull())
        chart->setMargins(look.margins);
    if (look.flat)
        chart->setBackgroundRoundness(0);
    // The single bar set makes a legend redundant, so the title is the only text besides the axes.
    chart->legend()->hide();
    titleOmissions(chart, look.title, shown, total);
    return chart;
}

QChart *buildEntryPieChart(const QStringList &sliceLabels, const QList<double> &values,
                           const PieChartLook &look)
{
    const int count = int(std::min(sliceLabels.size(), values.size()));
    QStringList labels;
    QList<double> kept;
    int negative = 0;
    // Negatives are dropped before the limit applies, so total counts kept entries only. Values
    // [5, -2, 3] draw two slices and the title says "1 valeur négative non représentée". Zero
    // values are kept.
    for (int i = 0; i < count; ++i) {
        // Qt would draw -3 as a share of 3.
        if (values.at(i) < 0) {
            ++negative;
        } else {
            labels.append(sliceLabels.at(i));
            kept.append(values.at(i));
        }
    }
    const int total = int(kept.size());
    const int shown = std::min(total, kChartEntryLimit);

    auto *series = new QPieSeries;
    if (look.donut) {
        // The hole takes 0.4 of the pie, and the pie is drawn at 0.8 of the plot.
        series->setHoleSize(0.4);
        series->setPieSize(0.8);
    }
    // The palette is sized to the slices actually drawn, so their hues spread over the whole
    // circle.
    const QList<QColor> palette = categoryPalette(shown, look.saturation);
    QList<QPieSlice *> slices;
    slices.reserve(shown);
    for (int i = 0; i < shown; ++i) {
        auto *slice = new QPieSlice(chartText(labels.at(i)), kept.at(i));
        slice->setBrush(palette.at(i));
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slices.append(slice);
    }
    series->append(slices);

    auto *chart = new QChart;
    chart->addSeries(series);
    chart->legend()->hide();
    if (look.animated)
        chart->setAnimationOptions(QChart::SeriesAnimations);
    if (look.flat)
        chart->setBackgroundRoundness(0);
    if (!look.margins.isNull())
        chart->setMargins(look.margins);
    // A pie has no title of its own; only the omission notes can give it one.
    titleOmissions(chart, QString(), shown, total, negative);
    return chart;
}

QChart *buildBarChart(const CategoryCounts &counts, const ChartSettings &settings)
{
    QStringList labels;
    QList<double> values;
    splitCounts(counts, &labels, &values);
    return buildEntryBarChart(labels, values, categoryBarLook(settings, false));
}

QChart *buildHorizontalBarChart(const CategoryCounts &counts, const ChartSettings &settings)
{
    QStringList labels;
    QList<double> values;
    splitCounts(counts, &labels, &values);
    return buildEntryBarChart(labels, values, categoryBarLook(settings, true));
}

QChart *buildPieChart(const CategoryCounts &counts, const ChartSettings &settings)
{
    return categoryPie(counts, settings, false);
}

QChart *buildDonutChart(const CategoryCounts &counts, const ChartSettings &settings)
{
    return categoryPie(counts, settings, true);
}

void replaceChart(QChartView *view, QChart *chart)
{
    // The previous chart is deleted only after the view holds the new one. The comparison keeps a
    // chart that is set again from being deleted, and deleting a null previous chart does nothing.
    QChart *previous = view->chart();
    view->setChart(chart);
    if (previous != chart)
        delete previous;
}

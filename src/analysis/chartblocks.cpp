#include "chartblocks.h"

#include "analysis/charttips.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QSet>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

QString chartBlocksTr(const char *text)
{
    return QCoreApplication::translate("ChartBlocks", text);
}

// What the chart leaves out, in its title.
void titleOmissions(QChart *chart, const QString &title, int shown, int total, int notPositive = 0)
{
    QStringList parts;
    if (!title.isEmpty())
        parts.append(title);
    if (shown < total)
        parts.append(chartBlocksTr("%1 premières entrées affichées sur %2").arg(shown).arg(total));
    if (notPositive == 1)
        parts.append(chartBlocksTr("1 valeur négative ou nulle non représentée"));
    else if (notPositive > 1)
        parts.append(chartBlocksTr("%1 valeurs négatives ou nulles non représentées").arg(notPositive));
    if (!parts.isEmpty())
        chart->setTitle(chartText(parts.join(QStringLiteral(" — "))));
}

// Ticks at whole multiples `first` to `last` of a round step.
struct RoundTicks
{
    double step = 1;
    double first = 0;
    double last = 1;
    // As many as the step has: 0.25 shows "0.25", 2000000000 shows itself.
    int decimals = 0;
};

RoundTicks roundTicks(double lowest, double largest, int maxIntervals)
{
    // Bars grow from 0, so 0 is always on the axis.
    double lo = std::min(0.0, lowest);
    double hi = std::max(0.0, largest);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        lo = hi = 0;
    if (hi - lo <= 0)
        hi = lo + 1;
    // The smallest step of 1, 2 or 5 times a power of ten that spans the values in at most
    // `maxIntervals` intervals.
    const double rough = (hi - lo) / std::max(1, maxIntervals);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    RoundTicks ticks;
    ticks.step = 10 * power;
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough * (1 - 1e-9)) {
            ticks.step = factor * power;
            break;
        }
    }
    ticks.first = std::floor(lo / ticks.step + 1e-9);
    ticks.last = std::ceil(hi / ticks.step - 1e-9);
    ticks.decimals = std::max(0, int(-std::floor(std::log10(ticks.step) + 1e-9)));
    return ticks;
}

// Along the bottom the value labels stand side by side: as many intervals as their widest
// label leaves room for in the plot's width (10 at most), again whenever the plot is resized.
void fitValueLabelsAcross(QChart *chart, QValueAxis *axis, double lowest, double largest)
{
    QObject::connect(chart, &QChart::plotAreaChanged, axis, [axis, lowest, largest](const QRectF &plot) {
        const QFontMetricsF metrics(axis->labelsFont());
        int intervals = 10;
        for (; intervals > 1; --intervals) {
            const RoundTicks t = roundTicks(lowest, largest, intervals);
            const double widest =
                std::max(metrics.horizontalAdvance(QString::number(t.first * t.step, 'f', t.decimals)),
                         metrics.horizontalAdvance(QString::number(t.last * t.step, 'f', t.decimals)));
            if ((t.last - t.first) * (widest + metrics.averageCharWidth() * 2) <= plot.width())
                break;
        }
        const RoundTicks wanted = roundTicks(lowest, largest, intervals);
        // Only a change relays the chart out, so this settles at once.
        if (int(wanted.last - wanted.first) + 1 != axis->tickCount())
            configureValueAxis(axis, lowest, largest, intervals);
    });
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
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        labels->append(it.key());
        values->append(it.value());
    }
}

BarChartLook categoryBarLook(const ChartSettings &settings, bool horizontal)
{
    BarChartLook look;
    look.horizontal = horizontal;
    look.setName = settings.barSetName;
    look.valueTitle = settings.valueAxisTitle;
    look.countAxis = true;
    if (!horizontal) {
        look.turnedLabels = true;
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
    for (int i = 0; i < labels.size(); ++i)
        labels[i] = QStringLiteral("%1 (%2)").arg(labels.at(i)).arg(int(values.at(i)));
    PieChartLook look;
    look.donut = donut;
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
        const double hue = (i * (360.0 / n)) / 360.0;
        QColor c;
        c.setHslF(float(hue), saturation, 0.5f, 1.0f);
        colors.append(c);
    }
    return colors;
}

void configureCountAxis(QValueAxis *axis, int largest)
{
    const int m = largest < 1 ? 1 : largest;
    axis->setLabelFormat(QStringLiteral("%d"));
    if (largest <= 10) {
        axis->setRange(0, m);
        axis->setTickCount(m + 1);
    } else {
        const int step = m / 10 + (m % 10 ? 1 : 0);
        const int k = m / step + (m % step ? 1 : 0);
        axis->setRange(0, double(step) * k);
        axis->setTickCount(k + 1);
    }
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setMinorTickCount(0);
}

void configureValueAxis(QValueAxis *axis, double lowest, double largest, int maxIntervals)
{
    const RoundTicks ticks = roundTicks(lowest, largest, maxIntervals);
    axis->setRange(ticks.first * ticks.step, ticks.last * ticks.step);
    axis->setTickCount(int(ticks.last - ticks.first) + 1);
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setMinorTickCount(0);
    axis->setLabelFormat(QStringLiteral("%.%1f").arg(ticks.decimals));
}

QString chartText(const QString &text)
{
    return text.toHtmlEscaped();
}

QStringList distinctAxisLabels(const QStringList &labels)
{
    // Every label as written keeps its first place; a repeat takes the first free " (k)".
    QSet<QString> taken(labels.cbegin(), labels.cend());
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
        int &k = nextSuffix[label];
        if (k < 2)
            k = 2;
        QString candidate;
        do {
            candidate = QStringLiteral("%1 (%2)").arg(label).arg(k++);
        } while (taken.contains(candidate));
        taken.insert(candidate);
        out.append(candidate);
    }
    return out;
}

QChart *buildEntryBarChart(const QStringList &labels, const QList<double> &values,
                           const BarChartLook &look)
{
    const int total = int(std::min(labels.size(), values.size()));
    const int shown = std::min(total, kChartEntryLimit);

    QAbstractBarSeries *series = look.horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                                 : static_cast<QAbstractBarSeries *>(new QBarSeries);
    auto *set = new QBarSet(chartText(look.setName));
    const QList<double> drawn = values.mid(0, shown);
    set->append(drawn);
    series->append(set);

    auto *chart = new QChart;
    chart->addSeries(series);

    // Qt Charts shortens the labels to the room the axis has, so a long label no longer runs
    // off the chart or under the axis title; the tips give it whole.
    const QStringList distinct = distinctAxisLabels(labels.mid(0, shown));
    auto *categories = new QBarCategoryAxis;
    if (look.turnedLabels)
        categories->setLabelsAngle(-90);
    categories->setTruncateLabels(true);
    if (!look.categoryTitle.isEmpty())
        categories->setTitleText(chartText(look.categoryTitle));
    categories->append(chartTexts(distinct));
    chart->addAxis(categories, look.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(categories);
    setChartTips(chart, distinct, look.horizontal);

    auto *valueAxis = new QValueAxis;
    valueAxis->setTitleText(chartText(look.valueTitle));
    chart->addAxis(valueAxis, look.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(valueAxis);
    if (look.countAxis) {
        double largest = 1;
        for (double v : drawn)
            largest = std::max(largest, v);
        configureCountAxis(valueAxis, int(largest));
    } else {
        double lowest = 0;
        double largest = 0;
        for (double v : drawn) {
            lowest = std::min(lowest, v);
            largest = std::max(largest, v);
        }
        configureValueAxis(valueAxis, lowest, largest);
        if (look.horizontal)
            fitValueLabelsAcross(chart, valueAxis, lowest, largest);
    }

    if (!look.margins.isNull())
        chart->setMargins(look.margins);
    if (look.flat)
        chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    titleOmissions(chart, look.title, shown, total);
    return chart;
}

QChart *buildEntryPieChart(const QStringList &sliceLabels, const QList<double> &values,
                           const PieChartLook &look)
{
    const int count = int(std::min(sliceLabels.size(), values.size()));
    QStringList labels;
    QList<double> positive;
    int notPositive = 0;
    for (int i = 0; i < count; ++i) {
        if (values.at(i) > 0) {
            labels.append(sliceLabels.at(i));
            positive.append(values.at(i));
        } else {
            ++notPositive;
        }
    }
    const int total = int(positive.size());
    const int shown = std::min(total, kChartEntryLimit);

    auto *series = new QPieSeries;
    if (look.donut) {
        series->setHoleSize(0.4);
        series->setPieSize(0.8);
    }
    const QList<QColor> palette = categoryPalette(shown, look.saturation);
    QList<QPieSlice *> slices;
    slices.reserve(shown);
    for (int i = 0; i < shown; ++i) {
        auto *slice = new QPieSlice(chartText(labels.at(i)), positive.at(i));
        slice->setBrush(palette.at(i));
        // Labels around the pie are cut at the chart's edges: the legend names the slices.
        slice->setLabelVisible(false);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slices.append(slice);
    }
    series->append(slices);
    const QStringList tips = labels.mid(0, shown);
    // The view's tips (ChartTips) show the slice under the pointer.
    QObject::connect(series, &QPieSeries::hovered, series, [tips, series](QPieSlice *slice, bool entered) {
        const int index = int(series->slices().indexOf(slice));
        if (series->chart())
            setHoveredTip(series->chart(), entered && index >= 0 && index < tips.size() ? tips.at(index) : QString());
    });

    auto *chart = new QChart;
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setShowToolTips(true);
    chart->legend()->show();
    if (look.animated)
        chart->setAnimationOptions(QChart::SeriesAnimations);
    if (look.flat)
        chart->setBackgroundRoundness(0);
    if (!look.margins.isNull())
        chart->setMargins(look.margins);
    titleOmissions(chart, QString(), shown, total, notPositive);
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
    QChart *previous = view->chart();
    view->setChart(chart);
    if (previous != chart)
        delete previous;
}

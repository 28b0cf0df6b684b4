#include "histogramclasses.h"

#include <algorithm>
#include <cmath>
#include <limits>

HistogramClasses histogramClasses(const QList<double> &values, int classes)
{
    HistogramClasses h;
    if (values.isEmpty())
        return h;
    const int b = classes > 0 ? classes : 1;
    double lo = values.first();
    double hi = lo;
    for (double v : values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Equal within qFuzzyCompare's tolerance (two zeros included).
    if (std::abs(hi - lo) * 1e12 <= std::min(std::abs(lo), std::abs(hi)))
        hi = lo + 1;
    double span = hi - lo;
    double width = 0;
    if (!std::isfinite(span)) {
        // From near -max to near +max: the span itself does not fit in a double.
        width = hi / b - lo / b;
    } else {
        // Beyond 2^53, lo + 1 == lo: a span relative to the values keeps the classes apart.
        if (span <= 0)
            span = std::abs(lo) * 1e-12;
        width = std::max(span / b, std::numeric_limits<double>::denorm_min());
    }
    h.min = lo;
    h.width = width;
    h.counts = QList<int>(b, 0);
    // a + b where the sum is finite but a step on the way to it may not be.
    auto add = [](double a, double b) {
        const double sum = a + b;
        return std::isfinite(sum) ? sum : 2 * (a / 2 + b / 2);
    };
    for (double v : values) {
        double t = (v - lo) / width;
        if (!std::isfinite(t))
            t = (v / 2 - lo / 2) / (width / 2);
        // Clamped as a double: an index beyond int's range has no defined conversion.
        const int i = !(t > 0) ? 0 : t >= b ? b - 1 : int(t);
        ++h.counts[i];
    }
    h.labels.reserve(b);
    for (int i = 0; i < b; ++i) {
        const double step = i * width;
        const double low = std::isfinite(step) ? add(lo, step) : 2 * (lo / 2 + i * (width / 2));
        h.labels.append(QStringLiteral("[%1; %2)").arg(QString::number(low, 'f', 2),
                                                     QString::number(add(low, width), 'f', 2)));
    }
    return h;
}

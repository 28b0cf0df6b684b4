#pragma once

#include <QList>
#include <QStringList>

// The classes of a histogram of finite values.
struct HistogramClasses
{
    // Lower bound of the first class and width of each; the width is finite and above 0.
    double min = 0;
    double width = 0;
    // One count and one label "[low; high)" (2 decimals) per class.
    QList<int> counts;
    QStringList labels;
};

// `classes` classes (1 when below 1) of equal width from the smallest to the largest value;
// the largest value counts in the last class. Equal values span 1 from their value (a span
// that stays visible when 1 is lost in their magnitude). No class for no value.
HistogramClasses histogramClasses(const QList<double> &values, int classes);

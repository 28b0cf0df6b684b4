#pragma once

// Reading back what a Qt Charts chart draws: bars with their axis labels, the value axis,
// pie slices, the texts on screen; and the chart shown by a chart dialog. Qt Charts reads
// every text it is given as rich text: the helpers give the text as it shows.

#include "common/dialoganswers.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QTextDocumentFragment>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

// What a chart shows for a text it was handed.
inline QString shownText(const QString &chartText)
{
    return QTextDocumentFragment::fromHtml(chartText).toPlainText();
}

// The chart a dialog shows in its view named "chartView".
inline QChart *shownChart(QObject *dialog)
{
    return namedChild<QChartView>(dialog, "chartView")->chart();
}

inline QAbstractBarSeries *barSeries(QChart *chart)
{
    const QList<QAbstractSeries *> series = chart->series();
    return series.size() == 1 ? qobject_cast<QAbstractBarSeries *>(series.first()) : nullptr;
}

inline QPieSeries *pieSeries(QChart *chart)
{
    const QList<QAbstractSeries *> series = chart->series();
    return series.size() == 1 ? qobject_cast<QPieSeries *>(series.first()) : nullptr;
}

// The values of the single bar set, in order (empty without bars).
inline QList<double> barValues(QChart *chart)
{
    QList<double> values;
    QAbstractBarSeries *series = barSeries(chart);
    if (!series || series->barSets().isEmpty())
        return values;
    QBarSet *set = series->barSets().first();
    for (int i = 0; i < set->count(); ++i)
        values.append(set->at(i));
    return values;
}

inline QBarCategoryAxis *categoryAxis(QChart *chart)
{
    for (QAbstractAxis *axis : chart->axes()) {
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            return categories;
    }
    return nullptr;
}

inline QValueAxis *valueAxis(QChart *chart)
{
    for (QAbstractAxis *axis : chart->axes()) {
        if (auto *values = qobject_cast<QValueAxis *>(axis))
            return values;
    }
    return nullptr;
}

// "label=value" per bar, the label read from the category axis at the bar's place.
inline QStringList bars(QChart *chart)
{
    QStringList out;
    const QList<double> values = barValues(chart);
    QBarCategoryAxis *axis = categoryAxis(chart);
    const QStringList labels = axis ? axis->categories() : QStringList();
    for (int i = 0; i < values.size(); ++i)
        out.append(QStringLiteral("%1=%2").arg(shownText(labels.value(i, QStringLiteral("?")))).arg(values.at(i)));
    return out;
}

// Slice labels in order.
inline QStringList sliceLabels(QChart *chart)
{
    QStringList out;
    if (QPieSeries *pie = pieSeries(chart)) {
        for (QPieSlice *slice : pie->slices())
            out.append(shownText(slice->label()));
    }
    return out;
}

// Every text drawn in the view's scene (axis labels and titles, legend, chart title), as shown.
inline QStringList drawnTexts(QChartView *view)
{
    QStringList out;
    for (QGraphicsItem *item : view->scene()->items()) {
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
            out.append(text->toPlainText());
    }
    return out;
}

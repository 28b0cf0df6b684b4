#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QChart;
class QChartView;

// Tips over a chart view: the whole text of the bar category under the pointer, over its bar
// or over its axis label (which the axis shortens to the room it has). The bar builders record
// the texts on the chart they make (setChartTips), so the tips follow whatever chart the view
// shows.
class ChartTips : public QObject
{
    Q_OBJECT

public:
    // Once per view; the tips live as long as the view.
    static void install(QChartView *view);

    // The category text under `pos` (viewport coordinates), or the hovered part's text; empty
    // when there is none.
    static QString categoryAt(QChartView *view, const QPoint &pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ChartTips(QChartView *view);

    QChartView *view_;
};

// Records the raw category texts of `chart`, in axis order (the first one at the left of
// vertical bars, at the bottom of horizontal ones).
void setChartTips(QChart *chart, const QStringList &categories, bool horizontal);

// The raw text of the chart part under the pointer that is no category (a pie slice, told by
// its hover signal); empty when the pointer left it.
void setHoveredTip(QChart *chart, const QString &text);

// A raw text as a tip shows it: markup written as text, not applied.
QString chartTipText(const QString &text);

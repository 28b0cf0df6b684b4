#include "charttips.h"

#include <QChart>
#include <QChartView>
#include <QHelpEvent>
#include <QToolTip>
#include <QVariant>

namespace {

const char kTipCategories[] = "kalvioTipCategories";
const char kTipHorizontal[] = "kalvioTipHorizontal";
const char kTipHovered[] = "kalvioTipHovered";

} // namespace

ChartTips::ChartTips(QChartView *view)
    : QObject(view), view_(view)
{
}

void ChartTips::install(QChartView *view)
{
    view->viewport()->installEventFilter(new ChartTips(view));
}

QString ChartTips::categoryAt(QChartView *view, const QPoint &pos)
{
    QChart *chart = view->chart();
    if (!chart)
        return QString();
    const QString hovered = chart->property(kTipHovered).toString();
    if (!hovered.isEmpty())
        return hovered;
    const QStringList categories = chart->property(kTipCategories).toStringList();
    if (categories.isEmpty())
        return QString();
    const bool horizontal = chart->property(kTipHorizontal).toBool();
    const QPointF at = chart->mapFromScene(view->mapToScene(pos));
    const QRectF plot = chart->plotArea();
    const auto n = categories.size();
    qsizetype index = -1;
    if (horizontal) {
        // Labels on the left, bars to the right: anything level with a category and not past
        // the plot's right edge.
        if (at.x() <= plot.right() && at.y() >= plot.top() && at.y() < plot.bottom())
            index = qsizetype((plot.bottom() - at.y()) / (plot.height() / double(n)));
    } else {
        // Bars above, labels below the plot.
        if (at.x() >= plot.left() && at.x() < plot.right() && at.y() >= plot.top())
            index = qsizetype((at.x() - plot.left()) / (plot.width() / double(n)));
    }
    return index >= 0 && index < n ? categories.at(index) : QString();
}

bool ChartTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = categoryAt(view_, help->pos());
        // Elsewhere the view shows its items' own tips (the legend's, a slice's).
        if (text.isEmpty())
            return false;
        QToolTip::showText(help->globalPos(), chartTipText(text), view_->viewport());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void setChartTips(QChart *chart, const QStringList &categories, bool horizontal)
{
    chart->setProperty(kTipCategories, categories);
    chart->setProperty(kTipHorizontal, horizontal);
}

void setHoveredTip(QChart *chart, const QString &text)
{
    chart->setProperty(kTipHovered, text);
}

QString chartTipText(const QString &text)
{
    // A tip takes text that looks like markup as rich text: written as a paragraph with every
    // character escaped and its runs of blanks kept, it shows as typed.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QStringLiteral("  "), QStringLiteral(" &nbsp;"));
    return QStringLiteral("<p>%1</p>").arg(escaped);
}

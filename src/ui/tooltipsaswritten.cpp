#include "tooltipsaswritten.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

namespace {

// Shows a view's or a menu's tips in place of Qt; a child of what it watches.
class TipsAsWritten : public QObject
{
public:
    explicit TipsAsWritten(QObject *parent) : QObject(parent) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
            return showItemTip(view, help);
        if (auto *menu = qobject_cast<QMenu *>(watched))
            return showActionTip(menu, help);
        return false;
    }

private:
    // As an item delegate shows the tip of the item under the mouse.
    static bool showItemTip(QAbstractItemView *view, QHelpEvent *help)
    {
        const QModelIndex index = view->indexAt(help->pos());
        const QString tip = index.data(Qt::ToolTipRole).toString();
        const QRect cell = view->visualRect(index);
        QToolTip::showText(help->globalPos(), toolTipAsWritten(tip), view,
                           QRect(view->viewport()->mapTo(view, cell.topLeft()), cell.size()));
        help->setAccepted(!tip.isEmpty());
        return true;
    }

    // As a menu that shows tips: the tip of the entry under the mouse, if it has one.
    static bool showActionTip(QMenu *menu, QHelpEvent *help)
    {
        if (!menu->toolTipsVisible())
            return false;
        const QAction *action = menu->actionAt(help->pos());
        if (!action)
            return false;
        // toolTip() gives the action's text, as iconText() does, when no tip was set.
        const QString tip = action->toolTip() == action->iconText() ? QString() : action->toolTip();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTipAsWritten(tip), menu);
        return true;
    }
};

} // namespace

QString toolTipAsWritten(const QString &text)
{
    if (text.isEmpty())
        return QString();
    // One paragraph per line, as a plain tip lays it out: Qt would wrap a rich tip's lines to
    // its own width (a node's id would break at its hyphens). A line longer than Qt's wrapping
    // width for plain labels wraps; an empty line is Qt's own empty paragraph.
    constexpr qsizetype kWrappedLine = 80;
    QString html;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty()) {
            html += QLatin1String("<p style=\"-qt-paragraph-type:empty; margin:0\"><br /></p>");
            continue;
        }
        const QString wrap = line.size() > kWrappedLine ? QStringLiteral("pre-wrap") : QStringLiteral("pre");
        html += QStringLiteral("<p style=\"margin:0; white-space:%1\">%2</p>").arg(wrap, line.toHtmlEscaped());
    }
    return html;
}

void showToolTipsAsWritten(QAbstractItemView *view)
{
    view->viewport()->installEventFilter(new TipsAsWritten(view));
}

void showToolTipsAsWritten(QMenu *menu)
{
    menu->installEventFilter(new TipsAsWritten(menu));
}

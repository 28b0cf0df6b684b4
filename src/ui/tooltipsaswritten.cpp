#include "tooltipsaswritten.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QScreen>
#include <QToolTip>

namespace {

// The property of an action that holds the tip given by setToolTipAsWritten.
constexpr char kTipAsWritten[] = "kalvioToolTipAsWritten";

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
        QString tip;
        if (const QVariant given = action->property(kTipAsWritten); given.isValid())
            tip = given.toString();
        else if (action->toolTip() != action->iconText()) // else it gives the text: no tip set
            tip = action->toolTip();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTipAsWritten(tip), menu);
        return true;
    }
};

// The most lines a tip can show: what the tallest screen holds, and one cut by its edge.
qsizetype tipLinesAtMost()
{
    int height = 0;
    for (const QScreen *screen : QGuiApplication::screens())
        height = qMax(height, screen->geometry().height());
    const QFontMetrics metrics(QToolTip::font());
    return height / qMax(1, qMin(metrics.height(), metrics.lineSpacing())) + 2;
}

} // namespace

QString toolTipAsWritten(const QString &text)
{
    if (text.isEmpty())
        return QString();
    // One paragraph per line, as a plain tip lays it out: Qt would wrap a rich tip's lines to
    // its own width (a node's id would break at its hyphens). A line longer than Qt's wrapping
    // width for plain labels wraps; an empty line is Qt's own empty paragraph.
    // A tip taller than the screen is moved to its top and shows its first lines only: the
    // lines below are left out, as Qt would lay them out (each a paragraph) for nothing.
    constexpr qsizetype kWrappedLine = 80;
    const qsizetype shownLines = tipLinesAtMost();
    QString html;
    qsizetype start = 0;
    for (qsizetype lines = 0; lines < shownLines && start <= text.size(); ++lines) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QString line = text.mid(start, end - start);
        start = end + 1;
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

void setToolTipAsWritten(QAction *action, const QString &tip)
{
    action->setToolTip(tip);
    action->setProperty(kTipAsWritten, tip);
}

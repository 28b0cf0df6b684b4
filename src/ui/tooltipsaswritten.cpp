#include "tooltipsaswritten.h"

#include "model/wholecharacters.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QScreen>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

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
        QToolTip::showText(help->globalPos(), toolTipAsWritten(tip, help->globalPos()), view,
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
            QToolTip::showText(help->globalPos(), toolTipAsWritten(tip, help->globalPos()), menu);
        return true;
    }
};

// What a tip can show. Qt moves a tip taller than its screen up until its bottom is on it: its
// first rows (a node's id and label) would be off the screen. A tip shows as many rows as the
// screen holds whole, a row left for its frame and margins. Qt wraps a long rich tip at 80
// times the width of "x" in the tip's font (QTextDocument::adjustSize), less the document's
// margins; a word longer than that makes the tip wider and its rows fewer.
struct TipRoom
{
    qsizetype rows = 0;
    qreal wrapWidth = 0;
    // The widest row that stays on the screen: a word wider than that (a long URL, a dump with
    // no blank) is cut there.
    qreal rowWidth = 0;
    QFont font;
    QFontMetricsF metrics;
};

TipRoom tipRoom(const QPoint &at)
{
    const QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int height = screen ? screen->geometry().height() : 0;
    const int width = screen ? screen->geometry().width() : 0;
    const QFont font = QToolTip::font();
    TipRoom room{0, 0, 0, font, QFontMetricsF(font)};
    const qreal row = std::ceil(qMax(qreal(1), qMax(room.metrics.height(), room.metrics.lineSpacing())));
    room.rows = qMax(qsizetype(1), qsizetype(height / row) - 1);
    constexpr int kDocumentMargins = 2 * 4;
    room.wrapWidth = qMax(1, QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) * 80 - kDocumentMargins);
    // Two rows' height of the width left for the frame and margins, as a row is of the height.
    room.rowWidth = qMax(room.wrapWidth, width - 2 * row);
    return room;
}

// The length of the start of `line` whose advance in the tip's font passes `room` pixels (the
// whole line when it does not), measured by pieces; a character counts a pixel at least, so that
// a run of characters that take no room (marks, joiners) ends too.
qsizetype startPassing(QStringView line, qreal room, const QFontMetricsF &metrics)
{
    constexpr qsizetype kPiece = 256;
    qsizetype length = 0;
    qreal width = 0;
    while (length < line.size() && width <= room && length <= room) {
        qsizetype end = qMin(length + kPiece, line.size());
        if (splitsSurrogatePair(line, end))
            ++end;
        width += metrics.horizontalAdvance(line.mid(length, end - length).toString());
        length = end;
    }
    return length;
}

// How `line` wraps in the tip, as far as `most` rows: how many it takes (`most` + 1 when it
// takes more) and the length of its start that the first `most` - 1 rows hold; or, when a row
// would be wider than the screen (a word that cannot wrap), the length of its start that stays
// on the screen, "…" after it.
struct Wrapped
{
    qsizetype rows = 0;
    qsizetype allButLastRow = 0;
    qsizetype tooWideAt = -1;
};

Wrapped wrapped(const QString &line, const TipRoom &room, qsizetype most)
{
    QTextLayout layout(line, room.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    Wrapped result;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(room.wrapWidth);
        if (row.naturalTextWidth() > room.rowWidth) {
            const qreal ellipsis = room.metrics.horizontalAdvance(QChar(0x2026));
            result.tooWideAt = row.xToCursor(room.rowWidth - ellipsis, QTextLine::CursorBetweenCharacters);
            break;
        }
        if (++result.rows > most)
            break;
        if (result.rows < most)
            result.allButLastRow = row.textStart() + row.textLength();
    }
    layout.endLayout();
    return result;
}

} // namespace

QString toolTipAsWritten(const QString &text, const QPoint &at)
{
    if (text.isEmpty())
        return QString();
    // One paragraph per line, as a plain tip lays it out: Qt would wrap a rich tip's lines to
    // its own width (a node's id would break at its hyphens). A line longer than Qt's wrapping
    // width for plain labels wraps; an empty line is Qt's own empty paragraph.
    // Only what the screen shows is made (TipRoom): the first lines, as many rows as it holds,
    // a long line taking the rows it wraps to; a line longer than the rows left holds is cut,
    // with "…" on its last row. Qt would lay the rest out for nothing (a description of one line
    // of millions of characters took seconds and gigabytes) and show the tip's end.
    constexpr qsizetype kWrappedLine = 80;
    const TipRoom room = tipRoom(at);
    qsizetype rowsLeft = room.rows;
    QString html;
    for (qsizetype start = 0; rowsLeft > 0 && start <= text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QStringView line = QStringView(text).mid(start, end - start);
        start = end + 1;
        if (line.isEmpty()) {
            html += QLatin1String("<p style=\"-qt-paragraph-type:empty; margin:0\"><br /></p>");
            --rowsLeft;
            continue;
        }
        QString shown;
        if (line.size() <= kWrappedLine) {
            shown = line.toString();
            --rowsLeft;
        } else {
            // Rows of the wrapping width hold no more than their width of it: only that start is
            // laid out (one row more, a word that would go to the next row being cut).
            const qsizetype measured = startPassing(line, qreal(rowsLeft + 1) * room.wrapWidth, room.metrics);
            shown = line.left(measured).toString();
            const Wrapped rows = wrapped(shown, room, rowsLeft);
            if (rows.tooWideAt >= 0) {
                shown.truncate(rows.tooWideAt);
                shown += QChar(0x2026);
                rowsLeft = 0;
            } else if (measured < line.size() || rows.rows > rowsLeft) {
                if (rows.rows >= rowsLeft)
                    shown.truncate(rows.allButLastRow);
                shown += QChar(0x2026);
                rowsLeft = 0;
            } else {
                rowsLeft -= rows.rows;
            }
        }
        const QString wrap = shown.size() > kWrappedLine ? QStringLiteral("pre-wrap") : QStringLiteral("pre");
        html += QStringLiteral("<p style=\"margin:0; white-space:%1\">%2</p>").arg(wrap, shown.toHtmlEscaped());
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

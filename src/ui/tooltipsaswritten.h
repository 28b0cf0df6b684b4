#pragma once

#include <QPoint>
#include <QString>

class QAbstractItemView;
class QAction;
class QMenu;

// Tips that hold outside words (a description, an id, a file path) shown as written. Qt reads a
// tip that looks like HTML (a tag or "&lt;" before its first line break) as HTML, which loses
// words, opens the files an <img> names and makes links, and has no switch for plain tips. The
// tips keep their values (toolTip() is unchanged); only what is shown is made from them.

// HTML that shows `text` as written and laid out as Qt lays out a plain tip: line breaks and
// blanks kept, a line wrapped only when it is long; empty for an empty text. Only what the
// screen at `at` (where the tip shows) can show is made: the first lines, as many rows as the
// screen holds, a long line taking the rows it wraps to, and a line longer than the rows left
// cut, with "…" (U+2026). The tip is no taller than the screen: its first rows show.
QString toolTipAsWritten(const QString &text, const QPoint &at);

// The tips of `view`'s items (Qt::ToolTipRole) are shown as written.
void showToolTipsAsWritten(QAbstractItemView *view);

// The tips of `menu`'s actions are shown as written, when the menu shows tips. An action given
// its tip by setToolTipAsWritten shows it whenever it is not empty, even when it is the action's
// own text; any other action with no tip of its own, or whose tip is only its text, shows none,
// as Qt's menus do.
void showToolTipsAsWritten(QMenu *menu);

// Makes `tip` the tip of `action` (its toolTip() too), kept apart from its text: toolTip() gives
// the text when no tip was set, and a tip equal to the text could not be told from none.
void setToolTipAsWritten(QAction *action, const QString &tip);

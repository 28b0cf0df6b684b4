#pragma once

#include <QString>

class QAbstractItemView;
class QMenu;

// Tips that hold outside words (a description, an id, a file path) shown as written. Qt reads a
// tip that looks like HTML (a tag or "&lt;" before its first line break) as HTML, which loses
// words, opens the files an <img> names and makes links, and has no switch for plain tips. The
// tips keep their values (toolTip() is unchanged); only what is shown is made from them.

// HTML that shows `text` as written and laid out as Qt lays out a plain tip: line breaks and
// blanks kept, a line wrapped only when it is long; empty for an empty text.
QString toolTipAsWritten(const QString &text);

// The tips of `view`'s items (Qt::ToolTipRole) are shown as written.
void showToolTipsAsWritten(QAbstractItemView *view);

// The tips of `menu`'s actions are shown as written, when the menu shows tips. An action with
// no tip of its own, or whose tip is only its text, shows none, as Qt's menus do.
void showToolTipsAsWritten(QMenu *menu);

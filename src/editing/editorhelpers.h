#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QComboBox;
class QDateTimeEdit;
class QWidget;

// Small pieces shared by the node and relation editors.

// The type stored for a node or relation whose type was left empty.
QString defaultTypeWord();

// Trimmed, non-empty, distinct (exact) texts, sorted case-insensitively.
QStringList distinctSortedTexts(const QStringList &texts);

// The types to offer in a type box: the distinct types in use, with "défaut" first and once.
QStringList typeSuggestions(const QStringList &typesInUse);

// Refills an editable type box with `items` and shows `text`, without emitting signals.
void fillTypeCombo(QComboBox *combo, const QStringList &items, const QString &text);

// Paints a colour swatch (window role, every colour group, background filled).
void paintSwatch(QWidget *swatch, const QColor &color);

// A date-time edit of a validity bound: seconds shown, calendar pop-up, accelerated.
QDateTimeEdit *newValidityEdit(QWidget *parent);

#pragma once

#include "model/edge.h"
#include "model/media.h"
#include "model/node.h"

#include <QColor>
#include <QList>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractSpinBox;
class LazyComboBox;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QWidget;

// Small helpers shared by the node and relation editors.

// The type stored for a node or relation whose type was left empty.
QString defaultTypeWord();

// Trimmed, non-empty, distinct (exact) texts, sorted case-insensitively.
QStringList distinctSortedTexts(const QStringList &texts);

// The types to offer in a type box: the distinct types in use, with "défaut" first and once.
QStringList typeSuggestions(const QStringList &typesInUse);

// Refills an editable type box with the suggestions for `typesInUse` and shows the record's
// type trimmed, or "défaut" when empty; emits no signal.
void fillTypeCombo(QComboBox *combo, const QStringList &typesInUse, const QString &recordType);

// Shows the record's type in the box now (as fillTypeCombo, "défaut" alone offered) and, with
// `typesInUse`, offers the types it gives the first time the analyst reaches the box.
void fillTypeComboWhenUsed(LazyComboBox *combo, const QString &recordType,
                           std::function<QStringList()> typesInUse);

// Paints a colour swatch (window role, every colour group, background filled).
void paintSwatch(QWidget *swatch, const QColor &color);

// A boxed colour swatch of 36 x 18 pixels.
QFrame *newSwatch(QWidget *parent);
// "Choisir…" button, swatch, stretch.
QHBoxLayout *colorRow(QPushButton *button, QFrame *swatch);
// "Afficher label", 12 px, "Hypothèse", stretch.
QHBoxLayout *flagsRow(QCheckBox *showLabel, QCheckBox *hypothesis);

// The field (a spin box, a date, a combo box) takes the mouse wheel only once it has the focus
// (a click or Tab gives it): otherwise the wheel goes on to what holds it, so scrolling a form
// over a date field scrolls the form instead of changing the date.
void takeWheelOnlyWhenFocused(QWidget *field);

// A date-time edit of a validity bound: seconds shown, calendar pop-up, accelerated; the
// wheel only when focused.
QDateTimeEdit *newValidityEdit(QWidget *parent);
// "Début" and its edit, 16 px, "Fin" and its edit.
QHBoxLayout *validityRow(QCheckBox *startCheck, QDateTimeEdit *startEdit, QCheckBox *endCheck,
                         QDateTimeEdit *endEdit);
// Ticks the box when the bound is set; the edit shows the bound, or now when unset.
void showBound(QCheckBox *check, QDateTimeEdit *edit, const std::optional<QDateTime> &bound);
// The edit's instant when the box is ticked, else unset. The edit shows local time; what comes
// back keeps the zone of `loaded` (the bound the editor was opened with) when it has one, else
// is in UTC, so that the same instant is stored and exported whatever the machine's time zone.
std::optional<QDateTime> boundOf(const QCheckBox *check, const QDateTimeEdit *edit,
                                 const std::optional<QDateTime> &loaded);

// What a validity row shows, to tell later whether the analyst changed a bound.
struct ValidityShown
{
    bool startOn = false;
    QDateTime start;
    bool endOn = false;
    QDateTime end;
};
ValidityShown validityShown(const QCheckBox *startCheck, const QDateTimeEdit *startEdit, const QCheckBox *endCheck,
                            const QDateTimeEdit *endEdit);
// The validity the row gives back: a bound the row shows as it did (`shown`) stays as in
// `loaded`; a changed one is read with boundOf.
ValidityRange validityFromRow(const QCheckBox *startCheck, const QDateTimeEdit *startEdit, const QCheckBox *endCheck,
                              const QDateTimeEdit *endEdit, const ValidityShown &shown, const ValidityRange &loaded);

// A scroll area around an editor's form: resizes its content, never scrolls sideways.
QScrollArea *newFormScrollArea(QWidget *content, QWidget *parent);

// The French refusal of the first text of the record that the project could not keep
// (storabletext.h: a NUL, half of a surrogate pair), naming its field as the editor shows it;
// empty when every text can be kept. The editors stay open on it.
QString nodeTextRefusal(const Node &node);
QString edgeTextRefusal(const Edge &edge);
QString attributesTextRefusal(const QList<Attribute> &attrs);
QString mediaTextRefusal(const Media &media);
// Shows such a refusal over the editor `parent`.
void showTextRefusal(QWidget *parent, const QString &refusal);

// Name of a new media for `file` among `medias`: the file's base name, or its whole file name
// when that is taken ("report.pdf" then "report.docx"), numbered when that is taken too.
QString newMediaName(const QList<Media> &medias, const QString &file);

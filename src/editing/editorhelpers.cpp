/*
 * Builds the widgets and rows the node and relation editors share, fills type boxes with
 * suggestions, converts validity bounds between the date edits and the stored instants, and checks
 * record texts before they are kept. Type boxes are first filled with only the default type and
 * get the types in use once reached, through LazyComboBox. A validity row is read with
 * validityShown when the form opens, and that snapshot lets validityFromRow re-read only the
 * bounds the analyst touched. Each refusal function lists (field name, text) pairs in form order,
 * and the first text holding a character unstorableCharacter flags gives the message.
 */
#include "editorhelpers.h"

#include "lazycombobox.h"
#include "model/storabletext.h"
#include "ui/messagebox.h"

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

QString defaultTypeWord()
{
    return QStringLiteral("défaut");
}

QStringList distinctSortedTexts(const QStringList &texts)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &t : texts) {
        // Duplicates are judged after trimming and by exact case, so "Ami" and "ami" both stay.
        const QString s = t.trimmed();
        if (s.isEmpty() || seen.contains(s))
            continue;
        seen.insert(s);
        out.append(s);
    }
    // A stable sort keeps the first-seen order among texts equal but for case: " b", "A", "a", "b"
    // give "A", "a", "b".
    std::stable_sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

QStringList typeSuggestions(const QStringList &typesInUse)
{
    QStringList list = distinctSortedTexts(typesInUse);
    // Removing before prepending keeps "défaut" once and first: "x", "défaut" give "défaut", "x".
    list.removeAll(defaultTypeWord());
    list.prepend(defaultTypeWord());
    return list;
}

void fillTypeCombo(QComboBox *combo, const QStringList &typesInUse, const QString &recordType)
{
    const QString trimmed = recordType.trimmed();
    const QString text = trimmed.isEmpty() ? defaultTypeWord() : trimmed;
    // The previous blocking state is put back rather than cleared, so a caller that had blocked
    // the box keeps it blocked.
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    combo->addItems(typeSuggestions(typesInUse));
    combo->setEditable(true);
    // Set after the box is made editable, so a type not among the suggestions still shows as
    // typed.
    combo->setCurrentText(text);
    combo->blockSignals(wasBlocked);
}

void fillTypeComboWhenUsed(LazyComboBox *combo, const QString &recordType,
                           std::function<QStringList()> typesInUse)
{
    // Shown at once with only the default type offered, so the box displays the record's type
    // before any list is gathered.
    fillTypeCombo(combo, {}, recordType);
    if (!typesInUse)
        return;
    combo->fillWhenUsed([combo, typesInUse = std::move(typesInUse)] {
        // The refill keeps the box's current text, so a type typed in before the list was gathered
        // survives.
        fillTypeCombo(combo, typesInUse(), combo->currentText());
    });
}

void paintSwatch(QWidget *swatch, const QColor &color)
{
    QPalette pal = swatch->palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(color, Qt::SolidPattern));
    swatch->setPalette(pal);
    swatch->setAutoFillBackground(true);
}

namespace {

// Lets a wheel over an unfocused field pass on to its parents: ignored and handled here, the
// event goes up the widget chain as any ignored wheel event does.
class WheelOnlyWhenFocused : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A watched object that is not a widget yields null and its events pass untouched.
        auto *field = qobject_cast<QWidget *>(watched);
        // An editable combo box's focus may lie on its line edit.
        if (event->type() != QEvent::Wheel || !field || field->hasFocus()
            || field->isAncestorOf(QApplication::focusWidget()))
            return false;
        event->ignore();
        return true;
    }
};

} // namespace

void takeWheelOnlyWhenFocused(QWidget *field)
{
    // The default wheel focus would hand the field the focus, and the date, at the first notch.
    field->setFocusPolicy(Qt::StrongFocus);
    // The filter is parented to the field, so it lives and dies with it.
    field->installEventFilter(new WheelOnlyWhenFocused(field));
}

QDateTimeEdit *newValidityEdit(QWidget *parent)
{
    auto *edit = new QDateTimeEdit(parent);
    takeWheelOnlyWhenFocused(edit);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    // The edit works in local time; boundOf converts what it shows back to the stored zone.
    edit->setTimeSpec(Qt::LocalTime);
    edit->setAccelerated(true);
    return edit;
}

QFrame *newSwatch(QWidget *parent)
{
    auto *swatch = new QFrame(parent);
    swatch->setFrameShape(QFrame::Box);
    swatch->setFixedSize(36, 18);
    return swatch;
}

QHBoxLayout *colorRow(QPushButton *button, QFrame *swatch)
{
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    row->addWidget(swatch);
    row->addStretch();
    return row;
}

QHBoxLayout *flagsRow(QCheckBox *showLabel, QCheckBox *hypothesis)
{
    auto *row = new QHBoxLayout;
    row->addWidget(showLabel);
    row->addSpacing(12);
    row->addWidget(hypothesis);
    row->addStretch();
    return row;
}

QHBoxLayout *validityRow(QCheckBox *startCheck, QDateTimeEdit *startEdit, QCheckBox *endCheck,
                         QDateTimeEdit *endEdit)
{
    auto *row = new QHBoxLayout;
    row->addWidget(startCheck);
    row->addWidget(startEdit);
    row->addSpacing(16);
    row->addWidget(endCheck);
    row->addWidget(endEdit);
    return row;
}

void showBound(QCheckBox *check, QDateTimeEdit *edit, const std::optional<QDateTime> &bound)
{
    check->setChecked(bound.has_value());
    // An unset bound shows the current time, so ticking the box later starts from now.
    edit->setDateTime(bound ? *bound : QDateTime::currentDateTime());
}

std::optional<QDateTime> boundOf(const QCheckBox *check, const QDateTimeEdit *edit,
                                 const std::optional<QDateTime> &loaded)
{
    if (!check->isChecked())
        return std::nullopt;
    const QDateTime shown = edit->dateTime();
    // Only a loaded bound in a fixed UTC offset keeps its zone: one loaded at +02:00 comes back as
    // the same instant at +02:00; a local, UTC, invalid or absent one comes back in UTC.
    if (loaded && loaded->isValid() && loaded->timeSpec() == Qt::OffsetFromUTC)
        return shown.toOffsetFromUtc(loaded->offsetFromUtc());
    return shown.toUTC();
}

ValidityShown validityShown(const QCheckBox *startCheck, const QDateTimeEdit *startEdit, const QCheckBox *endCheck,
                            const QDateTimeEdit *endEdit)
{
    return {startCheck->isChecked(), startEdit->dateTime(), endCheck->isChecked(), endEdit->dateTime()};
}

ValidityRange validityFromRow(const QCheckBox *startCheck, const QDateTimeEdit *startEdit, const QCheckBox *endCheck,
                              const QDateTimeEdit *endEdit, const ValidityShown &shown, const ValidityRange &loaded)
{
    const ValidityShown now = validityShown(startCheck, startEdit, endCheck, endEdit);
    ValidityRange out = loaded;
    // A bound counts as changed when its box changed, or when it is ticked and its date moved; an
    // untouched bound keeps the loaded value and zone as they were.
    if (now.startOn != shown.startOn || (now.startOn && now.start != shown.start))
        out.start = boundOf(startCheck, startEdit, loaded.start);
    if (now.endOn != shown.endOn || (now.endOn && now.end != shown.end))
        out.end = boundOf(endCheck, endEdit, loaded.end);
    return out;
}

QScrollArea *newFormScrollArea(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    return scroll;
}

QString newMediaName(const QList<Media> &medias, const QString &file)
{
    const QFileInfo info(file);
    // Only the base name is checked: with "report" taken, "report.pdf" is handed to freeMediaName
    // whole.
    return mediaNameTaken(medias, info.completeBaseName())
               ? freeMediaName(medias, info.fileName())
               : info.completeBaseName();
}

namespace {

QString editorTextTr(const char *text)
{
    // Translated under the "EditorHelpers" context, shared by every field name and refusal here.
    return QCoreApplication::translate("EditorHelpers", text);
}

// The first of the (field name, text) pairs whose text cannot be kept.
QString firstUnstorable(const QList<QPair<QString, QString>> &fields)
{
    // The pairs are checked in order, so the earliest field in the list is the one the refusal
    // names.
    for (const auto &[field, text] : fields) {
        const int bad = unstorableCharacter(text);
        // unstorableCharacter gives the position of a character that cannot be kept, or a negative
        // number when the text is fine.
        if (bad >= 0)
            return unstorableTextRefusal(field, bad);
    }
    return QString();
}

void appendAttributeFields(const QList<Attribute> &attrs, QList<QPair<QString, QString>> *fields)
{
    for (const Attribute &a : attrs) {
        // Each attribute adds two fields, its key then its value, both named after its key.
        fields->append({editorTextTr("clé d'attribut « %1 »").arg(displayableText(a.key)), a.key});
        fields->append({editorTextTr("attribut « %1 »").arg(displayableText(a.key)), a.value});
    }
}

} // namespace

QString nodeTextRefusal(const Node &node)
{
    QList<QPair<QString, QString>> fields{{editorTextTr("Label"), node.label},
                                          {editorTextTr("Type"), node.type},
                                          {editorTextTr("Chemin image"), node.mediaPath},
                                          {editorTextTr("Description"), node.description},
                                          {editorTextTr("Base externe"), node.investigationPath}};
    appendAttributeFields(node.attrs, &fields);
    for (const Media &m : node.medias) {
        const QString media = editorTextTr("média « %1 »").arg(displayableText(m.name));
        // The five texts of a media are all reported under the same media name.
        for (const QString &text : {m.name, m.file, m.description, m.tags, m.author})
            fields.append({media, text});
    }
    return firstUnstorable(fields);
}

QString edgeTextRefusal(const Edge &edge)
{
    QList<QPair<QString, QString>> fields{{editorTextTr("Label"), edge.label},
                                          {editorTextTr("Type"), edge.type},
                                          {editorTextTr("Description"), edge.description}};
    appendAttributeFields(edge.attrs, &fields);
    return firstUnstorable(fields);
}

QString attributesTextRefusal(const QList<Attribute> &attrs)
{
    QList<QPair<QString, QString>> fields;
    appendAttributeFields(attrs, &fields);
    return firstUnstorable(fields);
}

QString mediaTextRefusal(const Media &media)
{
    // The pairs follow the order of the media form's fields.
    return firstUnstorable({{editorTextTr("Nom"), media.name},
                            {editorTextTr("Fichier"), media.file},
                            {editorTextTr("Description"), media.description},
                            {editorTextTr("Tags"), media.tags},
                            {editorTextTr("Auteur"), media.author}});
}

void showTextRefusal(QWidget *parent, const QString &refusal)
{
    // Shown as plain text, so a field name or text in the refusal is not read as markup.
    showMessageBox(parent, QMessageBox::Warning, editorTextTr("Texte impossible à enregistrer"), refusal, Qt::PlainText);
}

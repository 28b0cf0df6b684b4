#include "editorhelpers.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPalette>
#include <QSet>
#include <QWidget>

#include <algorithm>

QString defaultTypeWord()
{
    return QStringLiteral("défaut");
}

QStringList distinctSortedTexts(const QStringList &texts)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &t : texts) {
        const QString s = t.trimmed();
        if (s.isEmpty() || seen.contains(s))
            continue;
        seen.insert(s);
        out.append(s);
    }
    std::stable_sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

QStringList typeSuggestions(const QStringList &typesInUse)
{
    QStringList list = distinctSortedTexts(typesInUse);
    list.removeAll(defaultTypeWord());
    list.prepend(defaultTypeWord());
    return list;
}

void fillTypeCombo(QComboBox *combo, const QStringList &items, const QString &text)
{
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    combo->addItems(items);
    combo->setEditable(true);
    combo->setCurrentText(text);
    combo->blockSignals(wasBlocked);
}

void paintSwatch(QWidget *swatch, const QColor &color)
{
    QPalette pal = swatch->palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(color, Qt::SolidPattern));
    swatch->setPalette(pal);
    swatch->setAutoFillBackground(true);
}

QDateTimeEdit *newValidityEdit(QWidget *parent)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    edit->setTimeSpec(Qt::LocalTime);
    edit->setAccelerated(true);
    return edit;
}

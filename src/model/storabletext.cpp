/*
 * Finds the characters a text cannot be stored with, writes the French refusal that names them,
 * and shows such texts with U+FFFD in their place. unstorableCharacter scans UTF-16 code units and
 * steps over each well-formed surrogate pair. jsonTextRefusal walks a JSON value depth-first
 * through strings, member names and nested values, and stops at the first refusal with its path.
 * displayableText only serves messages, so that a member name that cannot be kept can still be
 * shown inside one.
 */
#include "storabletext.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

int unstorableCharacter(QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == 0)
            return 0;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                ++i;
                continue;
            }
            return c;
        }
        // A low surrogate reached here has no high one before it, because whole pairs are skipped
        // above.
        if (QChar::isLowSurrogate(c))
            return c;
    }
    return -1;
}

QString unstorableTextRefusal(const QString &field, int character)
{
    // Padded to four hex digits and upper-cased: 0 gives "U+0000", 0xd800 gives "U+D800".
    const QString code = QStringLiteral("U+%1").arg(character, 4, 16, QLatin1Char('0')).toUpper();
    const char *what = character == 0
        ? "« %1 » refusé : le texte contient un caractère nul (%2), que Kalvio ne pourrait pas relire après l'avoir "
          "enregistré. Retirez ce caractère."
        : "« %1 » refusé : le texte contient une moitié isolée de paire de substitution UTF-16 (%2), qui ne forme "
          "aucun caractère et ne peut pas être enregistrée. Retirez-la ou remplacez-la par le caractère voulu.";
    return QCoreApplication::translate("StorableText", what).arg(field, code);
}

QString displayableText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            shown += c;
            shown += text.at(++i);
        } else if (c.unicode() == 0 || c.isSurrogate()) {
            shown += QChar(QChar::ReplacementCharacter);
        } else {
            shown += c;
        }
    }
    return shown;
}

namespace {

QString memberPath(const QString &path, const QString &name)
{
    return path.isEmpty() ? name : path + QLatin1Char('.') + name;
}

} // namespace

QString jsonTextRefusal(const QJsonValue &value, const QString &path)
{
    if (value.isString()) {
        const int bad = unstorableCharacter(value.toString());
        return bad < 0 ? QString() : unstorableTextRefusal(path, bad);
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // Array items are named by index below the path, for example "groupMembers[2]".
            const QString refusal = jsonTextRefusal(array.at(i), path + QStringLiteral("[%1]").arg(i));
            if (!refusal.isEmpty())
                return refusal;
        }
        return QString();
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString &name = it.key();
            const int bad = unstorableCharacter(name);
            // The refusal shows a bad member name with U+FFFD in its place, so the message itself
            // can be displayed; a bad value under a good name keeps the name as it is.
            if (bad >= 0)
                return unstorableTextRefusal(memberPath(path, displayableText(name)), bad);
            const QString refusal = jsonTextRefusal(it.value(), memberPath(path, name));
            if (!refusal.isEmpty())
                return refusal;
        }
    }
    return QString();
}

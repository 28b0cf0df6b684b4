/*
 * Cuts and repairs UTF-16 text so that no surrogate pair is left split. The cutting functions move
 * the cut one unit inward when splitsSurrogatePair says it would part a pair. isWhole scans for
 * lone halves, and withWholeCharacters replaces only those.
 */
#include "wholecharacters.h"

bool splitsSurrogatePair(QStringView text, qsizetype at)
{
    // A cut at 0 or at the end parts nothing.
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate();
}

QString firstCharacters(const QString &text, qsizetype count)
{
    if (count >= text.size())
        return text;
    // For "ab" plus an emoji (a, b, high, low), count 3 would end on the high half, so 2 units are
    // kept.
    return text.left(splitsSurrogatePair(text, count) ? count - 1 : count);
}

QString lastCharacters(const QString &text, qsizetype count)
{
    if (count >= text.size())
        return text;
    const qsizetype from = text.size() - count;
    // Moving the start one unit forward drops the lone low half.
    return text.mid(splitsSurrogatePair(text, from) ? from + 1 : from);
}

bool isWhole(QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        // A low half first, or a high half without a low one after it, is lone.
        if (!c.isHighSurrogate() || i + 1 == size || !text.at(i + 1).isLowSurrogate())
            return false;
        ++i;
    }
    return true;
}

QString withWholeCharacters(const QString &text)
{
    // Most texts hold no lone surrogate: they are returned as they are, not copied.
    if (isWhole(text))
        return text;
    const qsizetype size = text.size();
    const QChar *units = text.constData();
    // The copy is made only here, for text holding a lone half.
    QString whole = text;
    QChar *out = whole.data();
    for (qsizetype i = 0; i < size; ++i) {
        if (!units[i].isSurrogate())
            continue;
        if (units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate())
            ++i;
        else
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return whole;
}

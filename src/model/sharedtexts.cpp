/*
 * Interns repeated texts in a bounded set: both overloads return the kept copy of an equal text,
 * or keep a new one while room remains and return it.
 */
#include "sharedtexts.h"

#include "sqlitestatement.h"

QString SharedTexts::share(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto it = texts_.constFind(text);
    if (it != texts_.cend())
        return *it;
    // Past the bound the text is still returned, only not kept.
    if (texts_.size() < bound_)
        texts_.insert(text);
    return text;
}

QString SharedTexts::share(const SqliteStatement &row, int column)
{
    qsizetype size = 0;
    const QChar *data = row.utf16(column, &size);
    if (!data)
        return QString();
    // Looked up without a copy; copied only when new.
    const auto it = texts_.constFind(QString::fromRawData(data, size));
    if (it != texts_.cend())
        return *it;
    const QString text(data, size);
    if (texts_.size() < bound_ && !text.isEmpty())
        texts_.insert(text);
    return text;
}

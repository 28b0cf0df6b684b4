#pragma once

#include <QSet>
#include <QString>

class SqliteStatement;

// One copy of each text that repeats from row to row (types, attribute keys and values, shape
// words), so that a hundred thousand records share it: up to a bound of distinct texts, the
// first text of each value serves every later row.
class SharedTexts
{
public:
    explicit SharedTexts(qsizetype bound = 8192) : bound_(bound) {}

    QString share(const QString &text);
    // The text of a column of the current row, made only when it is not kept yet.
    QString share(const SqliteStatement &row, int column);

private:
    qsizetype bound_;
    QSet<QString> texts_;
};

/*
 * Turns a relation's direction into its stored word and back; the two functions use the same four
 * words, so each of the four directions reads back as itself.
 */
#include "edge.h"

EdgeDirection directionFromName(const QString &word)
{
    if (word == QLatin1String("directed"))
        return EdgeDirection::Directed;
    if (word == QLatin1String("directed_inv"))
        return EdgeDirection::DirectedInverse;
    if (word == QLatin1String("undirected"))
        return EdgeDirection::Undirected;
    // A word with other case or blanks, such as "Directed" or " directed", also lands here.
    return EdgeDirection::None;
}

QString directionName(EdgeDirection direction)
{
    switch (direction) {
    case EdgeDirection::Directed: return QStringLiteral("directed");
    case EdgeDirection::DirectedInverse: return QStringLiteral("directed_inv");
    case EdgeDirection::Undirected: return QStringLiteral("undirected");
    default: return QStringLiteral("none");
    }
}

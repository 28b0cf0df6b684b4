/*
 * Converts node shapes to and from the words projects store, and keeps a node's media names
 * distinct by finding a free name with a numbered suffix.
 */
#include "node.h"

#include <QCoreApplication>

NodeShape shapeFromName(const QString &word)
{
    // English and French words are accepted after trimming and lowering, "carre" with or without
    // its accent. "cercle", "circle" and any other word fall to Circle.
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("square") || w == QLatin1String("carre") || w == QStringLiteral("carré"))
        return NodeShape::Square;
    if (w == QLatin1String("triangle"))
        return NodeShape::Triangle;
    if (w == QLatin1String("pentagon") || w == QLatin1String("pentagone"))
        return NodeShape::Pentagon;
    if (w == QLatin1String("hexagon") || w == QLatin1String("hexagone"))
        return NodeShape::Hexagon;
    if (w == QLatin1String("octagon") || w == QLatin1String("octogone"))
        return NodeShape::Octagon;
    return NodeShape::Circle;
}

QString shapeName(NodeShape shape)
{
    // Only French words are written, each of which shapeFromName reads back to the same shape for
    // every value 0..5.
    switch (shape) {
    case NodeShape::Square: return QStringLiteral("carré");
    case NodeShape::Triangle: return QStringLiteral("triangle");
    case NodeShape::Pentagon: return QStringLiteral("pentagone");
    case NodeShape::Hexagon: return QStringLiteral("hexagone");
    case NodeShape::Octagon: return QStringLiteral("octogone");
    default: return QStringLiteral("cercle");
    }
}

bool mediaNameTaken(const QList<Media> &medias, const QString &name, int exceptIndex, Qt::CaseSensitivity cs)
{
    for (int i = 0; i < medias.size(); ++i) {
        // exceptIndex lets a media being renamed skip its own entry; -1 skips none.
        if (i != exceptIndex && medias.at(i).name.compare(name, cs) == 0)
            return true;
    }
    return false;
}

QString freeMediaName(const QList<Media> &medias, const QString &wanted, int exceptIndex, Qt::CaseSensitivity cs)
{
    if (!mediaNameTaken(medias, wanted, exceptIndex, cs))
        return wanted;
    // A blank wanted name is returned as it is when free; only a taken blank name takes the
    // translated stem.
    const QString stem = wanted.trimmed().isEmpty()
                             ? QCoreApplication::translate("NodeEditDialog", "média")
                             : wanted;
    // Example: with "photo" and "photo (2)" taken, k = 2 is taken and k = 3 gives "photo (3)". The
    // list is finite, so the loop ends.
    for (int k = 2;; ++k) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(stem, QString::number(k));
        if (!mediaNameTaken(medias, candidate, exceptIndex, cs))
            return candidate;
    }
}

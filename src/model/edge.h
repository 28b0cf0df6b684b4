#pragma once

#include "attribute.h"
#include "validityrange.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <cstdint>

enum class EdgeDirection : std::int32_t {
    Directed = 0,
    DirectedInverse = 1,
    Undirected = 2,
    None = 3,
};

// The narrowest and widest lines the canvas draws a relation with.
constexpr double kMinEdgeWidth = 0.5;
constexpr double kMaxEdgeWidth = 12.0;

// Direction of a stored word, compared exactly; anything unknown gives None.
EdgeDirection directionFromName(const QString &word);
// The stored word of a direction ("none" for values other than 0, 1, 2).
QString directionName(EdgeDirection direction);

// A relation keeps its attributes both as a list (with row ids) and as a map;
// code that changes one changes the other.
struct Edge
{
    QString id;
    QString src;
    QString dst;
    QString label;
    bool showLabel = true;
    QString type = QStringLiteral("");
    EdgeDirection direction = EdgeDirection::Directed;
    QList<Attribute> attrs;
    QMap<QString, QVariant> attrMap;
    QString description;
    ValidityRange validity;
    QColor color;
    double width = 1.8;
    bool visible = true;
    bool hypothesis = false;
};

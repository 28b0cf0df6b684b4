#pragma once

#include "attribute.h"
#include "media.h"
#include "validityrange.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

enum class NodeShape : std::int32_t {
    Circle = 0,
    Square = 1,
    Triangle = 2,
    Pentagon = 3,
    Hexagon = 4,
    Octagon = 5,
};

// Shape of a stored or typed word ("carré", "square", ...); unknown words give Circle.
NodeShape shapeFromName(const QString &word);
// The word every writer stores for a shape ("cercle" for values outside 0..5).
QString shapeName(NodeShape shape);

// The fill of a node without a colour of its own.
inline const QColor kDefaultNodeColor(0xf5, 0xf5, 0xf5);

struct Node
{
    QString id;
    QString label;
    QList<Attribute> attrs;
    QString type = QStringLiteral("");
    NodeShape shape = NodeShape::Circle;
    QColor color = kDefaultNodeColor;
    double size = 1.0;
    QString mediaPath;
    QString description;
    ValidityRange validity;
    QPointF pos;
    bool showLabel = true;
    bool anchored = false;
    bool visible = true;
    QList<Media> medias;
    bool isGroup = false;
    QStringList groupMembers;
    QString parentGroup;
    QPointF groupOffset;
    bool expanded = false;
    bool hypothesis = false;
    bool isInvestigationLink = false;
    QString investigationPath;
    std::optional<double> geoLat;
    std::optional<double> geoLon;
};

// A node's media names stay distinct. The editor tells them apart by case; the REST API does
// not, so that an upload never takes the place of another media.
// Whether a media of `medias` other than the one at `exceptIndex` is named `name`.
bool mediaNameTaken(const QList<Media> &medias, const QString &name, int exceptIndex = -1,
                    Qt::CaseSensitivity cs = Qt::CaseSensitive);
// `wanted`, or "wanted (2)", "wanted (3)", ... ("média (2)", ... for a blank name): a name that
// no other media of `medias` has.
QString freeMediaName(const QList<Media> &medias, const QString &wanted, int exceptIndex = -1,
                      Qt::CaseSensitivity cs = Qt::CaseSensitive);

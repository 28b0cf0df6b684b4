/*
 * Renders each field of edges, nodes and medias as text, compares the texts, and collects every
 * field that differs rather than stopping at the first. Differences::check turns both values into
 * text, through the text overloads or QString::number for numbers and flags, and records "field:
 * 'a' vs 'b'" when the texts differ. edgeDiff, nodeDiff and mediaDiff call it once per field and
 * join the lines with "; ", e.g. "label: 'x' vs 'y'; visible: '1' vs '0'".
 */
#pragma once

// Field-by-field comparison of graph records for tests: an empty text when equal, otherwise
// the fields that differ with both values.

#include "model/edge.h"
#include "model/media.h"
#include "model/node.h"

#include <QStringList>

namespace recorddiff {

inline QString text(const std::optional<QDateTime> &d)
{
    return d ? d->toString(Qt::ISODateWithMs) : QStringLiteral("unset");
}

inline QString text(const std::optional<double> &d)
{
    return d ? QString::number(*d, 'g', 17) : QStringLiteral("unset");
}

// Coordinates use arg's default format of six significant digits, so positions 1.0000001 and
// 1.0000002 both read "1" and compare equal.
inline QString text(const QPointF &p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

inline QString text(const QColor &c)
{
    return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("invalid");
}

// Rows are compared in order, with each row's id, key and value inside its brackets.
inline QString text(const QList<Attribute> &list)
{
    QStringList parts;
    for (const Attribute &a : list)
        parts << QStringLiteral("[%1|%2|%3]").arg(a.id, a.key, a.value);
    return parts.join(QLatin1Char(','));
}

// A whole media record collapses into one text, so mediaDiff reports a single "media" line holding
// both full records.
inline QString text(const Media &m)
{
    return QStringList{m.name, m.file, m.description, m.tags, text(m.date), m.author, m.sha256}
        .join(QLatin1Char('|'));
}

inline QString text(const QList<Media> &list)
{
    QStringList parts;
    for (const Media &m : list)
        parts << QLatin1Char('[') + text(m) + QLatin1Char(']');
    return parts.join(QLatin1Char(','));
}

inline QString text(const QMap<QString, QVariant> &map)
{
    QStringList parts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value().toString();
    return parts.join(QLatin1Char(','));
}

struct Differences
{
    QStringList lines;
    template<class T>
    void check(const char *field, const T &a, const T &b)
    {
        const QString x = text(a);
        const QString y = text(b);
        if (x != y)
            lines << QStringLiteral("%1: '%2' vs '%3'").arg(QLatin1String(field), x, y);
    }
    // This non-template overload is chosen for QString fields, so they are compared directly
    // rather than through a text overload.
    void check(const char *field, const QString &a, const QString &b)
    {
        if (a != b)
            lines << QStringLiteral("%1: '%2' vs '%3'").arg(QLatin1String(field), a, b);
    }
    // Doubles print with 17 significant digits, enough to tell distinct values apart.
    void check(const char *field, double a, double b)
    {
        check(field, QString::number(a, 'g', 17), QString::number(b, 'g', 17));
    }
    // Flags go through int, so true and false print as 1 and 0.
    void check(const char *field, bool a, bool b) { check(field, int(a), int(b)); }
    void check(const char *field, int a, int b)
    {
        check(field, QString::number(a), QString::number(b));
    }
    QString result() const { return lines.join(QStringLiteral("; ")); }
};

} // namespace recorddiff

inline QString edgeDiff(const Edge &a, const Edge &b)
{
    recorddiff::Differences d;
    d.check("id", a.id, b.id);
    d.check("src", a.src, b.src);
    d.check("dst", a.dst, b.dst);
    d.check("label", a.label, b.label);
    d.check("showLabel", a.showLabel, b.showLabel);
    d.check("type", a.type, b.type);
    d.check("direction", int(a.direction), int(b.direction));
    // attrs compares the rows in order; attrMap compares the map in key order as "k=v" pairs.
    d.check("attrs", a.attrs, b.attrs);
    d.check("attrMap", a.attrMap, b.attrMap);
    d.check("description", a.description, b.description);
    d.check("start", a.validity.start, b.validity.start);
    d.check("end", a.validity.end, b.validity.end);
    d.check("color", a.color, b.color);
    d.check("width", a.width, b.width);
    d.check("visible", a.visible, b.visible);
    d.check("hypothesis", a.hypothesis, b.hypothesis);
    return d.result();
}

inline QString mediaDiff(const Media &a, const Media &b)
{
    recorddiff::Differences d;
    d.check("media", a, b);
    return d.result();
}

inline QString nodeDiff(const Node &a, const Node &b)
{
    recorddiff::Differences d;
    d.check("id", a.id, b.id);
    d.check("label", a.label, b.label);
    d.check("attrs", a.attrs, b.attrs);
    d.check("type", a.type, b.type);
    d.check("shape", int(a.shape), int(b.shape));
    d.check("color", a.color, b.color);
    d.check("size", a.size, b.size);
    d.check("mediaPath", a.mediaPath, b.mediaPath);
    d.check("description", a.description, b.description);
    d.check("start", a.validity.start, b.validity.start);
    d.check("end", a.validity.end, b.validity.end);
    d.check("pos", a.pos, b.pos);
    d.check("showLabel", a.showLabel, b.showLabel);
    d.check("anchored", a.anchored, b.anchored);
    d.check("visible", a.visible, b.visible);
    d.check("medias", a.medias, b.medias);
    d.check("isGroup", a.isGroup, b.isGroup);
    // Group members are joined with commas and compared as one string, so their order counts.
    d.check("groupMembers", a.groupMembers.join(QLatin1Char(',')), b.groupMembers.join(QLatin1Char(',')));
    d.check("parentGroup", a.parentGroup, b.parentGroup);
    d.check("groupOffset", a.groupOffset, b.groupOffset);
    d.check("expanded", a.expanded, b.expanded);
    d.check("hypothesis", a.hypothesis, b.hypothesis);
    d.check("isInvestigationLink", a.isInvestigationLink, b.isInvestigationLink);
    d.check("investigationPath", a.investigationPath, b.investigationPath);
    d.check("geoLat", a.geoLat, b.geoLat);
    d.check("geoLon", a.geoLon, b.geoLon);
    return d.result();
}

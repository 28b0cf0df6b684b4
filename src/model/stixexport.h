#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

struct Graph;

// Writes the whole graph as one STIX 2.1 bundle (nodes, then relations); the "stix:" attributes
// go back out as properties. Every object is written valid against the OASIS STIX 2.1 schemas:
// a node whose type is a STIX type and whose object that schema accepts keeps its type; any
// other node becomes a custom object "x-kalvio-<type>". Ids that are not "<type>--<UUID>" are
// replaced by ids derived from the Kalvio id (the same at every export). The file is replaced
// only on success.
// `progress` is called every few hundred objects with the objects done and their number; when it
// returns false the export stops, writes nothing and returns false ("Export annulé").
bool exportStix(const QString &path, const Graph &graph, QString *message = nullptr,
                const std::function<bool(qint64 done, qint64 total)> &progress = {});

// UTC, ISO 8601 with milliseconds; empty for an invalid date-time.
QString toStixTimestamp(const QDateTime &dt);

// Kalvio's own properties in the objects it writes, read back by the STIX import so that a
// graph comes back as it was: the record's id, its type where the STIX type differs, the ends
// of a relation where the written references differ, and the "stix:" attributes that could not
// be written as properties of their STIX type (an object of texts by property name).
namespace StixKalvio {
inline constexpr QLatin1String id("x_kalvio_id");
inline constexpr QLatin1String type("x_kalvio_type");
inline constexpr QLatin1String sourceRef("x_kalvio_source_ref");
inline constexpr QLatin1String targetRef("x_kalvio_target_ref");
inline constexpr QLatin1String properties("x_kalvio_properties");
inline constexpr QLatin1String prefix("x_kalvio_");
} // namespace StixKalvio

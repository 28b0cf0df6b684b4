#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

struct Graph;

// Writes the whole graph as one STIX 2.1 bundle (nodes, then relations, each sorted by id). An
// object read from STIX goes back out as it came: its own "created" and "modified", its
// properties under their names and lists as lists; only objects made in Kalvio take the export
// time. Label, description and validity go under the type's own properties ("name" or "value",
// "description", "valid_from"/"valid_until", "start_time"/"stop_time") where its schema has
// them, and into Kalvio's own "x_kalvio_…" properties otherwise; a validity the import took from
// "created"/"modified" is not written, also once a project kept it to the second, and a bound
// still at the instant the object wrote goes out as the object wrote it. Every object is valid
// against the OASIS STIX 2.1 schemas:
// a node whose object its STIX type's schema refuses, or whose type is Kalvio's own, becomes a
// custom object "x-kalvio-<type>". Ids that are not "<type>--<UUID>" are replaced by ids derived
// from the Kalvio id (the same at every export). The file is replaced only on success.
// `progress` is called every few hundred objects with the objects done and their number; when it
// returns false the export stops, writes nothing and returns false ("Export annulé").
bool exportStix(const QString &path, const Graph &graph, QString *message = nullptr,
                const std::function<bool(qint64 done, qint64 total)> &progress = {});

// UTC, ISO 8601 with milliseconds; empty for an invalid date-time.
QString toStixTimestamp(const QDateTime &dt);

// Kalvio's own properties in the objects it writes, read back by the STIX import so that a
// graph comes back as it was.
namespace StixKalvio {
// The record's id, where the written id differs.
inline constexpr QLatin1String id("x_kalvio_id");
// The record's type, where the written type differs.
inline constexpr QLatin1String type("x_kalvio_type");
// The ends of a relation, where the written references differ.
inline constexpr QLatin1String sourceRef("x_kalvio_source_ref");
inline constexpr QLatin1String targetRef("x_kalvio_target_ref");
// The label, description and validity bounds where the type has no property for them (and a
// validity end at or before its start, which STIX forbids).
inline constexpr QLatin1String label("x_kalvio_label");
inline constexpr QLatin1String description("x_kalvio_description");
inline constexpr QLatin1String validFrom("x_kalvio_valid_from");
inline constexpr QLatin1String validUntil("x_kalvio_valid_until");
// The attributes without the "stix:" prefix: an array of {"key", "value"} objects, in order.
inline constexpr QLatin1String attributes("x_kalvio_attributes");
// The "stix:" attributes that could not be written as properties of their STIX type (an object
// of texts by property name).
inline constexpr QLatin1String properties("x_kalvio_properties");
// True on objects made in Kalvio: their "created" and "modified" are the export's time, not
// part of the record.
inline constexpr QLatin1String exportTimestamps("x_kalvio_timestamps_at_export");
// Not a property: the attribute "stix:x_kalvio_json" lists the custom properties of the record
// whose texts are JSON (stixvalues.h).
inline constexpr QLatin1String jsonValues("x_kalvio_json");
inline constexpr QLatin1String prefix("x_kalvio_");
} // namespace StixKalvio

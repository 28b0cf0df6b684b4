#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

struct Graph;
struct Node;

// Prefix of the attributes that carry STIX properties without a field in the records.
inline const QString kStixPrefix = QStringLiteral("stix:");

// Adds the objects of a STIX 2.1 file (a bundle, one object or an array) to the graph:
// relationships and sightings become relations, every other object a node. Properties
// without a field in the records are kept as "stix:" attributes, "created" and "modified"
// included, empty texts too; a list is kept as its items joined by ", " where its type's schema
// has it as a list and the join gives the same items back, else as its JSON text; custom values
// keep their JSON type (stixvalues.h). A validity bound whose text Kalvio would not write the same
// from the bound alone (microseconds, no milliseconds) is kept as written too. The validity falls
// back on "created" and "modified" as the type allows: an indicator without "valid_until", a
// relationship without "stop_time" or a sighting without "last_seen" has no end. Existing ids
// are skipped.
// Objects that Kalvio wrote (see StixKalvio in stixexport.h) come back with their record's id,
// type, label, description, validity, ends and own attributes.
// Every object of the file that is not a relationship or a sighting is a node, also one without a
// "type"; a bundle without a list of "objects" is one node of type "bundle", and a file without
// objects adds nothing (no failure). A file with a text the project could not keep is refused
// (storabletext.h, naming the object and the property); one that is not JSON is refused with
// "JSON invalide: " and the JSON parser's own text.
// `progress` is called every few hundred objects with the objects done and their number; when it
// returns false the import stops, leaves the graph as it was and returns false ("Import annulé").
bool importStix(const QString &path, Graph *graph, QString *message = nullptr,
                const std::function<bool(qint64 done, qint64 total)> &progress = {});

// The node of one STIX object; the graph is only read, to find a free id.
Node stixObjectToNode(const QJsonObject &obj, const Graph &graph);
QString jsonValueToText(const QJsonValue &value);
// ISO 8601 with or without milliseconds, converted to UTC (a text without zone is local time,
// a date alone the start of that day, readIsoInstant); digits beyond the millisecond are cut
// (never a later instant); invalid when unreadable.
QDateTime parseStixTimestamp(const QString &text);

#pragma once

#include "components/componentoptionsdialog.h"

#include <QColor>
#include <QList>
#include <QString>

#include <memory>

class AsNeighbourConfirmDialog;
class ComponentRun;
class AsNeighbourDialog;
class QByteArray;
class QJsonObject;
class QWidget;
struct Graph;

// The AS neighbour components (downstreams, upstreams, peers) share one run and one set of
// writes; an AsNeighbourKind holds what tells them apart: paths, answer keys, attribute key,
// relation direction and label, and every text.

// One AS found by the provider.
struct AsEntry
{
    QString number;      // decimal digits, "13335"
    QString asn;         // "AS13335"
    QString name;        // trimmed, may be empty
    QString description; // trimmed, may be empty

    // "<name> -- AS<id>", or the AS alone without a name: attribute value and node label.
    QString label() const;
};

// The options of one run, from the options dialog.
using AsNeighbourOptions = ComponentOptions;

struct AsNeighbourKind
{
    // Request and answer.
    QString path;     // "/data/asn-neighbours/data.json?resource=AS%1", after the service's base URL
    QString ipv4Key;  // form A arrays, read in this order
    QString ipv6Key;
    QString formBKey; // form B array
    QString ripeType; // the RIPEstat neighbours kept: "right", "left" or "uncertain"

    // Run.
    QString progressTitle; // progress window title
    QString phase;         // progress line
    QString emptyLine;     // "[INFO] %1 — …" (AS text)
    QString okLine;        // "[OK] %1 → %2 …" (AS text, number of entries)
    QString attributeKey;  // written on the processed node, and collected
    bool trimCollected = true; // existing values trimmed for the duplicate test
    bool undirected = false;   // relations undirected (else directed, processed → found)
    bool nodeTypeEditable = false; // else created and reused nodes are of type "AS"
    QString defaultEdgeLabel;

    // Options dialog.
    QString windowTitle;
    QString helpText;
    QString createCheckText;
    QString colorButtonText;

    // Confirmation dialog.
    QString confirmMessage; // "%1" is the number of ASes
    QString addAttributesText;
    QString createNodesText;

    // The variant's own dialog classes.
    std::unique_ptr<AsNeighbourDialog> (*makeOptionsDialog)(QWidget *parent) = nullptr;
    std::unique_ptr<AsNeighbourConfirmDialog> (*makeConfirmDialog)(const QString &label, int count,
                                                                  bool allowCreate, QWidget *parent) = nullptr;
};

// Colour of created AS nodes unless the user picks another.
QColor defaultAsNodeColor();

// Appends the AS elements of the array `key` of `object` (nothing when it is missing or not an
// array). An element that is not an object, whose "asn" has no digits, or whose "asn" number is
// negative, not finite or beyond 2^64 − 1 is skipped. `formA` reads "name" then "asn_name", and
// "description" then "organization"; otherwise "name" and "org".
void parseAsArray(const QJsonObject &object, const QString &key, bool formA, QList<AsEntry> *entries);

// Reads one answer: the RIPEstat form ("data"."neighbours", whose elements of the kind's
// "type" are kept), form A ("status" ok and a "data" object with the kind's two arrays) or
// form B (the kind's array at the root). True with the entries merged by number (the last
// occurrence wins) in ascending order of the number as text; false with "Réponse invalide"
// (not a JSON object) or "Format provider inconnu" (RIPEstat's "status" "error" among them).
bool readAsNeighbourAnswer(const QByteArray &body, const AsNeighbourKind &kind,
                           QList<AsEntry> *entries, QString *error);

// One GET of the options' URL with the AS digits at the service's pace (pacedGetBody), and its
// reading. False with "Réseau: %1" or the text of readAsNeighbourAnswer.
bool fetchAsNeighbours(ComponentRun &run, const AsNeighbourKind &kind, const QString &number,
                       const AsNeighbourOptions &options, QList<AsEntry> *entries, QString *error);

// Appends to the node `nodeId` an attribute of the kind's key for each entry whose label it
// does not already hold under that key; nothing when the node is gone.
void addNeighbourAttributes(Graph *graph, const QString &nodeId, const QList<AsEntry> &entries,
                            const AsNeighbourKind &kind);

// For each entry, finds the node of the options' type (trimmed, case ignored) and exact label,
// or creates it (label, type, colour, the processed node's size, attributes "asn", "asn name",
// "asn org"), then relates the processed node to it unless the same relation exists. Nothing
// when the graph is null or the processed node is gone. One pass over the graph per call.
void createNeighbourNodes(Graph *graph, const QString &nodeId, const QList<AsEntry> &entries,
                          const AsNeighbourOptions &options, const AsNeighbourKind &kind);

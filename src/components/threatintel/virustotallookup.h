#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>

class QByteArray;
class QJsonObject;
struct BoundedReply;
struct BoundedRequest;
class QWidget;
class VirusTotalLookupDialog;
struct Graph;
struct Node;

// The VirusTotal lookups (URL, IP address, domain, file) share one frame: options, request,
// answer forms, summary attributes and run. A VirusTotalMember holds what tells them apart:
// accepted types, key picker, path, own answer fields and attributes, pauses and texts.

// The options of one run, from the options dialog.
struct VirusTotalOptions
{
    // Request template: every "%1" stands for the member's key, one encoded path segment.
    QString url;
    // Sent as "x-apikey" when not empty, and only to the template's origin.
    QString apiKey;
    int timeoutMs = 5000;
};

// What a public key is allowed, whatever the kind of lookup: 4 a minute.
inline constexpr int kVirusTotalLookupsPerMinute = 4;

// What one lookup found. The frame's fields come first; each member reads and writes only its
// own fields among the rest (URL: url to threatNames; IP: resolutions; domain: asOwner to
// resolutions; file: threatLabel, threatCategories, threatNames).
struct VirusTotalReport
{
    bool hasAnyMalicious = false; // malicious > 0 or suspicious > 0
    int malicious = 0;
    int suspicious = 0;
    int harmless = 0;
    qint64 lastAnalysisDate = 0; // seconds since the epoch, UTC; 0: unknown
    int reputation = 0;
    QStringList tags;            // trimmed, without repeats (empty ones kept once)

    QString url;
    QString lastFinalUrl;
    int httpStatus = 0;
    qint64 httpContentLength = -1; // -1: not given
    QString threatLabel;
    QStringList threatCategories;
    QStringList threatNames;
    // Domain object: texts, trimmed (a value of another JSON type gives empty).
    QString asOwner;
    QString asn;
    QString country;
    // IP address and domain objects: the host names of "resolutions", without repeats.
    QStringList resolutions;
};

struct VirusTotalMember
{
    // Request and answer.
    QString path;          // "/api/v3/ip_addresses/%1", after the service's base URL
    QStringList nodeTypes; // types taken (trimmed, case ignored)
    // The lookup key of a node, trimmed; empty when the node has none.
    QString (*pickKey)(const Node &node) = nullptr;
    // What replaces "%1" for a key (the URL identifier of a URL); null: the key itself.
    QString (*requestKey)(const QString &key) = nullptr;
    // The member's own fields, read from "data"."attributes" of the object form only.
    void (*readOwnFields)(const QJsonObject &attributes, VirusTotalReport *report) = nullptr;
    // The member's attributes after the summary ones (its tags included, at its place).
    void (*appendOwnAttributes)(Node &node, const VirusTotalReport &report) = nullptr;

    // Run. Requests are spaced by the key's pace (RequestPacer): at least this long from one
    // lookup to the next, and never closer than a public key allows.
    int paceMs = 0;
    // The pace is waited after the last looked-up node too (not after a skipped one).
    bool paceAfterLast = false;
    QString progressTitle;
    // The skip line of a node without key (its id, and its type and label as stored), and the
    // pause after it.
    QString (*skipLine)(const QString &id, const Node &node) = nullptr;
    int skipPauseMs = 150;
    // After each node, events are processed for at most this long; 0: every pending event.
    int eventsMs = 0;

    // Options dialog.
    QString windowTitle;
    QString helpText;
    int dialogHeight = 300;
    QString providerPlaceholder;
    QString keyPlaceholder;
    int timeoutStep = 1;
    std::unique_ptr<VirusTotalLookupDialog> (*makeDialog)(QWidget *parent) = nullptr;
};

// A JSON number or a text of decimal digits as a whole number (through a variant); anything
// else, and a number beyond 64 bits, gives 0.
qint64 wholeNumber(const QJsonValue &value);

// The text of one classification item: a string trimmed; of an object, the string of "value",
// else "label", else "name" (trimmed; the first key present decides, a non-string gives
// empty); anything else gives empty.
QString jsonText(const QJsonValue &value);
// jsonText of each element of `array` (when `value` is an array), empty texts dropped, repeats
// removed (first kept).
QStringList jsonTexts(const QJsonValue &value);
// The "hostname" strings (trimmed) of the objects of a "resolutions" array; other elements and
// empty names dropped, repeats removed (first kept).
QStringList hostNames(const QJsonValue &value);
// Seconds since the epoch as local "yyyy-MM-ddTHH:mm:ss"; empty below 1 or beyond the calendar.
QString localDateText(qint64 seconds);

// Reads one answer into `report`: the object form ("data" is an object: every field from
// "data"."attributes") or the flat form (root with "last_analysis_stats" or "reputation":
// counts and reputation only). False with "Réponse invalide" (not a JSON object) or "Format
// provider inconnu (attendu VT v3)".
bool readVirusTotalAnswer(const QByteArray &body, const VirusTotalMember &member,
                          VirusTotalReport *report, QString *error);

// The bounded GET of the options' template with `key` as one percent-encoded path segment
// (colons kept), "x-apikey" on the template's origin only.
BoundedRequest virusTotalRequest(const QString &key, const VirusTotalOptions &options);
// Reads the reply of that request into `report`. False with "Réseau: %1" for a failed request
// (Qt's error number; the body is not looked at), or a text of readVirusTotalAnswer.
bool readVirusTotalReply(const BoundedRequest &request, const BoundedReply &reply, const VirusTotalMember &member,
                         VirusTotalReport *report, QString *error);

// Appends to the node `nodeId` the summary attributes (every time), the date when known, then
// the member's own; nothing when the graph is null or the node is gone.
void applyVtAttributes(Graph *graph, const QString &nodeId, const VirusTotalReport &report,
                       const VirusTotalMember &member);

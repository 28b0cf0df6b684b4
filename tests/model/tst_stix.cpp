/*
 * Exercises the STIX 2.1 import (importStix) and export (exportStix) of the graph model, with a
 * few checks of the timestamp and value-text helpers they rely on. The helpers in the anonymous
 * namespace build graphs and node cases, compare two bundles property by property, and run a graph
 * through a saved and reopened SQLite project. They also run an external Python validator against
 * the OASIS schemas. Every slot of TestStix shares one temporary folder, where importText always
 * rewrites in.json and exportToJson always rewrites out.json. Several slots export with
 * exportToJson and then import path("out.json") again, so the read depends on the export just
 * before it. Slots ending in _data feed rows to the slot of the same name through QTest's
 * data-driven mechanism.
 */
#include "common/filesizelimit.h"
#include "common/graphcompare.h"
#include "common/projectstorefixture.h"
#include "common/scopedtimezone.h"
#include "common/testfiles.h"
#include "common/testregistry.h"
#include "common/verifygraph.h"

#include "model/graph.h"
#include "model/recordids.h"
#include "model/sqlprojectstore.h"
#include "model/stixexport.h"
#include "model/stiximport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

namespace {

// Folder of the example bundles, taken from KALVIO_STIX21_DIR. Because it sits inside
// QStringLiteral, the build must define that macro as a string literal. Slots that need these
// files skip when they are absent.
QString stixDataDir()
{
    return QStringLiteral(KALVIO_STIX21_DIR);
}

// Bundles made for these tests in the shapes of real ones: a report (indicators, malware,
// relationships, sightings, markings) and an ATT&CK collection (x_mitre_* booleans, numbers and
// lists of objects, empty descriptions, microseconds).
QString madeDataDir()
{
    // The "made" subfolder is scanned along with the examples by bundlesExportAsTheyCame_data and
    // exportsAreValidStix. exportsAreValidStix expects exactly two JSON files here, beside five in
    // the parent folder.
    return stixDataDir() + QLatin1String("/made");
}

// Parses the whole file and returns its "objects" array. A file that is not JSON, is not an
// object, or has no "objects" array gives an empty array rather than failing. That is why callers
// compare sizes before they compare contents.
QJsonArray bundleObjects(const QString &file)
{
    return QJsonDocument::fromJson(readTestFile(file)).object().value(QLatin1String("objects")).toArray();
}

// QJsonDocument holds only an object or an array, so the value is wrapped in a one-element array.
// For example, 3 prints as [3] and "3" prints as ["3"]. This text is both the comparison key for
// "as written" and the wording of a difference line.
QString compactText(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// What another platform would read differently in `written` than in `source`: one line per
// object lost or gained and per property lost, changed (value or JSON type; texts compared as
// written) or gained; Kalvio's own "x_kalvio_" properties aside.
QStringList bundleDifferences(const QJsonArray &source, const QJsonArray &written)
{
    // Indexes the written objects by id, so the written order does not matter. A later written
    // object with the same id replaces an earlier one.
    QMap<QString, QJsonObject> byId;
    for (const QJsonValue &v : written)
        byId.insert(v[QLatin1String("id")].toString(), v.toObject());
    QStringList differences;
    // Ids seen in the source; the last loop uses them to report written objects that the source
    // never had.
    QSet<QString> sourceIds;
    for (const QJsonValue &v : source) {
        const QJsonObject was = v.toObject();
        const QString id = was.value(QLatin1String("id")).toString();
        sourceIds.insert(id);
        // A source object missing from the output gets one "lost" line, and its properties are not
        // examined.
        if (!byId.contains(id)) {
            differences << id + QLatin1String(" lost");
            continue;
        }
        const QJsonObject is = byId.value(id);
        // Checks each source property: missing gives "lost", and any difference in value or in
        // compact text gives "was became is". For example, a number 1 written back as the text "1"
        // shows as `x: [1] became ["1"]`.
        for (auto it = was.begin(); it != was.end(); ++it) {
            const QString where = id + QLatin1Char('.') + it.key();
            if (!is.contains(it.key()))
                differences << where + QLatin1String(" lost");
            else if (is.value(it.key()) != *it || compactText(is.value(it.key())) != compactText(*it))
                differences << where + QLatin1String(": ") + compactText(*it) + QLatin1String(" became ")
                                   + compactText(is.value(it.key()));
        }
        // Properties only in the written object are reported as gained, except Kalvio's own
        // "x_kalvio_" ones. This check runs only for ids present on both sides.
        for (auto it = is.begin(); it != is.end(); ++it) {
            if (!was.contains(it.key()) && !it.key().startsWith(QLatin1String("x_kalvio_")))
                differences << id + QLatin1String(" gained ") + it.key() + QLatin1String(": ") + compactText(*it);
        }
    }
    // Written ids absent from the source count as gained. byId is a QMap, so these lines come out
    // in id order.
    for (const QString &id : byId.keys()) {
        if (!sourceIds.contains(id))
            differences << id + QLatin1String(" gained");
    }
    return differences;
}

// The first lines of a list of differences, for a failure message.
QByteArray firstLines(const QStringList &lines)
{
    // Keeps at most 15 lines and adds "..." when more exist. For example, 20 differences give 15
    // lines plus "\n...". The result is UTF-8 so that QVERIFY2 can print it.
    return (lines.mid(0, 15).join(QLatin1Char('\n')) + (lines.size() > 15 ? QStringLiteral("\n...") : QString()))
        .toUtf8();
}

// The graph as a project gives it back: saved into a new project under `dir`, then loaded.
Graph throughProject(const Graph &graph, const QString &dir)
{
    // Saves under a project named "aller-retour" in `dir`, then opens a SqlProjectStore on that
    // file and loads the graph, passing the project's own folder as the base. If the path is empty
    // or the open or load fails, it warns and returns whatever was loaded, possibly nothing.
    // Callers therefore check that nodes came back.
    const QString path = saveTestProject(dir, QStringLiteral("aller-retour"), graph);
    Graph back;
    SqlProjectStore store(path);
    QString error;
    if (path.isEmpty() || !store.open(&error) || !store.loadGraph(back, QFileInfo(path).absolutePath(), &error))
        qWarning() << "project not reopened:" << error;
    return back;
}

// Returns the first attribute with that key, in attribute order. The "<absent>" text lets tests
// tell a missing attribute apart from one kept with an empty value.
QString attrValue(const Node &node, const QString &key)
{
    for (const Attribute &a : node.attrs) {
        if (a.key == key)
            return a.value;
    }
    return QStringLiteral("<absent>");
}

// Reads an ISO timestamp with milliseconds and converts it to UTC, giving a value comparable to
// the validity bounds that imports set. An unreadable text gives an invalid QDateTime.
QDateTime stixTime(const char *iso)
{
    return QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs).toUTC();
}

bool isStixId(const QString &id, const QString &type)
{
    // Lowercase UUID with a version digit from 1 to 5 and a variant digit of 8, 9, a or b. It is
    // static, so it is compiled once for every call.
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // The id must be the given type, then "--", then such a UUID. An uppercase hex digit or a
    // different type fails.
    return id.startsWith(type + QLatin1String("--")) && uuid.match(id.mid(type.size() + 2)).hasMatch();
}

// The written object of a Kalvio record.
QJsonObject objectByKalvioId(const QJsonObject &bundle, const QString &id)
{
    // Finds an object by the "x_kalvio_id" it carries. Export writes that property only when the
    // written id differs from the record's id, so objects already holding STIX ids must be found
    // with objectById. Returns an empty object when nothing matches.
    const QJsonArray objects = bundle.value(QLatin1String("objects")).toArray();
    for (const QJsonValue &v : objects) {
        if (v.toObject().value(QLatin1String("x_kalvio_id")).toString() == id)
            return v.toObject();
    }
    return QJsonObject();
}

// The graph with the attributes' own row ids blanked: an import gives some of them fresh ids.
Graph withoutAttributeIds(Graph g)
{
    // Only Attribute::id is cleared, on nodes and on edges. Edge attrMap entries are left as they
    // are, so graphDifference still compares them.
    for (Node &n : g.nodes) {
        for (Attribute &a : n.attrs)
            a.id.clear();
    }
    for (Edge &e : g.edges) {
        for (Attribute &a : e.attrs)
            a.id.clear();
    }
    return g;
}

// The graph without the relations of its sightings, which have no ends (the graph check wants
// nodes there).
Graph withoutSightings(Graph g)
{
    // Removes only edges whose two ends are both empty; an edge with one empty end stays. erase
    // returns the next iterator, which keeps the loop valid.
    for (auto it = g.edges.begin(); it != g.edges.end();) {
        if (it->src.isEmpty() && it->dst.isEmpty())
            it = g.edges.erase(it);
        else
            ++it;
    }
    return g;
}

// Collects every object id and sorts it, so two exports can be compared without regard to their
// object order.
QStringList objectIds(const QJsonObject &bundle)
{
    QStringList ids;
    const QJsonArray objects = bundle.value(QLatin1String("objects")).toArray();
    for (const QJsonValue &v : objects)
        ids << v.toObject().value(QLatin1String("id")).toString();
    ids.sort();
    return ids;
}

// Builds a node whose pairs become attributes with keys prefixed "stix:" and empty row ids. Type
// and label are read as UTF-8, so accented types such as "Société écran" survive. The id is read
// as Latin-1.
Node makeStixNode(const char *id, const char *type, const char *label,
                  const QList<QPair<const char *, QString>> &stix = {})
{
    Node n;
    n.id = QLatin1String(id);
    n.type = QString::fromUtf8(type);
    n.label = QString::fromUtf8(label);
    for (const auto &[key, value] : stix)
        n.attrs.append(Attribute{QString(), QStringLiteral("stix:") + QLatin1String(key), value});
    return n;
}

// One row of nodeForms: the node exported alone, the STIX type it must come out as, and the
// property that must carry its label.
struct NodeForm
{
    // Used as the QTest data tag of the row.
    QString name;
    Node node;
    QString written; // the type of the exported object
    QString labelAs; // the property that carries the label; empty when none does
};

// Nodes as analysts make them, and as imports leave them, with the type each is written as.
QList<NodeForm> nodeFormCases()
{
    // An indicator with a pattern and a pattern type. The comma list of indicator_types is
    // expected to go out as a JSON list, and kill_chain_phases is given as a compact JSON object
    // text.
    Node indicator = makeStixNode("i1", "indicator", "C2",
                                  {{"pattern", QStringLiteral("[ipv4-addr:value = '203.0.113.7']")},
                                   {"pattern_type", QStringLiteral("stix")},
                                   {"indicator_types", QStringLiteral("malicious-activity, attribution")},
                                   {"kill_chain_phases", QString::fromUtf8(R"({"kill_chain_name":"lockheed","phase_name":"c2"})")}});
    // Only a start is set. For an indicator it is expected under "valid_from".
    indicator.validity.start = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    // The identity mixes accepted and refused values. leftoverProperties expects "confidence" 70
    // to go out as a number, while "revoked" (not a boolean) and "Mon attribut" (a key with a
    // space) go under "x_kalvio_properties".
    Node identity = makeStixNode("id1", "identity", "CERT",
                                 {{"labels", QStringLiteral("cert, national")},
                                  {"confidence", QStringLiteral("70")},
                                  {"revoked", QStringLiteral("peut-être")},
                                  {"Mon attribut", QStringLiteral("x")},
                                  {"x_source", QStringLiteral("OSINT")},
                                  {"external_references", QString::fromUtf8(R"({"source_name":"cert","url":"https://cert.example/avis"})")}});
    // An end with 5 ms, so the export must keep milliseconds when it writes the bound out and
    // reads it back.
    identity.validity.end = QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 5), Qt::UTC);
    identity.description = QStringLiteral("Équipe\nnationale");
    // Groups are written as a Kalvio custom type, "x-kalvio-groupe", even though the type text is
    // plain.
    Node group = makeStixNode("g1", "groupe", "Groupe");
    group.isGroup = true;
    // The label is a valid IPv4 address, so the node keeps the ipv4-addr type and the label goes
    // under "value". Its description is expected under "x_kalvio_description", because nodeForms
    // treats ipv4-addr as an observable.
    Node address = makeStixNode("ip1", "ipv4-addr", "203.0.113.7");
    address.description = QStringLiteral("passerelle");
    // Each row pairs a node with the type and label property the export must write. A type whose
    // schema refuses the object falls back to "x-kalvio-" plus the type in lowercase, with accents
    // dropped and spaces as hyphens: " MalWare " gives "x-kalvio-malware" and "Société écran"
    // gives "x-kalvio-societe-ecran". An empty type gives "x-kalvio-node". A label equal to the
    // id, or empty, is written under no name, except when a type that needs "name" keeps it, as
    // the tool row shows.
    return {
        {QStringLiteral("indicator"), indicator, QStringLiteral("indicator"), QStringLiteral("name")},
        {QStringLiteral("indicator without pattern"), makeStixNode("i2", "indicator", "sans motif"),
         QStringLiteral("x-kalvio-indicator"), QStringLiteral("name")},
        {QStringLiteral("ip address"), address, QStringLiteral("ipv4-addr"), QStringLiteral("value")},
        {QStringLiteral("not an ip address"), makeStixNode("ip2", "ipv4-addr", "serveur"),
         QStringLiteral("x-kalvio-ipv4-addr"), QStringLiteral("name")},
        {QStringLiteral("malware family"),
         makeStixNode("m1", "malware", "Emotet", {{"is_family", QStringLiteral("true")}, {"aliases", QStringLiteral("Heodo, Geodo")}}),
         QStringLiteral("malware"), QStringLiteral("name")},
        {QStringLiteral("malware without is_family"), makeStixNode("m2", "malware", "Inconnu"),
         QStringLiteral("x-kalvio-malware"), QStringLiteral("name")},
        {QStringLiteral("identity with refused values"), identity, QStringLiteral("identity"), QStringLiteral("name")},
        {QStringLiteral("directory"), makeStixNode("d1", "directory", "Temporaires", {{"path", QStringLiteral("C:\\Temp")}}),
         QStringLiteral("directory"), QStringLiteral("x_kalvio_label")},
        {QStringLiteral("label is the id"), makeStixNode("k6", "IP", "k6"), QStringLiteral("x-kalvio-ip"), QString()},
        {QStringLiteral("required name is the id"),
         makeStixNode("tool--0c7b5b88-8ff7-4a4d-aa9d-feb398cd0061", "tool", "tool--0c7b5b88-8ff7-4a4d-aa9d-feb398cd0061"),
         QStringLiteral("tool"), QStringLiteral("name")},
        {QStringLiteral("kalvio type"), makeStixNode("k1", "IP", "198.51.100.1", {{"labels", QStringLiteral("a")}}),
         QStringLiteral("x-kalvio-ip"), QStringLiteral("name")},
        {QStringLiteral("accented type"), makeStixNode("k2", "Société écran", "Shell SARL"),
         QStringLiteral("x-kalvio-societe-ecran"), QStringLiteral("name")},
        {QStringLiteral("no type"), makeStixNode("k3", "", ""), QStringLiteral("x-kalvio-node"), QString()},
        {QStringLiteral("stix type in capitals"), makeStixNode("k4", " MalWare ", "x"),
         QStringLiteral("x-kalvio-malware"), QStringLiteral("name")},
        {QStringLiteral("relationship as node type"), makeStixNode("k5", "relationship", "r"),
         QStringLiteral("x-kalvio-relationship"), QStringLiteral("name")},
        {QStringLiteral("custom type of another producer"),
         makeStixNode("x1", "x-mitre-tactic", "Exécution", {{"x_mitre_shortname", QStringLiteral("execution")}}),
         QStringLiteral("x-mitre-tactic"), QStringLiteral("name")},
        {QStringLiteral("group"), group, QStringLiteral("x-kalvio-groupe"), QStringLiteral("name")},
    };
}

// Like makeStixNode, but for a relation. The id and both ends are read as Latin-1, and the type
// and label as UTF-8.
Edge makeStixEdge(const char *id, const char *src, const char *dst, const char *type, const char *label)
{
    Edge e;
    e.id = QLatin1String(id);
    e.src = QLatin1String(src);
    e.dst = QLatin1String(dst);
    e.type = QString::fromUtf8(type);
    e.label = QString::fromUtf8(label);
    return e;
}

// A graph built in Kalvio: the node forms above and relations of every kind.
Graph analystGraph()
{
    // Nodes are keyed by their ids, so the lines below can reach "k1" directly.
    Graph g;
    for (const NodeForm &form : nodeFormCases())
        g.nodes.insert(form.node.id, form.node);
    // An attribute without the "stix:" prefix. Export is expected to carry it in
    // "x_kalvio_attributes".
    g.nodes[QStringLiteral("k1")].attrs.append(Attribute{QString(), QStringLiteral("pays"), QStringLiteral("Chine")});
    // r1 has an accented type, r2 links an indicator to a malware, and r3 has an empty type and
    // points at "absent", which is no node in the graph. r4 starts at the untyped node, and s1 has
    // no ends at all, so it is a sighting.
    QList<Edge> edges{makeStixEdge("r1", "k1", "k2", "résout", "résout"),
                      makeStixEdge("r2", "i1", "m1", "indicates", "indique"),
                      makeStixEdge("r3", "k1", "absent", "", "lien"),
                      makeStixEdge("r4", "k3", "m1", "uses", "utilise"),
                      makeStixEdge("s1", "", "", "", "vu")};
    // r1 holds its attribute both in attrs and in attrMap. The other relations set only attrMap,
    // which analystGraphSurvivesExport compares for edges.
    edges[0].attrs.append(Attribute{QString(), QStringLiteral("source"), QStringLiteral("OSINT")});
    edges[0].attrMap.insert(QStringLiteral("source"), QStringLiteral("OSINT"));
    // A numeric QVariant rather than a text. It is expected to go out as the JSON number 85.
    edges[1].attrMap.insert(QStringLiteral("stix:confidence"), 85);
    edges[1].validity.start = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    edges[1].validity.end = QDateTime(QDate(2024, 3, 2), QTime(8, 0), Qt::UTC);
    edges[1].description = QStringLiteral("vu dans le trafic");
    // Confidence 150 is out of the schema's bounds, so leftoverProperties expects it moved to
    // "x_kalvio_properties" while "x_note" stays a plain property.
    edges[3].attrMap.insert(QStringLiteral("stix:confidence"), QStringLiteral("150"));
    edges[3].attrMap.insert(QStringLiteral("stix:x_note"), QStringLiteral("gardée"));
    // A sighting_of_ref on an edge with no ends makes s1 go out as a "sighting", with its count as
    // a number and no source_ref.
    edges[4].attrMap.insert(QStringLiteral("stix:sighting_of_ref"),
                            QStringLiteral("indicator--8cf9236f-1b96-493d-98be-0c1c1e8b62d7"));
    edges[4].attrMap.insert(QStringLiteral("stix:count"), QStringLiteral("3"));
    edges[4].attrMap.insert(QStringLiteral("stix:where_sighted_refs"),
                            QStringLiteral("identity--f690c992-8e7d-4b9a-9303-3312616c0220"));
    for (const Edge &e : edges)
        g.edges.insert(e.id, e);
    return g;
}

// What the OASIS schemas refuse in the files, as the validator script says it; empty when they
// accept everything. `skip` tells why nothing could be checked (no Python with jsonschema).
QString oasisProblems(const QStringList &files, QString *skip)
{
    // The validator script path comes from KALVIO_STIX_VALIDATOR. It takes the schemas folder,
    // then every file to check.
    const QStringList arguments =
        QStringList{QStringLiteral(KALVIO_STIX_VALIDATOR), stixDataDir() + QLatin1String("/schemas")} + files;
    // Tries python3 from PATH first, then /usr/bin/python3. A start failure, a run longer than 120
    // s or a crash all make waitForFinished or the exit status fail, and the next interpreter is
    // tried.
    for (const QString &python : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess process;
        process.start(python, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            continue;
        if (process.exitCode() == 3) // this Python has no jsonschema
            continue;
        // Some interpreter ran the check. Exit code 0 means the schemas accept all files. Any
        // other code returns the script's stdout followed by its stderr.
        skip->clear();
        return process.exitCode() == 0
                   ? QString()
                   : QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    }
    *skip = QStringLiteral("No python3 with jsonschema: install python3-jsonschema (scripts/setup.sh) "
                           "to check STIX exports against the OASIS schemas");
    return QString();
}

} // namespace

// Every slot shares dir_, which the class member creates once and initTestCase checks. Files named
// through path() are overwritten from slot to slot: in.json on each importText, and out.json on
// each exportToJson.
class TestStix : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // A file in the shared temporary folder. The same name always gives the same path, so a later
    // write replaces the earlier file.
    QString path(const char *name) const { return dir_.filePath(QLatin1String(name)); }

    // Writes the bytes to in.json and imports that file into `graph`, adding to what it already
    // holds. The return value and message come from importStix.
    bool importText(const QByteArray &json, Graph *graph, QString *message = nullptr)
    {
        writeTestFile(path("in.json"), json);
        return importStix(path("in.json"), graph, message);
    }

    QString dataFile(const QString &name)
    {
        const QDir data(stixDataDir());
        return data.filePath(name);
    }

    // Exports to out.json and parses it back. On a failed export it returns an empty object, which
    // later lookups turn into empty values. out.json remains for slots that import it again right
    // after.
    QJsonObject exportToJson(const Graph &graph, QString *message = nullptr)
    {
        if (!exportStix(path("out.json"), graph, message))
            return QJsonObject();
        return QJsonDocument::fromJson(readTestFile(path("out.json"))).object();
    }

    // The exported object of a record, by id.
    static QJsonObject objectById(const QJsonObject &bundle, const QString &id)
    {
        const QJsonArray objects = bundle.value(QLatin1String("objects")).toArray();
        for (const QJsonValue &v : objects) {
            if (v.toObject().value(QLatin1String("id")).toString() == id)
                return v.toObject();
        }
        return QJsonObject();
    }

private slots:
    // Every slot writes into dir_, so a temporary folder that could not be created stops the whole
    // class at once.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Expected node and relation counts for each example file. The import message must report the
    // same counts.
    void realBundles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<int>("relations");
        QTest::newRow("c2 ip") << "indicator-for-c2-ip-address.json" << 1 << 0;
        QTest::newRow("indicator to campaign") << "indicator-to-campaign-relationship.json" << 2 << 1;
        QTest::newRow("c2 with coa") << "indicators-for-C2-with-COA.json" << 5 << 3;
        QTest::newRow("infrastructure") << "infrastructure.json" << 6 << 4;
        QTest::newRow("malicious email") << "malicious-email-indicator-with-attachment.json" << 4 << 2;
    }

    // Every object of the file arrives, with every property the records have no field for.
    void realBundles()
    {
        QFETCH(QString, file);
        QFETCH(int, nodes);
        QFETCH(int, relations);
        // Without the example folder, the row is skipped instead of failing.
        if (!QFileInfo::exists(dataFile(file)))
            QSKIP(qPrintable(QStringLiteral("STIX 2.1 examples not found in %1").arg(stixDataDir())));

        Graph g;
        QString message;
        QVERIFY(importStix(dataFile(file), &g, &message));
        // The message counts only what was added. The second import below checks that the same
        // file then adds 0 and 0.
        QCOMPARE(message, QStringLiteral("Import STIX terminé: %1 nœuds, %2 relations ajoutés.").arg(nodes).arg(relations));
        QCOMPARE(g.nodes.size(), nodes);
        QCOMPARE(g.edges.size(), relations);

        // "created" and "modified" are kept as attributes too, for the export to write back; so are
        // an empty description and a validity written otherwise than with three zero decimals.
        const QStringList nodeFields{"type", "id", "spec_version", "name", "value"};
        const QStringList edgeFields{"type", "id", "spec_version", "relationship_type", "source_ref", "target_ref"};
        const QStringList validities{"valid_from", "valid_until", "start_time", "stop_time"};
        auto isField = [&](const QStringList &fields, const QJsonObject &obj, const QString &name) {
            const QString text = obj.value(name).toString();
            return fields.contains(name) || (name == QLatin1String("description") && !text.isEmpty())
                   || (validities.contains(name) && text.endsWith(QLatin1String(".000Z")));
        };
        // Reads the source file again, so every object of the bundle is checked against what the
        // import produced.
        const QJsonArray objects =
            QJsonDocument::fromJson(readTestFile(dataFile(file))).object().value(QLatin1String("objects")).toArray();
        for (const QJsonValue &v : objects) {
            const QJsonObject obj = v.toObject();
            const QString id = obj.value(QLatin1String("id")).toString();
            if (obj.value(QLatin1String("type")).toString() == QLatin1String("relationship")) {
                QVERIFY2(g.edges.contains(id), qPrintable(id));
                const Edge e = g.edges.value(id);
                QCOMPARE(e.src, obj.value(QLatin1String("source_ref")).toString());
                QCOMPARE(e.dst, obj.value(QLatin1String("target_ref")).toString());
                QCOMPARE(e.type, obj.value(QLatin1String("relationship_type")).toString());
                QCOMPARE(e.label, e.type);
                // A relationship without start_time takes its "created" as the start of validity.
                // The example relationships give none, so their start equals "created".
                QCOMPARE(*e.validity.start, stixTime(qPrintable(obj.value(QLatin1String("created")).toString())));
                // Every other property must be in attrMap under "stix:" plus its key, as the text
                // jsonValueToText makes. A missing entry reads as "<absent>" and fails the
                // comparison.
                for (auto it = obj.begin(); it != obj.end(); ++it) {
                    if (!isField(edgeFields, obj, it.key()))
                        QCOMPARE(e.attrMap.value(QStringLiteral("stix:") + it.key(), QStringLiteral("<absent>")).toString(),
                                 jsonValueToText(*it));
                }
                // attrs and attrMap must hold the same number of entries, so neither has extras
                // the other lacks.
                QCOMPARE(e.attrs.size(), e.attrMap.size());
            } else {
                QVERIFY2(g.nodes.contains(id), qPrintable(id));
                const Node n = g.nodes.value(id);
                QCOMPARE(n.type, obj.value(QLatin1String("type")).toString());
                QCOMPARE(n.description, obj.value(QLatin1String("description")).toString());
                // Counts the properties expected as attributes, so the check below proves the node
                // holds nothing beyond them.
                int expectedAttrs = 0;
                for (auto it = obj.begin(); it != obj.end(); ++it) {
                    if (isField(nodeFields, obj, it.key()))
                        continue;
                    QCOMPARE(attrValue(n, QStringLiteral("stix:") + it.key()), jsonValueToText(*it));
                    ++expectedAttrs;
                }
                QCOMPARE(n.attrs.size(), expectedAttrs);
            }
        }

        // A second import finds every id taken.
        QVERIFY(importStix(dataFile(file), &g, &message));
        QCOMPARE(message, QStringLiteral("Import STIX terminé: 0 nœuds, 0 relations ajoutés."));
        QCOMPARE(g.nodes.size(), nodes);
    }

    void realBundleDetails()
    {
        // The three files share ids, so this slot needs the example folder as a whole.
        if (!QFileInfo::exists(dataFile(QStringLiteral("indicators-for-C2-with-COA.json"))))
            QSKIP(qPrintable(QStringLiteral("STIX 2.1 examples not found in %1").arg(stixDataDir())));
        Graph g;
        QVERIFY(importStix(dataFile(QStringLiteral("indicators-for-C2-with-COA.json")), &g));
        QVERIFY(importStix(dataFile(QStringLiteral("malicious-email-indicator-with-attachment.json")), &g));
        QVERIFY(importStix(dataFile(QStringLiteral("infrastructure.json")), &g));
        // The first two files carry the same identity. The second import does not add it again, so
        // the total is one less than the files' sums (5 + 4 + 6).
        QCOMPARE(g.nodes.size(), 5 + 3 + 6); // the identity is shared by the first two files
        KALVIO_VERIFY_GRAPH(g);

        const Node indicator = g.nodes.value(QStringLiteral("indicator--53fe3b22-0201-47cf-85d0-97c02164528d"));
        QCOMPARE(indicator.label, QStringLiteral("IP Address for known C2 channel"));
        QCOMPARE(attrValue(indicator, QStringLiteral("stix:pattern")), QStringLiteral("[ipv4-addr:value = '10.0.0.0']"));
        QCOMPARE(attrValue(indicator, QStringLiteral("stix:pattern_type")), QStringLiteral("stix"));
        QCOMPARE(attrValue(indicator, QStringLiteral("stix:indicator_types")), QStringLiteral("malicious-activity"));
        QCOMPARE(attrValue(indicator, QStringLiteral("stix:created_by_ref")),
                 QStringLiteral("identity--f690c992-8e7d-4b9a-9303-3312616c0220"));
        QCOMPARE(*indicator.validity.start, QDateTime(QDate(2014, 5, 8), QTime(9, 0), Qt::UTC));
        // "created" does not stand in for an indicator's end. Its end would come only from
        // valid_until.
        QVERIFY(!indicator.validity.end); // an indicator's end is its "valid_until", which it does not give
        // Node shapes and colours are chosen by STIX type, as shown here: indicator is a circle,
        // malware a square with #f5c6cb, attack-pattern a triangle, and infrastructure a hexagon
        // with #d1ecf1.
        QCOMPARE(indicator.shape, NodeShape::Circle);

        const Node malware = g.nodes.value(QStringLiteral("malware--fdd60b30-b67c-41e3-b0b9-f01faf20d111"));
        QCOMPARE(malware.shape, NodeShape::Square);
        QCOMPARE(malware.color, QColor(QStringLiteral("#f5c6cb")));
        QCOMPARE(attrValue(malware, QStringLiteral("stix:is_family")), QStringLiteral("true"));
        QCOMPARE(attrValue(malware, QStringLiteral("stix:malware_types")), QStringLiteral("remote-access-trojan"));

        // Microseconds are cut to the millisecond (not rounded up to a later instant); the text
        // stays as written, and so does the empty description.
        const Node email = g.nodes.value(QStringLiteral("indicator--8cf9236f-1b96-493d-98be-0c1c1e8b62d7"));
        // "13.127931" becomes 127 ms and not 128, so the kept instant is never later than the
        // written one.
        QCOMPARE(*email.validity.start, QDateTime(QDate(2014, 10, 31), QTime(15, 52, 13, 127), Qt::UTC));
        QCOMPARE(attrValue(email, QStringLiteral("stix:valid_from")), QStringLiteral("2014-10-31T15:52:13.127931Z"));
        QVERIFY(email.description.isEmpty());
        // The empty description is kept as an empty "stix:description" attribute, unlike the
        // field, so export can write it back.
        QCOMPARE(attrValue(email, QStringLiteral("stix:description")), QString());

        const Node phishing = g.nodes.value(QStringLiteral("attack-pattern--d7b066aa-4091-4276-a142-29d5d81c3484"));
        QCOMPARE(phishing.shape, NodeShape::Triangle);
        QCOMPARE(attrValue(phishing, QStringLiteral("stix:external_references")),
                 QStringLiteral("{\"external_id\":\"CAPEC-98\",\"source_name\":\"capec\"}"));

        // An observable's label is its "value". It carries no validity and no attributes, because
        // an ipv4-addr object has no "created" or "modified".
        const Node ip = g.nodes.value(QStringLiteral("ipv4-addr--1e4ffad7-0b88-41d4-ba4d-77d27490b956"));
        QCOMPARE(ip.label, QStringLiteral("198.51.100.3"));
        QVERIFY(!ip.validity.start && !ip.validity.end);
        QVERIFY(ip.attrs.isEmpty());

        const Node c2 = g.nodes.value(QStringLiteral("infrastructure--38c47d93-d984-4fd9-b87b-d69d0841628d"));
        QCOMPARE(c2.shape, NodeShape::Hexagon);
        QCOMPARE(c2.color, QColor(QStringLiteral("#d1ecf1")));
        // The first attribute of the infrastructure is its labels list, with a fresh row id.
        // Attributes are checked by position as well as by key.
        QCOMPARE(c2.attrs.first().key, QStringLiteral("stix:labels"));
        QCOMPARE(c2.attrs.first().value, QStringLiteral("command-and-control"));
        QVERIFY(!c2.attrs.first().id.isEmpty());
        QCOMPARE(attrValue(c2, QStringLiteral("stix:infrastructure_types")), QStringLiteral("command-and-control"));

        const Edge mitigates = g.edges.value(QStringLiteral("relationship--44298a74-ba52-4f0c-87a3-1824e67d7fad"));
        QCOMPARE(mitigates.label, QStringLiteral("mitigates"));
        QCOMPARE(mitigates.direction, EdgeDirection::Directed);
        QCOMPARE(mitigates.src, QStringLiteral("course-of-action--8e2e2d2b-17d4-4cbf-938f-98ee46b3cd3f"));
        QCOMPARE(mitigates.attrMap.value(QStringLiteral("stix:created_by_ref")).toString(),
                 QStringLiteral("identity--f690c992-8e7d-4b9a-9303-3312616c0220"));
        // This id has uppercase hex digits, and the import keeps it as written.
        QVERIFY(g.edges.contains(QStringLiteral("relationship--81f12913-1372-4c96-85ec-E9034ac98aba")));
    }

    void bundlesExportAsTheyCame_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("reopened");
        // Every JSON file of both folders gives two rows: one exported straight after import, and
        // one exported after a save and reload of the project.
        for (const QString &folder : {stixDataDir(), madeDataDir()}) {
            const QDir data(folder);
            for (const QString &file : data.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
                QTest::newRow(qPrintable(file + QLatin1String(", direct"))) << data.filePath(file) << false;
                QTest::newRow(qPrintable(file + QLatin1String(", saved and reopened"))) << data.filePath(file) << true;
            }
        }
    }

    // A bundle imported and exported, at once or after a save and reopening of the project, says
    // what it said: every object with its id and type, every property with its JSON type and its
    // written text (timestamps to the digit, empty texts, custom values at any depth), nothing
    // added but Kalvio's "x_kalvio_" properties. The export is stable, and Kalvio reads it back as
    // it was.
    void bundlesExportAsTheyCame()
    {
        QFETCH(QString, file);
        QFETCH(bool, reopened);
        Graph g;
        QVERIFY(importStix(file, &g));
        if (reopened) {
            // Each file gets its own project folder, named after the file's base name, so projects
            // of different rows do not share a path.
            g = throughProject(g, dir_.filePath(QFileInfo(file).baseName()));
            QVERIFY(!g.nodes.isEmpty());
        }
        // Sightings have no ends, which the graph check would reject, so they are left out of that
        // check only. The export below still includes them.
        KALVIO_VERIFY_GRAPH(withoutSightings(g));
        QString message;
        QVERIFY(exportStix(path("again.json"), g, &message));
        // One object per node and per relation. The written count must also equal the source's
        // object count.
        const qsizetype objects = g.nodes.size() + g.edges.size();
        QCOMPARE(message, QStringLiteral("Export STIX terminé : %1 objets dans le bundle.").arg(objects));
        const QJsonArray written = bundleObjects(path("again.json"));
        const QJsonArray original = bundleObjects(file);
        QCOMPARE(written.size(), original.size());
        // Each difference line names an object id, property or value, so the failure message shows
        // which ones changed.
        const QStringList differences = bundleDifferences(original, written);
        QVERIFY2(differences.isEmpty(), firstLines(differences).constData());
        // Nor does Kalvio add a validity of its own (the stand-ins it took from "created" and
        // "modified") or set a value aside.
        for (const QJsonValue &v : written) {
            for (const char *name : {"x_kalvio_valid_from", "x_kalvio_valid_until", "x_kalvio_properties"})
                QVERIFY2(!v.toObject().contains(QLatin1String(name)), qPrintable(v[QLatin1String("id")].toString()));
        }

        // Nodes, then relations, each in the order of their ids: the same from one session to the next.
        QStringList order;
        // The export order is sorted node ids, then sorted relation ids, and does not depend on
        // hash order. A second export must match object for object.
        for (const QJsonValue &v : written)
            order << v[QLatin1String("id")].toString();
        QStringList nodeIds = g.nodes.keys(), edgeIds = g.edges.keys();
        nodeIds.sort();
        edgeIds.sort();
        QCOMPARE(order, nodeIds + edgeIds);
        QVERIFY(exportStix(path("again2.json"), g));
        QCOMPARE(bundleObjects(path("again2.json")), written);

        // Re-import and the graph comparison run only for rows exported straight after import.
        // Attribute row ids are ignored because the import makes some of them fresh.
        if (!reopened) {
            Graph back;
            QVERIFY(importStix(path("again.json"), &back));
            const QString difference = kalviotest::graphDifference(withoutAttributeIds(g), withoutAttributeIds(back));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }

    // A project that the previous version saved after importing the two made bundles opens and
    // exports: what that version had kept goes out as it came in, and the validity it took from
    // "created" and "modified" stays out.
    void previousVersionProjectExports()
    {
        // Works on a copy in the temporary folder, so the stored database is never opened or
        // changed.
        const QString folder = dir_.filePath(QStringLiteral("previous"));
        QVERIFY(QDir().mkpath(folder));
        const QString db = QDir(folder).filePath(QStringLiteral("previous.kalvio.db"));
        QVERIFY(QFile::copy(QDir(madeDataDir()).filePath(QStringLiteral("previous-version.kalvio.db")), db));
        // Gives the owner read and write rights, whatever permissions the copy carried, so the
        // store can open it.
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        Graph g;
        SqlProjectStore store(db);
        QString error;
        QVERIFY2(store.open(&error) && store.loadGraph(g, folder, &error), qPrintable(error));
        QVERIFY(exportStix(path("previous.json"), g));

        // The database holds the objects of both made bundles, so they are joined into one source
        // list. bundleDifferences matches objects by id, so the joined order does not matter.
        QJsonArray original = bundleObjects(QDir(madeDataDir()).filePath(QStringLiteral("report.json")));
        for (const QJsonValue &v : bundleObjects(QDir(madeDataDir()).filePath(QStringLiteral("attack-ics.json"))))
            original.append(v);
        const QJsonArray written = bundleObjects(path("previous.json"));
        QCOMPARE(written.size(), original.size());
        // What that version had lost before it saved: empty texts, the "spec_version" of
        // observables, timestamps finer than the second or written otherwise than Kalvio does, and
        // the JSON type of custom numbers and of texts that look like other values.
        static const QRegularExpression lostBefore(QStringLiteral(
            "\\.(description|x_mitre_detection|spec_version) lost$|\\.(valid_from|valid_until|start_time|stop_time): "
            "|\\.x_example_(big|negative|ratio|text_false|text_list): "));
        QStringList unexpected;
        for (const QString &difference : bundleDifferences(original, written)) {
            if (!lostBefore.match(difference).hasMatch())
                unexpected << difference;
        }
        QVERIFY2(unexpected.isEmpty(), firstLines(unexpected).constData());
        // The validity that version took from "created" and "modified" stays out.
        for (const QJsonValue &v : written) {
            for (const char *name : {"x_kalvio_valid_from", "x_kalvio_valid_until", "x_kalvio_properties"})
                QVERIFY2(!v.toObject().contains(QLatin1String(name)), qPrintable(v[QLatin1String("id")].toString()));
        }
        // `skip` is not checked here, so without a suitable Python the schema check passes with no
        // problems.
        QString skip;
        const QString problems = oasisProblems({path("previous.json")}, &skip);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // An analyst's work on an imported report comes back from Kalvio's own export: an attribute
    // of their own, a relation label and attribute, validities set in the editors; the report's
    // objects keep their history and gain only Kalvio's "x_" properties.
    void analystEditsComeBack()
    {
        // Ids from the example file that each get one edit: a malware attribute, a relation label
        // and attribute, an indicator end, and a course-of-action start.
        const QString file = QStringLiteral("indicators-for-C2-with-COA.json");
        const QString malware = QStringLiteral("malware--fdd60b30-b67c-41e3-b0b9-f01faf20d111");
        const QString indicates = QStringLiteral("relationship--2f9a9aa9-108a-4333-83e2-4fb25add0463");
        const QString indicator = QStringLiteral("indicator--a932fcc6-e032-476c-826f-cb970a5a1ade");
        const QString action = QStringLiteral("course-of-action--8e2e2d2b-17d4-4cbf-938f-98ee46b3cd3f");
        Graph g;
        QVERIFY(importStix(dataFile(file), &g));
        // An attribute without "stix:", with its own row id. The export must carry it in
        // "x_kalvio_attributes".
        g.nodes[malware].attrs.append(Attribute{newRecordId(), QStringLiteral("pays"), QStringLiteral("Chine")});
        Edge &relation = g.edges[indicates];
        relation.label = QStringLiteral("développe");
        relation.attrs.append(Attribute{newRecordId(), QStringLiteral("source"), QStringLiteral("rapport interne")});
        // The relation attribute goes both into attrs and into attrMap, so the graph comparison
        // after re-import sees it in both.
        relation.attrMap.insert(QStringLiteral("source"), QStringLiteral("rapport interne"));
        // An indicator's end has a STIX name, "valid_until". That is the only new standard
        // property the check below allows.
        g.nodes[indicator].validity.end = QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
        // A course of action has no start of its own, so its start goes out as
        // "x_kalvio_valid_from".
        g.nodes[action].validity.start = QDateTime(QDate(2016, 5, 1), QTime(12, 30), Qt::UTC);
        KALVIO_VERIFY_GRAPH(g);

        QVERIFY(exportStix(path("edited.json"), g));
        Graph back;
        QVERIFY(importStix(path("edited.json"), &back));
        KALVIO_VERIFY_GRAPH(back);
        const QString difference = kalviotest::graphDifference(withoutAttributeIds(g), withoutAttributeIds(back));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        const QJsonObject written = QJsonDocument::fromJson(readTestFile(path("edited.json"))).object();
        const QJsonObject original = QJsonDocument::fromJson(readTestFile(dataFile(file))).object();
        // The edited objects keep their "created" and "modified" exactly. They gain no property
        // except "x_kalvio_" ones and valid_until.
        for (const QString &id : {malware, indicates, indicator, action}) {
            const QJsonObject was = objectById(original, id);
            const QJsonObject is = objectById(written, id);
            QCOMPARE(is.value(QLatin1String("created")), was.value(QLatin1String("created")));
            QCOMPARE(is.value(QLatin1String("modified")), was.value(QLatin1String("modified")));
            for (const QString &key : is.keys())
                QVERIFY2(was.contains(key) || key.startsWith(QLatin1String("x_kalvio_")) || key == QLatin1String("valid_until"),
                         qPrintable(id + QLatin1String(" gained ") + key));
        }
        QCOMPARE(objectById(written, malware).value(QLatin1String("x_kalvio_attributes")),
                 QJsonValue(QJsonArray{QJsonObject{{"key", "pays"}, {"value", "Chine"}}}));
        QCOMPARE(objectById(written, indicates).value(QLatin1String("x_kalvio_label")).toString(),
                 QStringLiteral("développe"));
        QCOMPARE(objectById(written, indicator).value(QLatin1String("valid_until")).toString(),
                 QStringLiteral("2015-01-01T00:00:00.000Z"));
        QCOMPARE(objectById(written, action).value(QLatin1String("x_kalvio_valid_from")).toString(),
                 QStringLiteral("2016-05-01T12:30:00.000Z"));

        QString skip;
        const QString problems = oasisProblems({path("edited.json")}, &skip);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void validityGoesOutWhereItWasSaid_data()
    {
        // Each row gives one STIX object, an optional start and end set after import, and the
        // validity properties the export must write, in the order the slot collects them.
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("start"); // set in Kalvio after the import; empty: as imported
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("written"); // "name=value" of the validity properties written
        // Malware has no validity property of its own, so its bounds can only go out as Kalvio's.
        const QByteArray malware = R"({"type":"malware","spec_version":"2.1","id":"malware--31b940d4-6f7f-459a-80ea-9c1f17b58abc",
            "created":"2016-05-12T08:17:27.000Z","modified":"2016-05-20T08:17:27.000Z","name":"Cryptolocker","is_family":true})";
        const QByteArray relationship = R"({"type":"relationship","spec_version":"2.1","id":"relationship--57b56a43-b8b0-4cba-9deb-34e3e1faed9e",
            "created":"2016-05-12T08:17:27.000Z","modified":"2016-05-20T08:17:27.000Z","relationship_type":"uses",
            "source_ref":"malware--31b940d4-6f7f-459a-80ea-9c1f17b58abc","target_ref":"tool--3a41e552-999b-4ad3-bedc-332b6d9ff80c"})";
        // The indicator gives valid_from but no valid_until.
        const QByteArray indicator = R"({"type":"indicator","spec_version":"2.1","id":"indicator--8e2e2d2b-17d4-4cbf-938f-98ee46b3cd3f",
            "created":"2016-05-12T08:17:27.000Z","modified":"2016-05-20T08:17:27.000Z","pattern":"[domain-name:value = \u0027x.example\u0027]",
            "pattern_type":"stix","valid_from":"2016-06-01T00:00:00.000Z"})";
        const QStringList none;
        // The import's stand-ins for a validity the object did not have stay out.
        QTest::newRow("malware as imported") << malware << "" << "" << none;
        QTest::newRow("relationship as imported") << relationship << "" << "" << none;
        QTest::newRow("indicator as imported") << indicator << "" << ""
                                               << QStringList{"valid_from=2016-06-01T00:00:00.000Z"};
        // What the analyst sets goes under the type's own names, else under Kalvio's.
        QTest::newRow("relationship period") << relationship << "2017-01-01T00:00:00Z" << "2017-02-01T00:00:00Z"
                                             << QStringList{"start_time=2017-01-01T00:00:00.000Z",
                                                            "stop_time=2017-02-01T00:00:00.000Z"};
        QTest::newRow("indicator end") << indicator << "" << "2016-07-01T00:00:00Z"
                                       << QStringList{"valid_from=2016-06-01T00:00:00.000Z",
                                                      "valid_until=2016-07-01T00:00:00.000Z"};
        QTest::newRow("malware period") << malware << "2017-01-01T00:00:00Z" << "2017-02-01T00:00:00Z"
                                        << QStringList{"x_kalvio_valid_from=2017-01-01T00:00:00.000Z",
                                                       "x_kalvio_valid_until=2017-02-01T00:00:00.000Z"};
        // An end at or before its start is no STIX end.
        QTest::newRow("indicator end at its start") << indicator << "" << "2016-06-01T00:00:00Z"
                                                    << QStringList{"valid_from=2016-06-01T00:00:00.000Z",
                                                                   "x_kalvio_valid_until=2016-06-01T00:00:00.000Z"};
        QTest::newRow("relationship end before start") << relationship << "2017-02-01T00:00:00Z" << "2017-01-01T00:00:00Z"
                                                       << QStringList{"start_time=2017-02-01T00:00:00.000Z",
                                                                      "x_kalvio_valid_until=2017-01-01T00:00:00.000Z"};
        // A bound the object gives at the very instant of its "created" is its own all the same.
        QByteArray startsAtCreation = relationship;
        // Puts "start_time" just before "relationship_type", at the same instant as "created". The
        // start is still the object's own, so it goes out again even though it equals the value
        // "created" would give.
        startsAtCreation.replace(R"("relationship_type")", R"("start_time":"2016-05-12T08:17:27.000Z","relationship_type")");
        QTest::newRow("relationship starting at its creation")
            << startsAtCreation << "" << "" << QStringList{"start_time=2016-05-12T08:17:27.000Z"};
        // first_seen has a single decimal. Left unchanged it goes out as written; once edited,
        // both bounds go out in three-decimal form.
        const QByteArray sighting = R"({"type":"sighting","spec_version":"2.1","id":"sighting--ee20065d-2555-424f-ad9e-0f8fd2e6c236",
            "created":"2016-05-12T08:17:27.000Z","modified":"2016-05-20T08:17:27.000Z",
            "sighting_of_ref":"indicator--8e2e2d2b-17d4-4cbf-938f-98ee46b3cd3f","first_seen":"2016-05-13T00:00:00.5Z",
            "last_seen":"2016-05-14T00:00:00.000Z"})";
        QTest::newRow("sighting as imported") << sighting << "" << ""
                                              << QStringList{"first_seen=2016-05-13T00:00:00.5Z",
                                                             "last_seen=2016-05-14T00:00:00.000Z"};
        QTest::newRow("sighting period") << sighting << "2017-01-01T00:00:00Z" << "2017-02-01T00:00:00Z"
                                         << QStringList{"first_seen=2017-01-01T00:00:00.000Z",
                                                        "last_seen=2017-02-01T00:00:00.000Z"};
    }

    void validityGoesOutWhereItWasSaid()
    {
        QFETCH(QByteArray, object);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, written);
        Graph g;
        QVERIFY(importText(object, &g));
        // Each row imports a single object, so the validity is that of the only node or, when
        // there is no node, the only relation. It is a reference, so the edits below change the
        // graph itself.
        ValidityRange &validity = g.nodes.isEmpty() ? g.edges.begin()->validity : g.nodes.begin()->validity;
        if (!start.isEmpty())
            validity.start = parseStixTimestamp(start);
        if (!end.isEmpty())
            validity.end = parseStixTimestamp(end);

        const QJsonObject obj = exportToJson(g).value(QLatin1String("objects")).toArray().at(0).toObject();
        QStringList got;
        // Collects only the validity properties that are present, in this fixed order, which is
        // the order the rows list them in.
        for (const char *name : {"valid_from", "valid_until", "start_time", "stop_time", "first_seen", "last_seen",
                                 "x_kalvio_valid_from", "x_kalvio_valid_until"}) {
            if (obj.contains(QLatin1String(name)))
                got << QLatin1String(name) + QLatin1Char('=') + obj.value(QLatin1String(name)).toString();
        }
        QCOMPARE(got, written);

        Graph back;
        // Reads back out.json, which exportToJson just wrote. Both bounds must come back equal to
        // what was exported, edits included.
        QVERIFY(importStix(path("out.json"), &back));
        const ValidityRange &again = back.nodes.isEmpty() ? back.edges.begin()->validity : back.nodes.begin()->validity;
        QCOMPARE(again.start, validity.start);
        QCOMPARE(again.end, validity.end);
    }

    void indicatorsKeepTheirTypeAndId_data()
    {
        QTest::addColumn<QByteArray>("validFrom");
        QTest::addColumn<QString>("written");
        // Paris: 2016-06-01 starts at 22:00 UTC the day before.
        QTest::newRow("without zone") << QByteArray("2016-06-01T00:00:00") << "2016-05-31T22:00:00.000Z";
        QTest::newRow("a date alone") << QByteArray("2016-06-01") << "2016-05-31T22:00:00.000Z";
        QTest::newRow("with an offset") << QByteArray("2016-06-01T00:00:00+02:00") << "2016-05-31T22:00:00.000Z";
        QTest::newRow("without zone, at creation") << QByteArray("2016-05-12T10:17:27") << "2016-05-12T08:17:27.000Z";
        // A STIX timestamp goes out as it came, decimals included.
        QTest::newRow("in UTC, microseconds") << QByteArray("2016-06-01T00:00:00.123456Z") << "2016-06-01T00:00:00.123456Z";
    }

    // Feeds write "valid_from" in forms STIX does not allow: the indicator goes out as an
    // indicator all the same, with its id and its start in STIX form, and comes back the same.
    void indicatorsKeepTheirTypeAndId()
    {
        QFETCH(QByteArray, validFrom);
        QFETCH(QString, written);
        // Times without a zone are read as Paris time while this object lives, so the expected UTC
        // values hold whatever the machine's zone is.
        const ScopedTimeZone paris(ScopedTimeZone::kParis);
        const QString id = QStringLiteral("indicator--8e2e2d2b-17d4-4cbf-938f-98ee46b3cd3f");
        const QJsonObject indicator{{"type", "indicator"},
                                    {"spec_version", "2.1"},
                                    {"id", id},
                                    {"created", "2016-05-12T08:17:27.000Z"},
                                    {"modified", "2016-05-20T08:17:27.000Z"},
                                    {"pattern", "[domain-name:value = 'x.example']"},
                                    {"pattern_type", "stix"},
                                    {"valid_from", QString::fromLatin1(validFrom)}};
        Graph g;
        QVERIFY(importText(QJsonDocument(indicator).toJson(), &g));
        QCOMPARE(g.nodes.size(), 1);
        const Node imported = g.nodes.begin().value();
        // Compared through toStixTimestamp, so both sides are the millisecond UTC text. For the
        // microsecond row, the start is the cut value.
        QCOMPARE(toStixTimestamp(imported.validity.start.value_or(QDateTime())),
                 toStixTimestamp(parseStixTimestamp(written)));

        // One project folder per row, named after the data tag.
        const QString project = dir_.filePath(QStringLiteral("indicator ") + QLatin1String(QTest::currentDataTag()));
        // Exports the graph straight after import, and again after a save and reload. Each pass
        // overwrites out.json before it is validated and read back.
        for (const Graph &source : {g, throughProject(g, project)}) {
            const QJsonObject bundle = exportToJson(source);
            const QJsonArray objects = bundle.value(QLatin1String("objects")).toArray();
            QCOMPARE(objects.size(), 1);
            const QJsonObject obj = objects.at(0).toObject();
            QCOMPARE(obj.value(QLatin1String("type")).toString(), QStringLiteral("indicator"));
            QCOMPARE(obj.value(QLatin1String("id")).toString(), id);
            QCOMPARE(obj.value(QLatin1String("valid_from")).toString(), written);
            QVERIFY(!obj.contains(QLatin1String("x_kalvio_valid_from")));

            QString skip;
            // `skip` is ignored here. Without a suitable Python the schema check reports nothing.
            const QString problems = oasisProblems({path("out.json")}, &skip);
            QVERIFY2(problems.isEmpty(), qPrintable(problems));

            Graph back;
            QVERIFY(importStix(path("out.json"), &back));
            QCOMPARE(back.nodes.value(id).validity.start, imported.validity.start);
        }
    }

    void validityEnds_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end"); // empty: no end
        // Every object gets the same "created" (2020-01-01) and "modified" (2020-02-01), so
        // fallbacks to either can be recognised in the expected values.
        const QByteArray stamps = R"("created":"2020-01-01T00:00:00.000Z","modified":"2020-02-01T00:00:00.000Z")";
        auto object = [&](const char *members) { return "{" + stamps + "," + QByteArray(members) + "}"; };
        QTest::newRow("indicator without valid_until")
            << object(R"("type":"indicator","id":"i1","valid_from":"2020-01-05T00:00:00.000Z")")
            << "2020-01-05T00:00:00.000Z" << "";
        QTest::newRow("indicator with valid_until")
            << object(R"("type":"indicator","id":"i1","valid_from":"2020-01-05T00:00:00Z","valid_until":"2021-01-01T00:00:00Z")")
            << "2020-01-05T00:00:00.000Z" << "2021-01-01T00:00:00.000Z";
        // A relationship without start_time starts at "created" and has no end.
        QTest::newRow("relationship without times")
            << object(R"("type":"relationship","id":"r1","relationship_type":"uses")") << "2020-01-01T00:00:00.000Z" << "";
        QTest::newRow("relationship with stop_time")
            << object(R"("type":"relationship","id":"r1","stop_time":"2020-03-01T00:00:00Z")") << "2020-01-01T00:00:00.000Z"
            << "2020-03-01T00:00:00.000Z";
        QTest::newRow("sighting without last_seen")
            << object(R"("type":"sighting","id":"s1","first_seen":"2020-01-03T00:00:00Z")") << "2020-01-03T00:00:00.000Z" << "";
        // A sighting without first_seen starts at "created", and its end is its own last_seen.
        QTest::newRow("sighting without first_seen")
            << object(R"("type":"sighting","id":"s1","last_seen":"2020-01-04T00:00:00Z")") << "2020-01-01T00:00:00.000Z"
            << "2020-01-04T00:00:00.000Z";
        // Types without an end of their own take "modified".
        QTest::newRow("malware") << object(R"("type":"malware","id":"m1")") << "2020-01-01T00:00:00.000Z"
                                 << "2020-02-01T00:00:00.000Z";
        QTest::newRow("custom object") << object(R"("type":"x-mitre-tactic","id":"x1")") << "2020-01-01T00:00:00.000Z"
                                       << "2020-02-01T00:00:00.000Z";
    }

    // An object whose type has its own end of validity and does not give it has no end: it is not
    // shown as expired since its last edit.
    void validityEnds()
    {
        QFETCH(QByteArray, object);
        QFETCH(QString, start);
        QFETCH(QString, end);
        Graph g;
        QVERIFY(importText(object, &g));
        const ValidityRange validity = g.nodes.isEmpty() ? g.edges.begin()->validity : g.nodes.begin()->validity;
        // An invalid or missing bound prints as an empty text, which the empty expected end stands
        // for.
        QCOMPARE(toStixTimestamp(validity.start.value_or(QDateTime())), start);
        QCOMPARE(toStixTimestamp(validity.end.value_or(QDateTime())), end);
        const QDateTime later(QDate(2020, 6, 1), QTime(0, 0), Qt::UTC);
        // On 2020-06-01 only an object without an end still overlaps. The malware's end of
        // 2020-02-01, taken from "modified", falls before that date.
        QCOMPARE(validity.overlaps(later, later), end.isEmpty() || parseStixTimestamp(end) >= later);
    }

    // Custom values keep their JSON type: the analyst reads them as texts ("false", "0.75", a
    // compact object) and may change them; each goes back out with its type, and a text that looks
    // like another value stays a text.
    void customValuesKeepTheirType()
    {
        // One value per case: a boolean, a numeric-looking text, a fraction, a nested object with
        // a null and a large number, a boolean-looking text, and a null.
        const QByteArray object = R"({"type":"attack-pattern","spec_version":"2.1","id":"attack-pattern--0a3ead4e-6d47-4ccb-854c-a6a4f9d96b22",
            "created":"2020-05-21T17:43:26.506Z","modified":"2020-05-21T17:43:26.506Z","name":"T0800",
            "x_mitre_deprecated":false,"x_mitre_version":"1.0","x_score":0.75,"x_rule":{"a":[{"b":null,"c":1e21}]},
            "x_text":"true","x_gone":null})";
        Graph g;
        QVERIFY(importText(object, &g));
        Node &n = g.nodes.begin().value();
        QCOMPARE(attrValue(n, QStringLiteral("stix:x_mitre_deprecated")), QStringLiteral("false"));
        QCOMPARE(attrValue(n, QStringLiteral("stix:x_mitre_version")), QStringLiteral("1.0"));
        QCOMPARE(attrValue(n, QStringLiteral("stix:x_score")), QStringLiteral("0.75"));
        // The nested value is kept as compact JSON, and 1e21 prints as 1e+21.
        QCOMPARE(attrValue(n, QStringLiteral("stix:x_rule")), QStringLiteral("{\"a\":[{\"b\":null,\"c\":1e+21}]}"));
        QCOMPARE(attrValue(n, QStringLiteral("stix:x_text")), QStringLiteral("true"));
        // Names the properties whose JSON type is not a string, sorted and joined with ", ".
        // x_mitre_version and x_text are strings and so are left out. This list is how export
        // knows which texts to turn back into typed values.
        QCOMPARE(attrValue(n, QStringLiteral("stix:x_kalvio_json")),
                 QStringLiteral("x_gone, x_mitre_deprecated, x_rule, x_score"));
        // The attribute stays the text "true". Because the name is in the list, it goes out as a
        // JSON boolean.
        for (Attribute &a : n.attrs) {
            if (a.key == QLatin1String("stix:x_mitre_deprecated"))
                a.value = QStringLiteral("true"); // the analyst marks the technique deprecated
        }

        const QJsonObject original = QJsonDocument::fromJson(object).object();
        QJsonObject obj = exportToJson(g).value(QLatin1String("objects")).toArray().at(0).toObject();
        QCOMPARE(obj.value(QLatin1String("type")).toString(), QStringLiteral("attack-pattern"));
        QCOMPARE(obj.value(QLatin1String("x_mitre_deprecated")), QJsonValue(true));
        for (const char *name : {"x_mitre_version", "x_score", "x_rule", "x_text"})
            QCOMPARE(obj.value(QLatin1String(name)), original.value(QLatin1String(name)));
        // The schemas refuse a custom property that is null: it rides along in Kalvio's own.
        QVERIFY(!obj.contains(QLatin1String("x_gone")));
        QCOMPARE(obj.value(QLatin1String("x_kalvio_properties")).toObject().value(QLatin1String("x_gone")).toString(),
                 QStringLiteral("null"));
        // The type list serves the import and export only and is never written as a property.
        QVERIFY(!obj.contains(QLatin1String("x_kalvio_json")));

        // "stix:" attributes of the analyst's own, without the list, are read by their look.
        Graph mine;
        mine.nodes.insert(QStringLiteral("n1"), makeStixNode("n1", "IP", "10.0.0.1",
                                                             {{"x_flag", QStringLiteral("true")},
                                                              {"x_count", QStringLiteral("3")},
                                                              {"x_tags", QStringLiteral("[\"a\"]")},
                                                              {"x_note", QStringLiteral("{pas du JSON")}}));
        obj = exportToJson(mine).value(QLatin1String("objects")).toArray().at(0).toObject();
        QCOMPARE(obj.value(QLatin1String("x_flag")), QJsonValue(true));
        QCOMPARE(obj.value(QLatin1String("x_count")), QJsonValue(QStringLiteral("3")));
        QCOMPARE(obj.value(QLatin1String("x_tags")), QJsonValue(QJsonArray{QStringLiteral("a")}));
        QCOMPARE(obj.value(QLatin1String("x_note")), QJsonValue(QStringLiteral("{pas du JSON")));
    }

    // A list comes back item for item, also when its items hold ", " or the schema does not know it.
    void listsComeBackItemForItem()
    {
        // aliases has an item containing ", " and labels has an item starting with "[". Neither
        // could come back from a plain comma text. goals is a single plain item, and
        // x_mitre_platforms and x_scores are lists the schema does not know.
        const QByteArray object = R"({"type":"intrusion-set","spec_version":"2.1","id":"intrusion-set--4e78f46f-a023-4e5f-bc24-71b3ca22ec29",
            "created":"2016-04-06T20:03:48.000Z","modified":"2016-04-06T20:03:48.000Z","name":"APT1",
            "aliases":["Comment Crew","PLA GSD\u0027s 3rd Department, 2nd Bureau","Unit 61398"],
            "labels":["[brouillon]"],"goals":["espionnage"],"x_mitre_platforms":["Windows"],"x_scores":[1,2]})";
        Graph g;
        QVERIFY(importText(object, &g));
        const Node n = g.nodes.begin().value();
        // Lists whose items could not be told apart from the joined text are kept as JSON arrays.
        QCOMPARE(attrValue(n, QStringLiteral("stix:aliases")),
                 QStringLiteral("[\"Comment Crew\",\"PLA GSD's 3rd Department, 2nd Bureau\",\"Unit 61398\"]"));
        QCOMPARE(attrValue(n, QStringLiteral("stix:labels")), QString::fromUtf8(R"(["[brouillon]"])"));
        // A one-item list of plain text is kept as that text alone, and still goes back out as a
        // list.
        QCOMPARE(attrValue(n, QStringLiteral("stix:goals")), QStringLiteral("espionnage"));
        QCOMPARE(attrValue(n, QStringLiteral("stix:x_mitre_platforms")), QString::fromUtf8(R"(["Windows"])"));

        const QJsonObject original = QJsonDocument::fromJson(object).object();
        const QJsonObject obj = exportToJson(g).value(QLatin1String("objects")).toArray().at(0).toObject();
        // Every list goes back out item for item, with its JSON type.
        for (const char *name : {"aliases", "labels", "goals", "x_mitre_platforms", "x_scores"})
            QCOMPARE(obj.value(QLatin1String(name)), original.value(QLatin1String(name)));

        Graph back;
        QVERIFY(importStix(path("out.json"), &back));
        const QString difference = kalviotest::graphDifference(withoutAttributeIds(g), withoutAttributeIds(back));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void documentShapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<int>("relations");
        QTest::addColumn<QStringList>("types"); // of the nodes, sorted
        // Builds the success message for given node and relation counts, with the exact spacing
        // and wording the import uses.
        const auto added = [](int nodes, int relations) {
            return QStringLiteral("Import STIX terminé: %1 nœuds, %2 relations ajoutés.").arg(nodes).arg(relations);
        };
        // Every object that is no relationship or sighting is a node, with or without a type.
        QTest::newRow("objects without type")
            << QByteArray(R"({"type":"bundle","objects":[{"id":"x--1","name":"sans type"},)"
                          R"({"type":"malware","id":"malware--1","name":"m"}]})")
            << true << added(2, 0) << 2 << 0 << QStringList{QString(), QStringLiteral("malware")};
        QTest::newRow("empty type, empty object in a list") << QByteArray(R"([{"type":""},{}])") << true << added(2, 0)
                                                            << 2 << 0 << QStringList{QString(), QString()};
        // A bundle whose "objects" is missing or no list is one node of its own type.
        QTest::newRow("bundle without objects") << QByteArray(R"({"type":"bundle","id":"bundle--1"})") << true
                                                << added(1, 0) << 1 << 0 << QStringList{QStringLiteral("bundle")};
        QTest::newRow("objects not an array")
            << QByteArray(R"({"type":"bundle","id":"bundle--1","objects":{}})") << true << added(1, 0) << 1 << 0
            << QStringList{QStringLiteral("bundle")};
        QTest::newRow("empty object") << QByteArray("{}") << true << added(1, 0) << 1 << 0 << QStringList{QString()};
        // Nothing to add is no failure.
        QTest::newRow("empty bundle") << QByteArray(R"({"type":"bundle","objects":[]})") << true << added(0, 0) << 0
                                      << 0 << QStringList();
        QTest::newRow("empty list") << QByteArray("[]") << true << added(0, 0) << 0 << 0 << QStringList();
        // A text the project could not keep refuses the file, naming the object and the property.
        QTest::newRow("NUL in a property")
            << QByteArray(R"([{"type":"tool","id":"t1","name":"ok"},{"type":"tool","id":"t2","name":"a\u0000b"}])") << false
            << "Le fichier STIX n'a pas été importé : un de ses textes ne peut pas être enregistré.\n\n« t2.name » refusé : "
               "le texte contient un caractère nul (U+0000)…"
            << 0 << 0 << QStringList();
        QTest::newRow("lone surrogate in a list")
            << QByteArray(R"({"type":"bundle","objects":[{"type":"tool","id":"t1","labels":["x","\udc00"]}]})") << false
            << "Le fichier STIX n'a pas été importé : un de ses textes ne peut pas être enregistré.\n\n« t1.labels[1] » refusé : "
               "le texte contient une moitié isolée…"
            << 0 << 0 << QStringList();
        // When the id itself is bad, the object is named by its position, counting from 1.
        QTest::newRow("NUL in an id: the object's place")
            << QByteArray(R"([{"type":"tool","id":"t\u0000"}])") << false
            << "Le fichier STIX n'a pas été importé : un de ses textes ne peut pas être enregistré.\n\n« objet n° 1.id » refusé…"
            << 0 << 0 << QStringList();
        QTest::newRow("one relationship")
            << QByteArray(R"({"type":"relationship","id":"r1","source_ref":"a","target_ref":"b"})") << true
            << added(0, 1) << 0 << 1 << QStringList();
        // The number, text, null and inner array are skipped. {"id":"u1"} becomes a node without
        // type, and the sighting counts as a relation.
        QTest::newRow("array, non-objects skipped")
            << QByteArray(R"([{"type":"tool","id":"t1"}, 3, "x", null, [], {"id":"u1"}, {"type":"sighting","id":"s1"}])")
            << true << added(2, 1) << 2 << 1 << QStringList{QString(), QStringLiteral("tool")};
        // The relation refers to a node that appears later in the file. Both are added, because
        // nodes are read before relations.
        QTest::newRow("relations before nodes")
            << QByteArray(R"([{"type":"relationship","id":"r1","source_ref":"t1"},{"type":"tool","id":"t1"}])") << true
            << added(1, 1) << 1 << 1 << QStringList{QStringLiteral("tool")};
        // The same id twice in one file adds a single node.
        QTest::newRow("duplicate ids in one file")
            << QByteArray(R"([{"type":"tool","id":"t1","name":"a"},{"type":"tool","id":"t1","name":"b"}])") << true
            << added(1, 0) << 1 << 0 << QStringList{QStringLiteral("tool")};
        QTest::newRow("bare value") << QByteArray("42") << false << "Structure JSON inattendue pour STIX." << 0 << 0
                                    << QStringList();
        QTest::newRow("bare string") << QByteArray("\"bundle\"") << false << "Structure JSON inattendue pour STIX." << 0
                                     << 0 << QStringList();
        // "JSON invalide: " and the parser's own text, nothing before it.
        const QString broken = QStringLiteral("JSON invalide: ");
        QTest::newRow("broken") << QByteArray("{\"type\": ") << false << broken << 0 << 0 << QStringList();
        QTest::newRow("cut on line 3") << QByteArray("{\"type\": \"bundle\",\n\"objects\": [\n{\"type\": \"tool") << false
                                       << broken << 0 << 0 << QStringList();
        QTest::newRow("empty file") << QByteArray() << false << broken << 0 << 0 << QStringList();
        QTest::newRow("not JSON at all") << QByteArray("id,label\nn1,a\n") << false << broken << 0 << 0
                                         << QStringList();
    }

    void documentShapes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, nodes);
        QFETCH(int, relations);
        QFETCH(QStringList, types);
        Graph g;
        QString text;
        QCOMPARE(importText(json, &g, &text), ok);
        QJsonParseError parseError;
        // Parses the same bytes again only to get QJsonParseError's wording for the expected
        // message.
        QJsonDocument::fromJson(json, &parseError);
        if (message.endsWith(QLatin1String("JSON invalide: "))) {
            // The JSON library's own wording follows.
            QVERIFY(!parseError.errorString().isEmpty());
            QCOMPARE(text, message + parseError.errorString());
        } else if (message.endsWith(QChar(0x2026))) { // "…": the beginning of the text
            QVERIFY2(text.startsWith(message.chopped(1)) && text.size() > message.size(), qPrintable(text));
        } else {
            QCOMPARE(text, message);
        }
        QCOMPARE(g.nodes.size(), nodes);
        QCOMPARE(g.edges.size(), relations);
        QStringList found;
        for (const Node &n : std::as_const(g.nodes)) {
            found.append(n.type);
            // Every node has an id and a label. A node without a name is labelled with its id.
            QVERIFY(!n.id.isEmpty() && !n.label.isEmpty()); // a node without name is labelled with its id
        }
        found.sort();
        QCOMPARE(found, types);
    }

    // An object without type keeps its name and properties; one without id gets a fresh id,
    // again at every import.
    void objectWithoutTypeIsANode()
    {
        Graph g;
        const QByteArray json = R"({"type":"bundle","objects":[{"id":"x--1","name":"sans type","x_note":"n"},)"
                                R"({"name":"sans id"}]})";
        QVERIFY(importText(json, &g));
        const Node named = g.nodes.value(QStringLiteral("x--1"));
        QCOMPARE(named.label, QStringLiteral("sans type"));
        QVERIFY(named.type.isEmpty());
        QVERIFY(std::any_of(named.attrs.cbegin(), named.attrs.cend(), [](const Attribute &a) {
            return a.key == QLatin1String("stix:x_note") && a.value == QLatin1String("n");
        }));
        QCOMPARE(g.nodes.size(), 2);
        // A second import of the same text finds "x--1" taken. The object without id gets a new
        // fresh id and is added again, giving 3 nodes.
        QVERIFY(importText(json, &g));
        QCOMPARE(g.nodes.size(), 3);
    }

    void missingFile()
    {
        Graph g;
        QString text;
        QVERIFY(!importStix(path("absent.json"), &g, &text));
        QCOMPARE(text, QStringLiteral("Impossible d'ouvrir le fichier STIX: ") + path("absent.json"));
    }

    void longRunsTellTheirProgressAndStop()
    {
        // 300 nodes and 300 relations between them, as a bundle.
        QJsonArray objects;
        // 300 tools and 300 relations in a ring, each from tool i to tool (i + 1) mod 300, so
        // every end exists.
        for (int i = 0; i < 300; ++i) {
            objects.append(QJsonObject{{"type", "tool"}, {"id", QStringLiteral("tool--%1").arg(i)},
                                       {"name", QStringLiteral("outil %1").arg(i)}});
            objects.append(QJsonObject{{"type", "relationship"}, {"id", QStringLiteral("relationship--%1").arg(i)},
                                       {"relationship_type", "uses"},
                                       {"source_ref", QStringLiteral("tool--%1").arg(i)},
                                       {"target_ref", QStringLiteral("tool--%1").arg((i + 1) % 300)}});
        }
        QVERIFY(writeTestFile(path("many.json"),
                              QJsonDocument(QJsonObject{{"type", "bundle"}, {"objects", objects}}).toJson()));

        Graph g;
        // A node already in the graph before the import. It must be the only node left after the
        // cancelled import.
        g.nodes.insert(QStringLiteral("keep"), Node{});
        QString text;
        int calls = 0;
        // Stopped in the relations' pass: the nodes of the first pass go too.
        QVERIFY(!importStix(path("many.json"), &g, &text, [&](qint64 done, qint64 total) {
            ++calls;
            // Returning false cancels the import. Progress is expected to reach three quarters
            // during the relations' pass, and the import then leaves the graph as it found it.
            return done < total * 3 / 4;
        }));
        QCOMPARE(text, QStringLiteral("Import annulé"));
        QCOMPARE(g.nodes.keys(), QStringList{QStringLiteral("keep")});
        QVERIFY(g.edges.isEmpty());

        qint64 last = 0;
        QVERIFY(importStix(path("many.json"), &g, &text, [&](qint64 done, qint64 total) {
            last = done;
            return done <= total;
        }));
        // Progress reached above 900 with only 600 objects in the file, so the import reports more
        // than one step per object.
        QVERIFY(last > 900);
        // The 300 imported tools plus "keep".
        QCOMPARE(g.nodes.size(), 301);
        QCOMPARE(g.edges.size(), 300);

        // An export stopped writes nothing; carried through, every object is counted.
        QVERIFY(!exportStix(path("many-out.json"), g, &text, [](qint64, qint64) { return false; }));
        QCOMPARE(text, QStringLiteral("Export annulé"));
        QVERIFY(!QFileInfo::exists(path("many-out.json")));
        qint64 total = 0;
        QVERIFY(exportStix(path("many-out.json"), g, &text, [&](qint64, qint64 all) {
            total = all;
            return true;
        }));
        // The total is 601: the 301 nodes (300 tools and "keep") plus 300 relations.
        QCOMPARE(total, 601);
        QVERIFY(QFileInfo::exists(path("many-out.json")));
    }

    void objectsWithoutId()
    {
        Graph g;
        const QByteArray json = R"([{"type":"tool","name":"nmap"},{"type":"relationship","source_ref":"x"}])";
        QVERIFY(importText(json, &g));
        // The same objects imported twice give two nodes and two relations, because objects
        // without an id get a fresh id at each import.
        QVERIFY(importText(json, &g));
        QCOMPARE(g.nodes.size(), 2);
        QCOMPARE(g.edges.size(), 2);
        for (auto it = g.nodes.cbegin(); it != g.nodes.cend(); ++it)
            QCOMPARE(it.key(), it->id);
        const Edge e = g.edges.begin().value();
        // With no relationship_type, the relation is labelled with its object type "relationship"
        // and its type stays empty. The source "x" is kept even though no node has it.
        QCOMPARE(e.label, QStringLiteral("relationship"));
        QVERIFY(e.type.isEmpty());
        QCOMPARE(e.src, QStringLiteral("x"));
    }

    void nodeFields()
    {
        Graph g;
        // i1 has an unreadable valid_from, o1 has both a name and a value, and x1 is a note
        // without name, with mixed JSON values. m1 has a type with spaces and capitals.
        QVERIFY(importText(R"([
            {"type":"indicator","id":"i1","name":"Nom","valid_from":"bad","created":"2020-01-02T03:04:05Z"},
            {"type":"ipv4-addr","id":"o1","name":"Nom","value":"1.2.3.4"},
            {"type":"note","id":"x1","valid_from":"2020-01-02T12:00:00+02:00","confidence":90,
             "labels":["a","b"],"aliases":"seul","zeta":null,"alpha":[1,0.5,true],"nested":{"b":1,"a":"x"}},
            {"type":" MalWare ","id":"m1"}
        ])", &g));
        const Node i1 = g.nodes.value(QStringLiteral("i1"));
        QCOMPARE(i1.label, QStringLiteral("Nom"));
        // The unreadable "bad" is ignored and the start falls back to "created".
        QCOMPARE(*i1.validity.start, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(g.nodes.value(QStringLiteral("o1")).label, QStringLiteral("1.2.3.4"));
        // The name beside the value is not lost.
        QCOMPARE(attrValue(g.nodes.value(QStringLiteral("o1")), QStringLiteral("stix:name")), QStringLiteral("Nom"));

        const Node x1 = g.nodes.value(QStringLiteral("x1"));
        // x1 has no name, so it is labelled with its id.
        QCOMPARE(x1.label, QStringLiteral("x1"));
        // "12:00:00+02:00" is stored as 10:00 UTC with a UTC time spec.
        QCOMPARE(*x1.validity.start, QDateTime(QDate(2020, 1, 2), QTime(10, 0), Qt::UTC));
        QCOMPARE(x1.validity.start->timeSpec(), Qt::UTC);
        // labels, aliases, alpha, confidence, nested, valid_from (as written), zeta, and the list
        // of the custom values kept as JSON
        QCOMPARE(x1.attrs.size(), 8);
        QCOMPARE(x1.attrs.at(0).key, QStringLiteral("stix:labels"));
        QCOMPARE(x1.attrs.at(0).value, QStringLiteral("a, b"));
        QVERIFY(!x1.attrs.at(0).id.isEmpty());
        QCOMPARE(x1.attrs.at(1).key, QStringLiteral("stix:aliases"));
        // A list the schema does not know stays JSON, so that it goes back out as a list.
        QCOMPARE(x1.attrs.at(2).key, QStringLiteral("stix:alpha"));
        QCOMPARE(x1.attrs.at(2).value, QStringLiteral("[1,0.5,true]"));
        QVERIFY(!x1.attrs.at(2).id.isEmpty() && x1.attrs.at(2).id != x1.attrs.at(0).id);
        QCOMPARE(x1.attrs.at(3).key, QStringLiteral("stix:confidence"));
        QCOMPARE(x1.attrs.at(3).value, QStringLiteral("90"));
        // The object's keys come out sorted in the compact text, "a" before "b".
        QCOMPARE(x1.attrs.at(4).value, QStringLiteral("{\"a\":\"x\",\"b\":1}"));
        // valid_from is kept as written as well as used for the start, because it does not end
        // with ".000Z".
        QCOMPARE(x1.attrs.at(5).value, QStringLiteral("2020-01-02T12:00:00+02:00"));
        QCOMPARE(x1.attrs.at(6).key, QStringLiteral("stix:zeta"));
        QCOMPARE(x1.attrs.at(6).value, QStringLiteral("null"));
        QCOMPARE(x1.attrs.at(7).key, QStringLiteral("stix:x_kalvio_json"));
        QCOMPARE(x1.attrs.at(7).value, QStringLiteral("alpha, nested, zeta"));

        const Node m1 = g.nodes.value(QStringLiteral("m1"));
        // The type text is kept as written, yet it is matched without case or surrounding spaces,
        // so the node gets the malware shape and colour.
        QCOMPARE(m1.type, QStringLiteral(" MalWare "));
        QCOMPARE(m1.shape, NodeShape::Square);
        QCOMPARE(m1.color, QColor(QStringLiteral("#f5c6cb")));
    }

    void relationFields()
    {
        Graph g;
        QVERIFY(importText(R"({"type":"relationship","id":"r1","relationship_type":"uses","confidence":85,
            "source_ref":"nowhere","start_time":"2021-06-01T00:00:00.250Z","created":"2000-01-01T00:00:00Z",
            "value":"étiquette","empty":"","description":"d"})", &g));
        const Edge e = g.edges.value(QStringLiteral("r1"));
        QCOMPARE(e.label, QStringLiteral("uses"));
        QCOMPARE(e.description, QStringLiteral("d"));
        QCOMPARE(*e.validity.start, QDateTime(QDate(2021, 6, 1), QTime(0, 0, 0, 250), Qt::UTC));
        QVERIFY(!e.validity.end);
        // The five kept properties are confidence, created, value, empty and start_time.
        // relationship_type, description and the ends become fields.
        QCOMPARE(e.attrMap.size(), 5);
        QCOMPARE(e.attrMap.value(QStringLiteral("stix:confidence")), QVariant(QStringLiteral("85")));
        // For a relation, "created" is kept as an attribute. It is not a field here, even though a
        // start_time is given.
        QCOMPARE(e.attrMap.value(QStringLiteral("stix:created")), QVariant(QStringLiteral("2000-01-01T00:00:00Z")));
        QCOMPARE(e.attrMap.value(QStringLiteral("stix:value")).toString(), QStringLiteral("étiquette"));
        // An empty text is kept; so is a start written with other decimals than Kalvio's three zeros.
        QCOMPARE(e.attrMap.value(QStringLiteral("stix:empty")), QVariant(QString()));
        // The start is kept as an attribute because ".250Z" is not Kalvio's ".000Z" form.
        QCOMPARE(e.attrMap.value(QStringLiteral("stix:start_time")).toString(), QStringLiteral("2021-06-01T00:00:00.250Z"));
        QCOMPARE(e.attrs.size(), 5);
        QCOMPARE(e.attrs.at(0).key, QStringLiteral("stix:confidence"));
        QCOMPARE(e.attrs.at(0).value, QStringLiteral("85"));
        QVERIFY(!e.attrs.at(0).id.isEmpty());
    }

    void valueText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << QByteArray(R"(" x ")") << " x ";
        QTest::newRow("integer") << QByteArray("85") << "85";
        QTest::newRow("fraction") << QByteArray("0.5") << "0.5";
        // 123456789012345678 is beyond a double's exact range. It is printed with 15 significant
        // digits in exponent form.
        QTest::newRow("long") << QByteArray("123456789012345678") << "1.23456789012346e+17";
        QTest::newRow("bool") << QByteArray("false") << "false";
        // Nested arrays are flattened into one comma list, and objects inside a list are printed
        // as compact JSON.
        QTest::newRow("null") << QByteArray("null") << "";
        QTest::newRow("nested array") << QByteArray(R"([["a","b"],"c"])") << "a, b, c";
        QTest::newRow("objects") << QByteArray(R"([{"k":1},{"k":"é"}])") << QStringLiteral("{\"k\":1}, {\"k\":\"é\"}");
    }

    void valueText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        // A bare scalar is not a JSON document for QJsonDocument, so the value is wrapped in an
        // array and taken back out.
        const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        QCOMPARE(jsonValueToText(value), text);
    }

    void timestamps()
    {
        // An invalid date-time prints as an empty text; other tests rely on this for missing
        // bounds.
        QCOMPARE(toStixTimestamp(QDateTime()), QString());
        const QDateTime offset(QDate(2024, 2, 3), QTime(4, 5, 6, 7), QTimeZone(3600));
        // A +01:00 offset is converted: 04:05:06.007 local becomes 03:05:06.007Z, always with
        // three decimals.
        QCOMPARE(toStixTimestamp(offset), QStringLiteral("2024-02-03T03:05:06.007Z"));
        QCOMPARE(toStixTimestamp(QDateTime(QDate(2024, 2, 3), QTime(4, 5), Qt::UTC)),
                 QStringLiteral("2024-02-03T04:05:00.000Z"));
        // Text made only of spaces gives an invalid date-time. Surrounding spaces are trimmed
        // before parsing.
        QVERIFY(!parseStixTimestamp(QStringLiteral("  ")).isValid());
        QCOMPARE(parseStixTimestamp(QStringLiteral(" 2024-02-03T04:05:06+01:00 ")),
                 QDateTime(QDate(2024, 2, 3), QTime(3, 5, 6), Qt::UTC));
        // Finer than the millisecond: cut, never a later instant.
        QCOMPARE(parseStixTimestamp(QStringLiteral("2014-10-31T23:59:59.999999Z")),
                 QDateTime(QDate(2014, 10, 31), QTime(23, 59, 59, 999), Qt::UTC));
        QCOMPARE(parseStixTimestamp(QStringLiteral("2014-10-31T15:52:13.5Z")),
                 QDateTime(QDate(2014, 10, 31), QTime(15, 52, 13, 500), Qt::UTC));
        // Without a zone: local time, here Paris; a date alone: the start of that day.
        const ScopedTimeZone paris(ScopedTimeZone::kParis);
        QCOMPARE(parseStixTimestamp(QStringLiteral("2020-01-01T12:00:00")), QDateTime(QDate(2020, 1, 1), QTime(11, 0), Qt::UTC));
        QCOMPARE(parseStixTimestamp(QStringLiteral("2020-01-01")), QDateTime(QDate(2019, 12, 31), QTime(23, 0), Qt::UTC));
        QCOMPARE(parseStixTimestamp(QStringLiteral("2020-01-01")).timeSpec(), Qt::UTC);
        // On 2021-03-28 Paris clocks jump from 02:00 to 03:00, so 02:30 local does not exist. It
        // is read as 01:30:00.250 UTC, as if at the winter offset.
        QCOMPARE(parseStixTimestamp(QStringLiteral("2021-03-28T02:30:00.250")),
                 QDateTime(QDate(2021, 3, 28), QTime(1, 30, 0, 250), Qt::UTC));
    }

    void exportObjects()
    {
        Graph g;
        Node plain;
        plain.id = QStringLiteral("n1");
        // Duplicate keys test which value wins. The first pattern is written, and the empty labels
        // are passed over for "a, b". stix:id and stix:name do not override the written id or
        // name. The unprefixed "ip" attribute goes into "x_kalvio_attributes".
        plain.attrs = {{QString(), QStringLiteral("stix:pattern"), QStringLiteral("premier")},
                       {QString(), QStringLiteral("stix:pattern"), QStringLiteral("second")},
                       {QString(), QStringLiteral("stix:labels"), QString()},
                       {QString(), QStringLiteral("stix:labels"), QStringLiteral("a, b")},
                       {QString(), QStringLiteral("stix:id"), QStringLiteral("usurpé")},
                       {QString(), QStringLiteral("stix:name"), QStringLiteral("usurpé")},
                       {QString(), QStringLiteral("stix:confidence"), QStringLiteral("70")},
                       {QString(), QStringLiteral("ip"), QStringLiteral("hors stix")}};
        // At UTC−2, so the start goes out as 14:00Z. The end below is set but invalid, and no end
        // property is written for it.
        plain.validity.start = QDateTime(QDate(2024, 1, 1), QTime(12, 0), QTimeZone(-7200));
        plain.validity.end = QDateTime(); // set but invalid
        g.nodes.insert(plain.id, plain);
        Node named;
        named.id = QStringLiteral("n2");
        named.type = QStringLiteral("malware");
        named.label = QStringLiteral("Poison Ivy");
        named.description = QStringLiteral("rat");
        // A malware node with is_family and types. Its own "created" must go out unchanged.
        named.attrs = {{QString(), QStringLiteral("stix:is_family"), QStringLiteral("true")},
                       {QString(), QStringLiteral("stix:malware_types"), QStringLiteral("remote-access-trojan, backdoor")},
                       {QString(), QStringLiteral("stix:created"), QStringLiteral("2000-01-01T00:00:00.000Z")}};
        g.nodes.insert(named.id, named);
        Edge e;
        e.id = QStringLiteral("e1");
        e.src = plain.id;
        e.dst = named.id;
        e.label = QStringLiteral("utilise");
        // An int, a numeric text, a bool and a usurping source_ref. Only the int becomes a number;
        // the source_ref is replaced by the written end.
        e.attrMap.insert(QStringLiteral("stix:confidence"), 85);
        e.attrMap.insert(QStringLiteral("stix:note"), QStringLiteral("85"));
        e.attrMap.insert(QStringLiteral("stix:flag"), true);
        e.attrMap.insert(QStringLiteral("stix:source_ref"), QStringLiteral("usurpé"));
        e.attrMap.insert(QStringLiteral("local"), QStringLiteral("non"));
        g.edges.insert(e.id, e);
        Edge typed;
        // Already in STIX form. This relation has no target, and its label differs from its type.
        typed.id = QStringLiteral("relationship--8e231463-6b3e-4be6-9c44-56999d8c1d80");
        typed.src = QStringLiteral("indicator--2e17f6fe-3a4d-438a-911a-e509ba1b9933");
        typed.type = QStringLiteral("uses");
        typed.label = QStringLiteral("ignoré");
        typed.attrMap.insert(QStringLiteral("stix:value"), QStringLiteral("valeur"));
        g.edges.insert(typed.id, typed);

        QString message;
        const QJsonObject bundle = exportToJson(g, &message);
        // Two nodes and two relations, four objects in all.
        QCOMPARE(message, QStringLiteral("Export STIX terminé : 4 objets dans le bundle."));
        QCOMPARE(bundle.keys(), QStringList({"id", "objects", "type"}));
        QCOMPARE(bundle.value(QLatin1String("type")).toString(), QStringLiteral("bundle"));
        QVERIFY(isStixId(bundle.value(QLatin1String("id")).toString(), QStringLiteral("bundle")));
        const QJsonArray objects = bundle.value(QLatin1String("objects")).toArray();
        QCOMPARE(objects.size(), 4);
        // Nodes come first in sorted id order ("n1", "n2"), then relations ("e1" sorts before
        // "relationship--"), so index 2 is e1.
        QCOMPARE(objects.at(2).toObject().value(QLatin1String("type")).toString(), QStringLiteral("relationship"));

        // No type: a custom object, shaped as an observable, with an id made from the Kalvio id;
        // texts take the types of the common properties, Kalvio's fields its own properties.
        const QJsonObject n1 = objectByKalvioId(bundle, QStringLiteral("n1"));
        QCOMPARE(n1.value(QLatin1String("type")).toString(), QStringLiteral("x-kalvio-node"));
        QVERIFY(isStixId(n1.value(QLatin1String("id")).toString(), QStringLiteral("x-kalvio-node")));
        QCOMPARE(n1.value(QLatin1String("x_kalvio_type")), QJsonValue(QString()));
        QCOMPARE(n1.value(QLatin1String("pattern")).toString(), QStringLiteral("premier"));
        QCOMPARE(n1.value(QLatin1String("labels")), QJsonValue(QJsonArray({QStringLiteral("a"), QStringLiteral("b")})));
        QCOMPARE(n1.value(QLatin1String("confidence")), QJsonValue(70.0));
        QCOMPARE(n1.value(QLatin1String("x_kalvio_valid_from")).toString(), QStringLiteral("2024-01-01T14:00:00.000Z"));
        QCOMPARE(n1.value(QLatin1String("x_kalvio_attributes")),
                 QJsonValue(QJsonArray{QJsonObject{{"key", "ip"}, {"value", "hors stix"}}}));
        // The exact key set proves nothing else was written: no x_kalvio_valid_until for the
        // invalid end, and no name or extra id.
        QCOMPARE(n1.keys(), QStringList({"confidence", "id", "labels", "pattern", "spec_version", "type",
                                         "x_kalvio_attributes", "x_kalvio_id", "x_kalvio_type", "x_kalvio_valid_from"}));

        // A STIX type whose schema accepts the object keeps it; the label goes out as its name.
        const QJsonObject n2 = objectByKalvioId(bundle, QStringLiteral("n2"));
        QCOMPARE(n2.value(QLatin1String("type")).toString(), QStringLiteral("malware"));
        QVERIFY(isStixId(n2.value(QLatin1String("id")).toString(), QStringLiteral("malware")));
        QVERIFY(!n2.contains(QLatin1String("x_kalvio_type")));
        QVERIFY(!n2.contains(QLatin1String("value")));
        QCOMPARE(n2.value(QLatin1String("name")).toString(), QStringLiteral("Poison Ivy"));
        QCOMPARE(n2.value(QLatin1String("description")).toString(), QStringLiteral("rat"));
        QCOMPARE(n2.value(QLatin1String("is_family")), QJsonValue(true));
        QCOMPARE(n2.value(QLatin1String("malware_types")),
                 QJsonValue(QJsonArray({QStringLiteral("remote-access-trojan"), QStringLiteral("backdoor")})));
        // Its own "created" goes back out; "modified" cannot be older.
        QCOMPARE(n2.value(QLatin1String("created")).toString(), QStringLiteral("2000-01-01T00:00:00.000Z"));
        // With no "modified" kept, it takes the "created" value.
        QCOMPARE(n2.value(QLatin1String("modified")), n2.value(QLatin1String("created")));
        QVERIFY(!n2.contains(QLatin1String("x_kalvio_timestamps_at_export")));

        const QJsonObject e1 = objectByKalvioId(bundle, QStringLiteral("e1"));
        QVERIFY(isStixId(e1.value(QLatin1String("id")).toString(), QStringLiteral("relationship")));
        // A relation without type is written as "related-to", and its label goes under
        // x_kalvio_label.
        QCOMPARE(e1.value(QLatin1String("relationship_type")).toString(), QStringLiteral("related-to"));
        QCOMPARE(e1.value(QLatin1String("x_kalvio_label")).toString(), QStringLiteral("utilise"));
        QVERIFY(!e1.contains(QLatin1String("value")));
        // The ends point at the written ids of their nodes; Kalvio's own ends ride along.
        QCOMPARE(e1.value(QLatin1String("source_ref")), n1.value(QLatin1String("id")));
        QCOMPARE(e1.value(QLatin1String("target_ref")), n2.value(QLatin1String("id")));
        QCOMPARE(e1.value(QLatin1String("x_kalvio_source_ref")).toString(), QStringLiteral("n1"));
        QCOMPARE(e1.value(QLatin1String("confidence")), QJsonValue(85.0));
        QCOMPARE(e1.value(QLatin1String("note")), QJsonValue(QStringLiteral("85")));
        QCOMPARE(e1.value(QLatin1String("flag")), QJsonValue(true));
        QCOMPARE(e1.value(QLatin1String("x_kalvio_attributes")),
                 QJsonValue(QJsonArray{QJsonObject{{"key", "local"}, {"value", "non"}}}));
        // Relations made in Kalvio take the export's time, the same for all, and say so.
        QVERIFY(e1.value(QLatin1String("created")).toString().endsWith(QLatin1Char('Z')));
        // Relations without their own times take the export time for both "created" and
        // "modified", flagged by x_kalvio_timestamps_at_export. All such objects in one export
        // share that time.
        QCOMPARE(e1.value(QLatin1String("modified")), e1.value(QLatin1String("created")));
        QCOMPARE(e1.value(QLatin1String("x_kalvio_timestamps_at_export")), QJsonValue(true));
        // Ids and ends already in STIX form stay as they are; a "stix:value" is a property like any other.
        const QJsonObject e2 = objectById(bundle, typed.id);
        QCOMPARE(e2.value(QLatin1String("relationship_type")).toString(), QStringLiteral("uses"));
        QCOMPARE(e2.value(QLatin1String("value")).toString(), QStringLiteral("valeur"));
        QCOMPARE(e2.value(QLatin1String("x_kalvio_label")).toString(), QStringLiteral("ignoré"));
        QCOMPARE(e2.value(QLatin1String("created")), e1.value(QLatin1String("created")));
        QVERIFY(!e2.contains(QLatin1String("x_kalvio_id")));
        QCOMPARE(e2.value(QLatin1String("source_ref")).toString(), typed.src);
        QVERIFY(!e2.contains(QLatin1String("x_kalvio_source_ref")));
        // With no target, an x-kalvio-node id is made and the empty Kalvio end rides along as
        // x_kalvio_target_ref.
        QVERIFY(isStixId(e2.value(QLatin1String("target_ref")).toString(), QStringLiteral("x-kalvio-node")));
        QCOMPARE(e2.value(QLatin1String("x_kalvio_target_ref")), QJsonValue(QString()));

        // Indented; a new bundle id each time, the same object ids.
        QVERIFY(readTestFile(path("out.json")).contains("\n    \"objects\": ["));
        const QJsonObject again = exportToJson(g);
        // Each export draws a new bundle id, while object ids stay the same from one export to the
        // next.
        QVERIFY(again.value(QLatin1String("id")) != bundle.value(QLatin1String("id")));
        QCOMPARE(objectIds(again), objectIds(bundle));
    }

    void nodeForms_data()
    {
        QTest::addColumn<int>("row");
        const QList<NodeForm> forms = nodeFormCases();
        // Rows carry an index into nodeFormCases, since a Node cannot be a QTest column here.
        for (int row = 0; row < forms.size(); ++row)
            QTest::newRow(qPrintable(forms.at(row).name)) << row;
    }

    // A node keeps its STIX type only where that type's schema accepts the object; its label goes
    // under the name that type has for it, else under Kalvio's own.
    void nodeForms()
    {
        QFETCH(int, row);
        const NodeForm form = nodeFormCases().at(row);
        const Node &node = form.node;
        Graph g;
        g.nodes.insert(node.id, node);
        const QJsonObject bundle = exportToJson(g);
        const QJsonObject obj = bundle.value(QLatin1String("objects")).toArray().at(0).toObject();
        QCOMPARE(obj.value(QLatin1String("type")).toString(), form.written);
        QVERIFY(isStixId(obj.value(QLatin1String("id")).toString(), form.written));
        // x_kalvio_type appears exactly when the written type differs from the node's, and
        // x_kalvio_id exactly when the written id differs.
        QCOMPARE(obj.contains(QLatin1String("x_kalvio_type")), form.written != node.type);
        QCOMPARE(obj.contains(QLatin1String("x_kalvio_id")), obj.value(QLatin1String("id")).toString() != node.id);
        // Observables and custom objects carry no "created"; domain objects need one.
        const bool custom = form.written.startsWith(QLatin1String("x-"));
        const bool observable = form.written == QLatin1String("ipv4-addr") || form.written == QLatin1String("directory");
        QCOMPARE(obj.contains(QLatin1String("created")), !custom && !observable);
        // spec_version is absent for the two observables and for x-mitre-tactic, and present for
        // every other form, including x-kalvio- types.
        QCOMPARE(obj.contains(QLatin1String("spec_version")), !observable && form.written != QLatin1String("x-mitre-tactic"));
        // Only the property named by labelAs carries the label; the other two must be absent.
        for (const char *name : {"name", "value", "x_kalvio_label"})
            QCOMPARE(obj.value(QLatin1String(name)).toString(),
                     form.labelAs == QLatin1String(name) ? node.label : QString());
        // An observable's description goes out under x_kalvio_description, any other under
        // description.
        if (!node.description.isEmpty())
            QCOMPARE(obj.value(QLatin1String(observable ? "x_kalvio_description" : "description")).toString(),
                     node.description);

        Graph back;
        QVERIFY(importStix(path("out.json"), &back));
        // An empty label comes back as the node id, and the type and description come back
        // unchanged.
        QCOMPARE(back.nodes.value(node.id).label, node.label.isEmpty() ? node.id : node.label);
        QCOMPARE(back.nodes.value(node.id).type, node.type);
        QCOMPARE(back.nodes.value(node.id).description, node.description);
    }

    // Values that the schema of a typed object refuses go out among Kalvio's leftovers.
    void leftoverProperties()
    {
        Graph g = analystGraph();
        const QJsonObject bundle = exportToJson(g);
        const QJsonObject identity = objectByKalvioId(bundle, QStringLiteral("id1"));
        QCOMPARE(identity.value(QLatin1String("type")).toString(), QStringLiteral("identity"));
        QCOMPARE(identity.value(QLatin1String("confidence")), QJsonValue(70.0));
        QCOMPARE(identity.value(QLatin1String("x_kalvio_properties")).toObject(),
                 QJsonObject({{QStringLiteral("Mon attribut"), QStringLiteral("x")},
                              {QStringLiteral("revoked"), QStringLiteral("peut-être")}}));
        // A value out of the schema's bounds rides along; the relation keeps its other properties.
        const QJsonObject r4 = objectByKalvioId(bundle, QStringLiteral("r4"));
        QCOMPARE(r4.value(QLatin1String("type")).toString(), QStringLiteral("relationship"));
        QVERIFY(!r4.contains(QLatin1String("confidence")));
        QCOMPARE(r4.value(QLatin1String("x_kalvio_properties")).toObject(),
                 QJsonObject({{QStringLiteral("confidence"), QStringLiteral("150")}}));
        QCOMPARE(r4.value(QLatin1String("x_note")).toString(), QStringLiteral("gardée"));
        const QJsonObject r1 = objectByKalvioId(bundle, QStringLiteral("r1"));
        // The accented type is written without its accent as relationship_type, and the original
        // text rides along in x_kalvio_type.
        QCOMPARE(r1.value(QLatin1String("relationship_type")).toString(), QStringLiteral("resout"));
        QCOMPARE(r1.value(QLatin1String("x_kalvio_type")).toString(), QStringLiteral("résout"));
        const QJsonObject s1 = objectByKalvioId(bundle, QStringLiteral("s1"));
        QCOMPARE(s1.value(QLatin1String("type")).toString(), QStringLiteral("sighting"));
        QCOMPARE(s1.value(QLatin1String("count")), QJsonValue(3.0));
        QVERIFY(!s1.contains(QLatin1String("source_ref")));
    }

    // Kalvio's import of its export gives the graph back: ids, types, labels, descriptions,
    // validity, the analyst's own attributes and the "stix:" ones (but those the record's fields
    // stand for), relation ends, labels and attributes.
    void analystGraphSurvivesExport()
    {
        const Graph g = analystGraph();
        QVERIFY(exportStix(path("analyst.json"), g));
        Graph back;
        QString message;
        QVERIFY(importStix(path("analyst.json"), &back, &message));
        QCOMPARE(message, QStringLiteral("Import STIX terminé: %1 nœuds, %2 relations ajoutés.")
                              .arg(g.nodes.size()).arg(g.edges.size()));
        // Names the record's own fields stand for: such "stix:" attributes are not written.
        const QStringList fields{"type", "id", "spec_version", "value", "name", "description", "valid_from",
                                 "valid_until"};
        for (const Node &n : g.nodes) {
            QVERIFY2(back.nodes.contains(n.id), qPrintable(n.id));
            const Node b = back.nodes.value(n.id);
            QCOMPARE(b.type, n.type);
            QCOMPARE(b.label, n.label.isEmpty() ? n.id : n.label);
            QCOMPARE(b.description, n.description);
            QCOMPARE(b.validity.start, n.validity.start);
            QCOMPARE(b.validity.end, n.validity.end);
            QMap<QString, QString> expected;
            for (const Attribute &a : n.attrs) {
                const bool stix = a.key.startsWith(QLatin1String("stix:"));
                // Non-"stix:" attributes are always expected. A "stix:" attribute is expected only
                // when non-empty, is the first with that key, and is not a field name. This
                // mirrors exportObjects, where the first value wins and empty ones are skipped.
                if (!stix || (!a.value.isEmpty() && !expected.contains(a.key) && !fields.contains(a.key.mid(5))))
                    expected.insert(a.key, a.value);
            }
            QMap<QString, QString> got;
            for (const Attribute &a : b.attrs)
                got.insert(a.key, a.value);
            QCOMPARE(got, expected);
        }
        for (const Edge &e : g.edges) {
            QVERIFY2(back.edges.contains(e.id), qPrintable(e.id));
            const Edge b = back.edges.value(e.id);
            QCOMPARE(b.src, e.src);
            QCOMPARE(b.dst, e.dst);
            QCOMPARE(b.type, e.type);
            QCOMPARE(b.label, e.label);
            QCOMPARE(b.description, e.description);
            QCOMPARE(b.validity.start, e.validity.start);
            QCOMPARE(b.validity.end, e.validity.end);
            QMap<QString, QString> expected;
            // Edge attributes are compared as text, so the int 85 and the text "85" match.
            for (auto it = e.attrMap.cbegin(); it != e.attrMap.cend(); ++it)
                expected.insert(it.key(), it.value().toString());
            QMap<QString, QString> got;
            for (auto it = b.attrMap.cbegin(); it != b.attrMap.cend(); ++it)
                got.insert(it.key(), it.value().toString());
            QCOMPARE(got, expected);
        }
        // A second export writes the same objects, but for the export time that the objects made
        // in Kalvio take as "created" and "modified" (one time for the whole export).
        QVERIFY(exportStix(path("analyst2.json"), g));
        // Removes "created" and "modified" from objects flagged as stamped at export, and collects
        // their values. The rest of each object must then be equal between the two exports.
        auto timeless = [](const QString &file, QSet<QString> *times) {
            QJsonArray objects =
                QJsonDocument::fromJson(readTestFile(file)).object().value(QLatin1String("objects")).toArray();
            for (qsizetype i = 0; i < objects.size(); ++i) {
                QJsonObject obj = objects.at(i).toObject();
                if (obj.value(QLatin1String("x_kalvio_timestamps_at_export")).toBool()) {
                    times->insert(obj.take(QLatin1String("created")).toString());
                    times->insert(obj.take(QLatin1String("modified")).toString());
                }
                objects[i] = obj;
            }
            return objects;
        };
        QSet<QString> firstTimes, secondTimes;
        QCOMPARE(timeless(path("analyst2.json"), &secondTimes), timeless(path("analyst.json"), &firstTimes));
        // Each export used a single time for all its stamped objects.
        QCOMPARE(firstTimes.size(), 1);
        QCOMPARE(secondTimes.size(), 1);
    }

    // The OASIS schemas accept every export: the example bundles and the made ones imported then
    // exported, at once and after a save and reopening of the project, and a graph built in Kalvio.
    void exportsAreValidStix()
    {
        QStringList files;
        for (const QString &folder : {stixDataDir(), madeDataDir()}) {
            const QDir data(folder);
            // Each file found in either folder gives two exports, one straight after import and
            // one after a save and reload, each in its own project folder.
            for (const QString &file : data.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
                Graph g;
                QVERIFY(importStix(data.filePath(file), &g));
                files << path(qPrintable(QStringLiteral("again-") + file));
                QVERIFY(exportStix(files.last(), g));
                files << path(qPrintable(QStringLiteral("reopened-") + file));
                QVERIFY(exportStix(files.last(), throughProject(g, dir_.filePath(QStringLiteral("valid-") + file))));
            }
        }
        // 5 example and 2 made bundles, two exports each, so 14 files; a different count means the
        // data folders changed.
        QCOMPARE(files.size(), 2 * (5 + 2));
        files << path("analyst.json");
        QVERIFY(exportStix(files.last(), analystGraph()));
        Graph forms;
        for (const NodeForm &form : nodeFormCases())
            forms.nodes.insert(form.node.id, form.node);
        files << path("forms.json");
        QVERIFY(exportStix(files.last(), forms));

        QString skip;
        const QString problems = oasisProblems(files, &skip);
        // Only this slot turns a missing jsonschema into a skip; the others pass without checking.
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // The check itself refuses what it must: today's form of an export.
        writeTestFile(path("old.json"), R"({"type":"bundle","id":"bundle--1","spec_version":"2.1","objects":[
            {"type":"IP","id":"n1","spec_version":"2.1","labels":"a, b","value":"10.0.0.1"}]})");
        QVERIFY(!oasisProblems({path("old.json")}, &skip).isEmpty());
    }

    void exportEmptyAndFailures()
    {
        QString message;
        // An empty graph still writes a bundle with an empty objects array. It also writes
        // out.json, which serves below as the file to preserve.
        const QJsonObject empty = exportToJson(Graph(), &message);
        QCOMPARE(message, QStringLiteral("Export STIX terminé : 0 objets dans le bundle."));
        QVERIFY(empty.value(QLatin1String("objects")).isArray());
        QVERIFY(empty.value(QLatin1String("objects")).toArray().isEmpty());

        // The folder does not exist, so export fails with the unwritable-file message.
        const QString unwritable = path("no/such/folder/out.json");
        QVERIFY(!exportStix(unwritable, Graph(), &message));
        QCOMPARE(message, QStringLiteral("Impossible d'écrire le fichier STIX: ") + unwritable);

        // An interrupted write leaves the previous file as it was.
        Graph big;
        for (int i = 0; i < 100; ++i) {
            Node n;
            n.id = QStringLiteral("node-%1").arg(i);
            n.label = QStringLiteral("un libellé");
            big.nodes.insert(n.id, n);
        }
        // The bytes of the empty bundle written just above.
        const QByteArray before = readTestFile(path("out.json"));
        bool ok = true;
        {
            // Limits file size to slightly more than the old file. The 100-node export exceeds it,
            // and the limit ends with the scope.
            FileSizeLimit limit(before.size() + 10);
            if (!limit.active())
                QSKIP("no file size limit on this platform");
            ok = exportStix(path("out.json"), big, &message);
        }
        QVERIFY(!ok);
        QCOMPARE(message, QStringLiteral("Erreur lors de l'enregistrement du fichier STIX."));
        // After the failed write, out.json still holds exactly its earlier bytes.
        QCOMPARE(readTestFile(path("out.json")), before);
    }
};

KALVIO_TEST(TestStix)
#include "tst_stix.moc"

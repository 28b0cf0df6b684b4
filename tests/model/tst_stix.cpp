#include "common/filesizelimit.h"
#include "common/testfiles.h"
#include "common/testregistry.h"
#include "common/verifygraph.h"

#include "model/graph.h"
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

namespace {

QString stixDataDir()
{
    return QStringLiteral(KALVIO_STIX21_DIR);
}

QString attrValue(const Node &node, const QString &key)
{
    for (const Attribute &a : node.attrs) {
        if (a.key == key)
            return a.value;
    }
    return QStringLiteral("<absent>");
}

QDateTime stixTime(const char *iso)
{
    return QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs).toUTC();
}

bool isStixId(const QString &id, const QString &type)
{
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return id.startsWith(type + QLatin1String("--")) && uuid.match(id.mid(type.size() + 2)).hasMatch();
}

// The written object of a Kalvio record.
QJsonObject objectByKalvioId(const QJsonObject &bundle, const QString &id)
{
    const QJsonArray objects = bundle.value(QLatin1String("objects")).toArray();
    for (const QJsonValue &v : objects) {
        if (v.toObject().value(QLatin1String("x_kalvio_id")).toString() == id)
            return v.toObject();
    }
    return QJsonObject();
}

QStringList objectIds(const QJsonObject &bundle)
{
    QStringList ids;
    const QJsonArray objects = bundle.value(QLatin1String("objects")).toArray();
    for (const QJsonValue &v : objects)
        ids << v.toObject().value(QLatin1String("id")).toString();
    ids.sort();
    return ids;
}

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

struct NodeForm
{
    QString name;
    Node node;
    QString written; // the type of the exported object
};

// Nodes as analysts make them, and as imports leave them, with the type each is written as.
QList<NodeForm> nodeFormCases()
{
    Node indicator = makeStixNode("i1", "indicator", "C2",
                                  {{"pattern", QStringLiteral("[ipv4-addr:value = '203.0.113.7']")},
                                   {"pattern_type", QStringLiteral("stix")},
                                   {"indicator_types", QStringLiteral("malicious-activity, attribution")},
                                   {"kill_chain_phases", QString::fromUtf8(R"({"kill_chain_name":"lockheed","phase_name":"c2"})")}});
    indicator.validity.start = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    Node identity = makeStixNode("id1", "identity", "CERT",
                                 {{"labels", QStringLiteral("cert, national")},
                                  {"confidence", QStringLiteral("70")},
                                  {"revoked", QStringLiteral("peut-être")},
                                  {"Mon attribut", QStringLiteral("x")},
                                  {"x_source", QStringLiteral("OSINT")},
                                  {"external_references", QString::fromUtf8(R"({"source_name":"cert","url":"https://cert.example/avis"})")}});
    identity.validity.end = QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 5), Qt::UTC);
    identity.description = QStringLiteral("Équipe\nnationale");
    Node group = makeStixNode("g1", "groupe", "Groupe");
    group.isGroup = true;
    return {
        {QStringLiteral("indicator"), indicator, QStringLiteral("indicator")},
        {QStringLiteral("indicator without pattern"), makeStixNode("i2", "indicator", "sans motif"),
         QStringLiteral("x-kalvio-indicator")},
        {QStringLiteral("ip address"), makeStixNode("ip1", "ipv4-addr", "203.0.113.7"), QStringLiteral("ipv4-addr")},
        {QStringLiteral("not an ip address"), makeStixNode("ip2", "ipv4-addr", "serveur"),
         QStringLiteral("x-kalvio-ipv4-addr")},
        {QStringLiteral("malware family"),
         makeStixNode("m1", "malware", "Emotet", {{"is_family", QStringLiteral("true")}, {"aliases", QStringLiteral("Heodo, Geodo")}}),
         QStringLiteral("malware")},
        {QStringLiteral("malware without is_family"), makeStixNode("m2", "malware", "Inconnu"),
         QStringLiteral("x-kalvio-malware")},
        {QStringLiteral("identity with refused values"), identity, QStringLiteral("identity")},
        {QStringLiteral("kalvio type"), makeStixNode("k1", "IP", "198.51.100.1", {{"labels", QStringLiteral("a")}}),
         QStringLiteral("x-kalvio-ip")},
        {QStringLiteral("accented type"), makeStixNode("k2", "Société écran", "Shell SARL"),
         QStringLiteral("x-kalvio-societe-ecran")},
        {QStringLiteral("no type"), makeStixNode("k3", "", ""), QStringLiteral("x-kalvio-node")},
        {QStringLiteral("stix type in capitals"), makeStixNode("k4", " MalWare ", "x"), QStringLiteral("x-kalvio-malware")},
        {QStringLiteral("relationship as node type"), makeStixNode("k5", "relationship", "r"),
         QStringLiteral("x-kalvio-relationship")},
        {QStringLiteral("group"), group, QStringLiteral("x-kalvio-groupe")},
    };
}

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
    Graph g;
    for (const NodeForm &form : nodeFormCases())
        g.nodes.insert(form.node.id, form.node);
    QList<Edge> edges{makeStixEdge("r1", "k1", "k2", "résout", "résout"),
                      makeStixEdge("r2", "i1", "m1", "indicates", "indique"),
                      makeStixEdge("r3", "k1", "absent", "", "lien"),
                      makeStixEdge("r4", "k3", "m1", "uses", "utilise"),
                      makeStixEdge("s1", "", "", "", "vu")};
    edges[1].attrMap.insert(QStringLiteral("stix:confidence"), 85);
    edges[1].validity.start = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    edges[1].validity.end = QDateTime(QDate(2024, 3, 2), QTime(8, 0), Qt::UTC);
    edges[1].description = QStringLiteral("vu dans le trafic");
    edges[3].attrMap.insert(QStringLiteral("stix:confidence"), QStringLiteral("150"));
    edges[3].attrMap.insert(QStringLiteral("stix:x_note"), QStringLiteral("gardée"));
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
    const QStringList arguments =
        QStringList{QStringLiteral(KALVIO_STIX_VALIDATOR), stixDataDir() + QLatin1String("/schemas")} + files;
    for (const QString &python : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess process;
        process.start(python, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            continue;
        if (process.exitCode() == 3) // this Python has no jsonschema
            continue;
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

class TestStix : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    QString path(const char *name) const { return dir_.filePath(QLatin1String(name)); }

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
    void initTestCase() { QVERIFY(dir_.isValid()); }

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
        if (!QFileInfo::exists(dataFile(file)))
            QSKIP(qPrintable(QStringLiteral("STIX 2.1 examples not found in %1").arg(stixDataDir())));

        Graph g;
        QString message;
        QVERIFY(importStix(dataFile(file), &g, &message));
        QCOMPARE(message, QStringLiteral("Import STIX terminé: %1 nœuds, %2 relations ajoutés.").arg(nodes).arg(relations));
        QCOMPARE(g.nodes.size(), nodes);
        QCOMPARE(g.edges.size(), relations);

        const QStringList nodeFields{"type", "id", "spec_version", "created", "modified", "name", "value",
                                     "description", "valid_from", "valid_until", "confidence"};
        const QStringList edgeFields{"type", "id", "spec_version", "created", "modified", "relationship_type",
                                     "source_ref", "target_ref", "description", "start_time", "stop_time"};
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
                QCOMPARE(*e.validity.start, stixTime(qPrintable(obj.value(QLatin1String("created")).toString())));
                for (auto it = obj.begin(); it != obj.end(); ++it) {
                    if (!edgeFields.contains(it.key()))
                        QCOMPARE(e.attrMap.value(QStringLiteral("stix:") + it.key()).toString(), jsonValueToText(*it));
                }
                QCOMPARE(e.attrs.size(), e.attrMap.size());
            } else {
                QVERIFY2(g.nodes.contains(id), qPrintable(id));
                const Node n = g.nodes.value(id);
                QCOMPARE(n.type, obj.value(QLatin1String("type")).toString());
                QCOMPARE(n.description, obj.value(QLatin1String("description")).toString());
                int expectedAttrs = 0;
                for (auto it = obj.begin(); it != obj.end(); ++it) {
                    if (nodeFields.contains(it.key()))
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
        if (!QFileInfo::exists(dataFile(QStringLiteral("indicators-for-C2-with-COA.json"))))
            QSKIP(qPrintable(QStringLiteral("STIX 2.1 examples not found in %1").arg(stixDataDir())));
        Graph g;
        QVERIFY(importStix(dataFile(QStringLiteral("indicators-for-C2-with-COA.json")), &g));
        QVERIFY(importStix(dataFile(QStringLiteral("malicious-email-indicator-with-attachment.json")), &g));
        QVERIFY(importStix(dataFile(QStringLiteral("infrastructure.json")), &g));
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
        QCOMPARE(*indicator.validity.end, QDateTime(QDate(2014, 5, 8), QTime(9, 0), Qt::UTC)); // "modified"
        QCOMPARE(indicator.shape, NodeShape::Circle);

        const Node malware = g.nodes.value(QStringLiteral("malware--fdd60b30-b67c-41e3-b0b9-f01faf20d111"));
        QCOMPARE(malware.shape, NodeShape::Square);
        QCOMPARE(malware.color, QColor(QStringLiteral("#f5c6cb")));
        QCOMPARE(attrValue(malware, QStringLiteral("stix:is_family")), QStringLiteral("true"));
        QCOMPARE(attrValue(malware, QStringLiteral("stix:malware_types")), QStringLiteral("remote-access-trojan"));

        // Microseconds are read to the millisecond.
        const Node email = g.nodes.value(QStringLiteral("indicator--8cf9236f-1b96-493d-98be-0c1c1e8b62d7"));
        QCOMPARE(*email.validity.start, QDateTime(QDate(2014, 10, 31), QTime(15, 52, 13, 128), Qt::UTC));
        QVERIFY(email.description.isEmpty());

        const Node phishing = g.nodes.value(QStringLiteral("attack-pattern--d7b066aa-4091-4276-a142-29d5d81c3484"));
        QCOMPARE(phishing.shape, NodeShape::Triangle);
        QCOMPARE(attrValue(phishing, QStringLiteral("stix:external_references")),
                 QStringLiteral("{\"external_id\":\"CAPEC-98\",\"source_name\":\"capec\"}"));

        const Node ip = g.nodes.value(QStringLiteral("ipv4-addr--1e4ffad7-0b88-41d4-ba4d-77d27490b956"));
        QCOMPARE(ip.label, QStringLiteral("198.51.100.3"));
        QVERIFY(!ip.validity.start && !ip.validity.end);
        QVERIFY(ip.attrs.isEmpty());

        const Node c2 = g.nodes.value(QStringLiteral("infrastructure--38c47d93-d984-4fd9-b87b-d69d0841628d"));
        QCOMPARE(c2.shape, NodeShape::Hexagon);
        QCOMPARE(c2.color, QColor(QStringLiteral("#d1ecf1")));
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
        QVERIFY(g.edges.contains(QStringLiteral("relationship--81f12913-1372-4c96-85ec-E9034ac98aba")));
    }

    // Every bundle of the folder, exported and imported again into an empty graph.
    void realBundlesSurviveExport()
    {
        const QDir data(stixDataDir());
        const QStringList files = data.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        if (files.isEmpty())
            QSKIP(qPrintable(QStringLiteral("STIX 2.1 examples not found in %1").arg(stixDataDir())));
        for (const QString &file : files) {
            Graph g;
            QVERIFY2(importStix(data.filePath(file), &g), qPrintable(file));
            QString message;
            QVERIFY(exportStix(path("again.json"), g, &message));
            QCOMPARE(message,
                     QStringLiteral("Export STIX terminé : %1 objets dans le bundle.").arg(g.nodes.size() + g.edges.size()));
            // Every object goes out with its own type and id: none had to become a custom object.
            QMap<QString, QString> typesById;
            for (const QJsonValue &v : QJsonDocument::fromJson(readTestFile(data.filePath(file))).object()
                                           .value(QLatin1String("objects")).toArray())
                typesById.insert(v[QLatin1String("id")].toString(), v[QLatin1String("type")].toString());
            QMap<QString, QString> written;
            for (const QJsonValue &v : QJsonDocument::fromJson(readTestFile(path("again.json"))).object()
                                           .value(QLatin1String("objects")).toArray())
                written.insert(v[QLatin1String("id")].toString(), v[QLatin1String("type")].toString());
            QCOMPARE(written, typesById);
            Graph back;
            QVERIFY(importStix(path("again.json"), &back));
            QCOMPARE(back.nodes.size(), g.nodes.size());
            QCOMPARE(back.edges.size(), g.edges.size());
            for (const Node &n : qAsConst(g.nodes)) {
                const Node b = back.nodes.value(n.id);
                QCOMPARE(b.type, n.type);
                QCOMPARE(b.label, n.label);
                QCOMPARE(b.description, n.description);
                QCOMPARE(b.validity.start, n.validity.start);
                QCOMPARE(b.validity.end, n.validity.end);
                QCOMPARE(b.shape, n.shape);
                QCOMPARE(b.attrs.size(), n.attrs.size());
                for (const Attribute &a : n.attrs)
                    QCOMPARE(attrValue(b, a.key), a.value);
            }
            for (const Edge &e : qAsConst(g.edges)) {
                const Edge b = back.edges.value(e.id);
                QCOMPARE(b.src, e.src);
                QCOMPARE(b.dst, e.dst);
                QCOMPARE(b.type, e.type);
                QCOMPARE(b.validity.start, e.validity.start);
                QCOMPARE(b.validity.end, e.validity.end);
                QVariantMap expected = e.attrMap;
                expected.insert(QStringLiteral("stix:value"), e.label); // the label comes back as "value"
                QCOMPARE(b.attrMap, expected);
            }
        }
    }

    void documentShapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<int>("relations");
        QTest::newRow("bundle without objects")
            << QByteArray(R"({"type":"bundle","id":"bundle--1"})") << true
            << "Import STIX terminé: 1 nœuds, 0 relations ajoutés." << 1 << 0;
        QTest::newRow("objects not an array")
            << QByteArray(R"({"type":"bundle","id":"bundle--1","objects":{}})") << true
            << "Import STIX terminé: 1 nœuds, 0 relations ajoutés." << 1 << 0;
        QTest::newRow("one relationship")
            << QByteArray(R"({"type":"relationship","id":"r1","source_ref":"a","target_ref":"b"})") << true
            << "Import STIX terminé: 0 nœuds, 1 relations ajoutés." << 0 << 1;
        QTest::newRow("array, non-objects skipped")
            << QByteArray(R"([{"type":"tool","id":"t1"}, 3, "x", null, {"type":"sighting","id":"s1"}])") << true
            << "Import STIX terminé: 1 nœuds, 1 relations ajoutés." << 1 << 1;
        QTest::newRow("relations before nodes")
            << QByteArray(R"([{"type":"relationship","id":"r1","source_ref":"t1"},{"type":"tool","id":"t1"}])") << true
            << "Import STIX terminé: 1 nœuds, 1 relations ajoutés." << 1 << 1;
        QTest::newRow("duplicate ids in one file")
            << QByteArray(R"([{"type":"tool","id":"t1","name":"a"},{"type":"tool","id":"t1","name":"b"}])") << true
            << "Import STIX terminé: 1 nœuds, 0 relations ajoutés." << 1 << 0;
        QTest::newRow("bare value") << QByteArray("42") << false << "Structure JSON inattendue pour STIX." << 0 << 0;
        QTest::newRow("bare string") << QByteArray("\"bundle\"") << false << "Structure JSON inattendue pour STIX." << 0
                                     << 0;
        // A sentence with the line, then the parser's text.
        QTest::newRow("broken") << QByteArray("{\"type\": ") << false
                                << "Le fichier STIX est incomplet ou mal formé (ligne 1).\n\nJSON invalide: " << 0 << 0;
        QTest::newRow("cut on line 3") << QByteArray("{\"type\": \"bundle\",\n\"objects\": [\n{\"type\": \"tool") << false
                                       << "Le fichier STIX est incomplet ou mal formé (ligne 3).\n\nJSON invalide: " << 0 << 0;
        QTest::newRow("empty file") << QByteArray() << false
                                    << "Le fichier STIX est incomplet ou mal formé (ligne 1).\n\nJSON invalide: " << 0 << 0;
    }

    void documentShapes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, nodes);
        QFETCH(int, relations);
        Graph g;
        QString text;
        QCOMPARE(importText(json, &g, &text), ok);
        if (message.endsWith(QLatin1String(": ")))
            QVERIFY2(text.startsWith(message) && text.size() > message.size(), qPrintable(text));
        else
            QCOMPARE(text, message);
        QCOMPARE(g.nodes.size(), nodes);
        QCOMPARE(g.edges.size(), relations);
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
        g.nodes.insert(QStringLiteral("keep"), Node{});
        QString text;
        int calls = 0;
        // Stopped in the relations' pass: the nodes of the first pass go too.
        QVERIFY(!importStix(path("many.json"), &g, &text, [&](qint64 done, qint64 total) {
            ++calls;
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
        QVERIFY(last > 900);
        QCOMPARE(g.nodes.size(), 301);
        QCOMPARE(g.edges.size(), 300);

        // An export stopped writes nothing; carried through, every object is counted.
        QVERIFY(!exportStix(path("out.json"), g, &text, [](qint64, qint64) { return false; }));
        QCOMPARE(text, QStringLiteral("Export annulé"));
        QVERIFY(!QFileInfo::exists(path("out.json")));
        qint64 total = 0;
        QVERIFY(exportStix(path("out.json"), g, &text, [&](qint64, qint64 all) {
            total = all;
            return true;
        }));
        QCOMPARE(total, 601);
        QVERIFY(QFileInfo::exists(path("out.json")));
    }

    void objectsWithoutId()
    {
        Graph g;
        const QByteArray json = R"([{"type":"tool","name":"nmap"},{"type":"relationship","source_ref":"x"}])";
        QVERIFY(importText(json, &g));
        QVERIFY(importText(json, &g));
        QCOMPARE(g.nodes.size(), 2);
        QCOMPARE(g.edges.size(), 2);
        for (auto it = g.nodes.cbegin(); it != g.nodes.cend(); ++it)
            QCOMPARE(it.key(), it->id);
        const Edge e = g.edges.begin().value();
        QCOMPARE(e.label, QStringLiteral("relationship"));
        QVERIFY(e.type.isEmpty());
        QCOMPARE(e.src, QStringLiteral("x"));
    }

    void nodeFields()
    {
        Graph g;
        QVERIFY(importText(R"([
            {"type":"indicator","id":"i1","name":"Nom","valid_from":"bad","created":"2020-01-02T03:04:05Z"},
            {"type":"ipv4-addr","id":"o1","name":"Nom","value":"1.2.3.4"},
            {"type":"note","id":"x1","valid_from":"2020-01-02T12:00:00+02:00","confidence":90,
             "labels":["a","b"],"aliases":"seul","zeta":null,"alpha":[1,0.5,true],"nested":{"b":1,"a":"x"}},
            {"type":" MalWare ","id":"m1"}
        ])", &g));
        const Node i1 = g.nodes.value(QStringLiteral("i1"));
        QCOMPARE(i1.label, QStringLiteral("Nom"));
        QCOMPARE(*i1.validity.start, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(g.nodes.value(QStringLiteral("o1")).label, QStringLiteral("1.2.3.4"));

        const Node x1 = g.nodes.value(QStringLiteral("x1"));
        QCOMPARE(x1.label, QStringLiteral("x1"));
        QCOMPARE(*x1.validity.start, QDateTime(QDate(2020, 1, 2), QTime(10, 0), Qt::UTC));
        QCOMPARE(x1.validity.start->timeSpec(), Qt::UTC);
        QCOMPARE(x1.attrs.size(), 4); // labels, aliases, alpha, nested; confidence and null dropped
        QCOMPARE(x1.attrs.at(0).key, QStringLiteral("stix:labels"));
        QCOMPARE(x1.attrs.at(0).value, QStringLiteral("a, b"));
        QVERIFY(!x1.attrs.at(0).id.isEmpty());
        QCOMPARE(x1.attrs.at(1).key, QStringLiteral("stix:aliases"));
        QCOMPARE(x1.attrs.at(2).key, QStringLiteral("stix:alpha"));
        QCOMPARE(x1.attrs.at(2).value, QStringLiteral("1, 0.5, true"));
        QVERIFY(x1.attrs.at(2).id.isEmpty());
        QCOMPARE(x1.attrs.at(3).value, QStringLiteral("{\"a\":\"x\",\"b\":1}"));

        const Node m1 = g.nodes.value(QStringLiteral("m1"));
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
        QCOMPARE(e.attrMap.size(), 2);
        QCOMPARE(e.attrMap.value(QStringLiteral("stix:confidence")), QVariant(QStringLiteral("85")));
        QCOMPARE(e.attrMap.value(QStringLiteral("stix:value")).toString(), QStringLiteral("étiquette"));
        QCOMPARE(e.attrs.size(), 2);
        QCOMPARE(e.attrs.at(0).key, QStringLiteral("stix:confidence"));
        QCOMPARE(e.attrs.at(0).value, QStringLiteral("85"));
        QVERIFY(e.attrs.at(0).id.isEmpty());
    }

    void valueText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << QByteArray(R"(" x ")") << " x ";
        QTest::newRow("integer") << QByteArray("85") << "85";
        QTest::newRow("fraction") << QByteArray("0.5") << "0.5";
        QTest::newRow("long") << QByteArray("123456789012345678") << "1.23456789012346e+17";
        QTest::newRow("bool") << QByteArray("false") << "false";
        QTest::newRow("null") << QByteArray("null") << "";
        QTest::newRow("nested array") << QByteArray(R"([["a","b"],"c"])") << "a, b, c";
        QTest::newRow("objects") << QByteArray(R"([{"k":1},{"k":"é"}])") << QStringLiteral("{\"k\":1}, {\"k\":\"é\"}");
    }

    void valueText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        QCOMPARE(jsonValueToText(value), text);
    }

    void timestamps()
    {
        QCOMPARE(toStixTimestamp(QDateTime()), QString());
        const QDateTime offset(QDate(2024, 2, 3), QTime(4, 5, 6, 7), QTimeZone(3600));
        QCOMPARE(toStixTimestamp(offset), QStringLiteral("2024-02-03T03:05:06.007Z"));
        QCOMPARE(toStixTimestamp(QDateTime(QDate(2024, 2, 3), QTime(4, 5), Qt::UTC)),
                 QStringLiteral("2024-02-03T04:05:00.000Z"));
        QVERIFY(!parseStixTimestamp(QStringLiteral("  ")).isValid());
        QCOMPARE(parseStixTimestamp(QStringLiteral(" 2024-02-03T04:05:06+01:00 ")),
                 QDateTime(QDate(2024, 2, 3), QTime(3, 5, 6), Qt::UTC));
    }

    void exportObjects()
    {
        Graph g;
        Node plain;
        plain.id = QStringLiteral("n1");
        plain.attrs = {{QString(), QStringLiteral("stix:pattern"), QStringLiteral("premier")},
                       {QString(), QStringLiteral("stix:pattern"), QStringLiteral("second")},
                       {QString(), QStringLiteral("stix:labels"), QString()},
                       {QString(), QStringLiteral("stix:labels"), QStringLiteral("a, b")},
                       {QString(), QStringLiteral("stix:id"), QStringLiteral("usurpé")},
                       {QString(), QStringLiteral("stix:name"), QStringLiteral("usurpé")},
                       {QString(), QStringLiteral("stix:confidence"), QStringLiteral("70")},
                       {QString(), QStringLiteral("ip"), QStringLiteral("hors stix")}};
        plain.validity.start = QDateTime(QDate(2024, 1, 1), QTime(12, 0), QTimeZone(-7200));
        plain.validity.end = QDateTime(); // set but invalid
        g.nodes.insert(plain.id, plain);
        Node named;
        named.id = QStringLiteral("n2");
        named.type = QStringLiteral("malware");
        named.label = QStringLiteral("Poison Ivy");
        named.description = QStringLiteral("rat");
        named.attrs = {{QString(), QStringLiteral("stix:is_family"), QStringLiteral("true")},
                       {QString(), QStringLiteral("stix:malware_types"), QStringLiteral("remote-access-trojan, backdoor")},
                       {QString(), QStringLiteral("stix:created"), QStringLiteral("2000-01-01T00:00:00.000Z")}};
        g.nodes.insert(named.id, named);
        Edge e;
        e.id = QStringLiteral("e1");
        e.src = plain.id;
        e.dst = named.id;
        e.label = QStringLiteral("utilise");
        e.attrMap.insert(QStringLiteral("stix:confidence"), 85);
        e.attrMap.insert(QStringLiteral("stix:note"), QStringLiteral("85"));
        e.attrMap.insert(QStringLiteral("stix:flag"), true);
        e.attrMap.insert(QStringLiteral("stix:source_ref"), QStringLiteral("usurpé"));
        e.attrMap.insert(QStringLiteral("local"), QStringLiteral("non"));
        g.edges.insert(e.id, e);
        Edge typed;
        typed.id = QStringLiteral("relationship--8e231463-6b3e-4be6-9c44-56999d8c1d80");
        typed.src = QStringLiteral("indicator--2e17f6fe-3a4d-438a-911a-e509ba1b9933");
        typed.type = QStringLiteral("uses");
        typed.label = QStringLiteral("ignoré");
        typed.attrMap.insert(QStringLiteral("stix:value"), QStringLiteral("valeur"));
        g.edges.insert(typed.id, typed);

        QString message;
        const QJsonObject bundle = exportToJson(g, &message);
        QCOMPARE(message, QStringLiteral("Export STIX terminé : 4 objets dans le bundle."));
        QCOMPARE(bundle.keys(), QStringList({"id", "objects", "type"}));
        QCOMPARE(bundle.value(QLatin1String("type")).toString(), QStringLiteral("bundle"));
        QVERIFY(isStixId(bundle.value(QLatin1String("id")).toString(), QStringLiteral("bundle")));
        const QJsonArray objects = bundle.value(QLatin1String("objects")).toArray();
        QCOMPARE(objects.size(), 4);
        QCOMPARE(objects.at(2).toObject().value(QLatin1String("type")).toString(), QStringLiteral("relationship"));

        // No type: a custom object, shaped as an observable, with an id made from the Kalvio id.
        const QJsonObject n1 = objectByKalvioId(bundle, QStringLiteral("n1"));
        QCOMPARE(n1.value(QLatin1String("type")).toString(), QStringLiteral("x-kalvio-node"));
        QVERIFY(isStixId(n1.value(QLatin1String("id")).toString(), QStringLiteral("x-kalvio-node")));
        QCOMPARE(n1.value(QLatin1String("x_kalvio_type")), QJsonValue(QString()));
        QVERIFY(!n1.contains(QLatin1String("value")) && !n1.contains(QLatin1String("name")));
        QCOMPARE(n1.value(QLatin1String("pattern")).toString(), QStringLiteral("premier"));
        QCOMPARE(n1.value(QLatin1String("labels")).toString(), QStringLiteral("a, b"));
        QCOMPARE(n1.value(QLatin1String("confidence")), QJsonValue(QStringLiteral("70")));
        QCOMPARE(n1.value(QLatin1String("valid_from")).toString(), QStringLiteral("2024-01-01T14:00:00.000Z"));
        QCOMPARE(n1.keys(), QStringList({"confidence", "id", "labels", "pattern", "spec_version", "type",
                                         "valid_from", "x_kalvio_id", "x_kalvio_type"}));

        // A STIX type whose schema accepts the object keeps it; texts take the schema's types.
        const QJsonObject n2 = objectByKalvioId(bundle, QStringLiteral("n2"));
        QCOMPARE(n2.value(QLatin1String("type")).toString(), QStringLiteral("malware"));
        QVERIFY(isStixId(n2.value(QLatin1String("id")).toString(), QStringLiteral("malware")));
        QVERIFY(!n2.contains(QLatin1String("x_kalvio_type")));
        QCOMPARE(n2.value(QLatin1String("value")).toString(), QStringLiteral("Poison Ivy"));
        QCOMPARE(n2.value(QLatin1String("name")).toString(), QStringLiteral("Poison Ivy"));
        QCOMPARE(n2.value(QLatin1String("description")).toString(), QStringLiteral("rat"));
        QCOMPARE(n2.value(QLatin1String("is_family")), QJsonValue(true));
        QCOMPARE(n2.value(QLatin1String("malware_types")),
                 QJsonValue(QJsonArray({QStringLiteral("remote-access-trojan"), QStringLiteral("backdoor")})));
        // "created" and "modified" are the export's own, as the schema asks of a domain object.
        QVERIFY(n2.value(QLatin1String("created")).toString().endsWith(QLatin1Char('Z')));
        QCOMPARE(n2.value(QLatin1String("modified")), n2.value(QLatin1String("created")));
        QVERIFY(n2.value(QLatin1String("created")).toString() != QLatin1String("2000-01-01T00:00:00.000Z"));

        const QJsonObject e1 = objectByKalvioId(bundle, QStringLiteral("e1"));
        QVERIFY(isStixId(e1.value(QLatin1String("id")).toString(), QStringLiteral("relationship")));
        QCOMPARE(e1.value(QLatin1String("relationship_type")).toString(), QStringLiteral("related-to"));
        QCOMPARE(e1.value(QLatin1String("value")).toString(), QStringLiteral("utilise"));
        // The ends point at the written ids of their nodes; Kalvio's own ends ride along.
        QCOMPARE(e1.value(QLatin1String("source_ref")), n1.value(QLatin1String("id")));
        QCOMPARE(e1.value(QLatin1String("target_ref")), n2.value(QLatin1String("id")));
        QCOMPARE(e1.value(QLatin1String("x_kalvio_source_ref")).toString(), QStringLiteral("n1"));
        QCOMPARE(e1.value(QLatin1String("confidence")), QJsonValue(85.0));
        QCOMPARE(e1.value(QLatin1String("note")), QJsonValue(QStringLiteral("85")));
        QCOMPARE(e1.value(QLatin1String("flag")), QJsonValue(true));
        QVERIFY(!e1.contains(QLatin1String("local")));
        // Ids and ends already in STIX form stay as they are.
        const QJsonObject e2 = objectById(bundle, typed.id);
        QCOMPARE(e2.value(QLatin1String("relationship_type")).toString(), QStringLiteral("uses"));
        QCOMPARE(e2.value(QLatin1String("value")).toString(), QStringLiteral("valeur"));
        QCOMPARE(e2.value(QLatin1String("source_ref")).toString(), typed.src);
        QVERIFY(!e2.contains(QLatin1String("x_kalvio_source_ref")));
        QVERIFY(isStixId(e2.value(QLatin1String("target_ref")).toString(), QStringLiteral("x-kalvio-node")));
        QCOMPARE(e2.value(QLatin1String("x_kalvio_target_ref")), QJsonValue(QString()));

        // Indented; a new bundle id each time, the same object ids.
        QVERIFY(readTestFile(path("out.json")).contains("\n    \"objects\": ["));
        const QJsonObject again = exportToJson(g);
        QVERIFY(again.value(QLatin1String("id")) != bundle.value(QLatin1String("id")));
        QCOMPARE(objectIds(again), objectIds(bundle));
    }

    void nodeForms_data()
    {
        QTest::addColumn<int>("row");
        const QList<NodeForm> forms = nodeFormCases();
        for (int row = 0; row < forms.size(); ++row)
            QTest::newRow(qPrintable(forms.at(row).name)) << row;
    }

    // A node keeps its STIX type only where that type's schema accepts the object.
    void nodeForms()
    {
        QFETCH(int, row);
        const Node node = nodeFormCases().at(row).node;
        const QString written = nodeFormCases().at(row).written;
        Graph g;
        g.nodes.insert(node.id, node);
        const QJsonObject obj = objectByKalvioId(exportToJson(g), node.id);
        QCOMPARE(obj.value(QLatin1String("type")).toString(), written);
        QVERIFY(isStixId(obj.value(QLatin1String("id")).toString(), written));
        QCOMPARE(obj.contains(QLatin1String("x_kalvio_type")), written != node.type);
        // Observables and custom objects carry no "created"; domain objects need one.
        QCOMPARE(obj.contains(QLatin1String("created")),
                 !written.startsWith(QLatin1String("x-kalvio-")) && written != QLatin1String("ipv4-addr"));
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
        // A relation the schema refuses whole keeps its ends and type; its properties ride along.
        const QJsonObject r4 = objectByKalvioId(bundle, QStringLiteral("r4"));
        QCOMPARE(r4.value(QLatin1String("type")).toString(), QStringLiteral("relationship"));
        QVERIFY(!r4.contains(QLatin1String("confidence")));
        QCOMPARE(r4.value(QLatin1String("x_kalvio_properties")).toObject(),
                 QJsonObject({{QStringLiteral("confidence"), QStringLiteral("150")},
                              {QStringLiteral("x_note"), QStringLiteral("gardée")}}));
        const QJsonObject r1 = objectByKalvioId(bundle, QStringLiteral("r1"));
        QCOMPARE(r1.value(QLatin1String("relationship_type")).toString(), QStringLiteral("resout"));
        QCOMPARE(r1.value(QLatin1String("x_kalvio_type")).toString(), QStringLiteral("résout"));
        const QJsonObject s1 = objectByKalvioId(bundle, QStringLiteral("s1"));
        QCOMPARE(s1.value(QLatin1String("type")).toString(), QStringLiteral("sighting"));
        QCOMPARE(s1.value(QLatin1String("count")), QJsonValue(3.0));
        QVERIFY(!s1.contains(QLatin1String("source_ref")));
    }

    // Kalvio's import of its export gives the graph back: ids, types, labels, descriptions,
    // validity and "stix:" attributes (the names an export writes itself or the import drops
    // aside), relation ends and "stix:" entries, the label as "stix:value".
    void analystGraphSurvivesExport()
    {
        const Graph g = analystGraph();
        QVERIFY(exportStix(path("analyst.json"), g));
        Graph back;
        QString message;
        QVERIFY(importStix(path("analyst.json"), &back, &message));
        QCOMPARE(message, QStringLiteral("Import STIX terminé: %1 nœuds, %2 relations ajoutés.")
                              .arg(g.nodes.size()).arg(g.edges.size()));
        const QStringList dropped{"type", "id", "spec_version", "value", "name", "description", "valid_from",
                                  "valid_until", "confidence", "created", "modified"};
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
                if (a.key.startsWith(QLatin1String("stix:")) && !a.value.isEmpty() && !expected.contains(a.key)
                    && !dropped.contains(a.key.mid(5)))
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
            QCOMPARE(b.description, e.description);
            QCOMPARE(b.validity.start, e.validity.start);
            QCOMPARE(b.validity.end, e.validity.end);
            QMap<QString, QString> expected{{QStringLiteral("stix:value"), e.label}};
            for (auto it = e.attrMap.cbegin(); it != e.attrMap.cend(); ++it) {
                if (it.key().startsWith(QLatin1String("stix:")))
                    expected.insert(it.key(), it.value().toString());
            }
            QMap<QString, QString> got;
            for (auto it = b.attrMap.cbegin(); it != b.attrMap.cend(); ++it)
                got.insert(it.key(), it.value().toString());
            QCOMPARE(got, expected);
        }
        // A second export writes the same ids.
        QVERIFY(exportStix(path("analyst2.json"), g));
        QCOMPARE(objectIds(QJsonDocument::fromJson(readTestFile(path("analyst2.json"))).object()),
                 objectIds(QJsonDocument::fromJson(readTestFile(path("analyst.json"))).object()));
    }

    // The OASIS schemas accept every export: the example bundles imported then exported, and a
    // graph built in Kalvio.
    void exportsAreValidStix()
    {
        QStringList files;
        const QDir data(stixDataDir());
        for (const QString &file : data.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            Graph g;
            QVERIFY(importStix(data.filePath(file), &g));
            files << path(qPrintable(QStringLiteral("again-") + file));
            QVERIFY(exportStix(files.last(), g));
        }
        QCOMPARE(files.size(), 5);
        files << path("analyst.json");
        QVERIFY(exportStix(files.last(), analystGraph()));
        Graph forms;
        for (const NodeForm &form : nodeFormCases())
            forms.nodes.insert(form.node.id, form.node);
        files << path("forms.json");
        QVERIFY(exportStix(files.last(), forms));

        QString skip;
        const QString problems = oasisProblems(files, &skip);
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
        const QJsonObject empty = exportToJson(Graph(), &message);
        QCOMPARE(message, QStringLiteral("Export STIX terminé : 0 objets dans le bundle."));
        QVERIFY(empty.value(QLatin1String("objects")).isArray());
        QVERIFY(empty.value(QLatin1String("objects")).toArray().isEmpty());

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
        const QByteArray before = readTestFile(path("out.json"));
        bool ok = true;
        {
            FileSizeLimit limit(before.size() + 10);
            if (!limit.active())
                QSKIP("no file size limit on this platform");
            ok = exportStix(path("out.json"), big, &message);
        }
        QVERIFY(!ok);
        QCOMPARE(message, QStringLiteral("Erreur lors de l'enregistrement du fichier STIX."));
        QCOMPARE(readTestFile(path("out.json")), before);
    }
};

KALVIO_TEST(TestStix)
#include "tst_stix.moc"

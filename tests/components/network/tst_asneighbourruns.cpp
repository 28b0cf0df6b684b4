/*
 * Runs the downstreams, upstreams and peers AS components end to end through AsRunFixture. The
 * fixture holds a graph, a fake HTTP server that answers by path, preset answers for the options
 * and confirmation dialogs, and recordings of log lines, pauses and confirmation titles. Each test
 * registers responses, adds AS nodes, may call offerCreation, runs a component on a list of node
 * ids, and then checks the requests, attributes, created nodes and edges, and log. Two provider
 * shapes are covered: lists split by IPv4/IPv6 under "data", and a flat list. Duplicate AS numbers
 * collapse into one "<name> -- AS<id>" label.
 */
#include "asrunfixture.h"

#include "common/testregistry.h"

#include "components/componentprogressdialog.h"
#include "components/network/componentastodownstreams.h"
#include "components/network/componentastopeers.h"
#include "components/network/componentastoupstreams.h"

#include <QNetworkReply>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

// Form A: 13335 twice (its IPv6 occurrence last), 174 named only by "asn_name".
const QByteArray kFormA = R"({"status":"ok","data":{
    "ipv4_downstreams":[{"asn":2914,"name":"NTT","description":"NTT America"},
                        {"asn":13335,"name":"OldName","description":"Old Org"},
                        {"asn":174,"name":" ","asn_name":" COGENT ","organization":"Cogent Communications"},
                        "not an object", {"asn":"no digits"}],
    "ipv6_downstreams":[{"asn":13335.0,"name":" Orlanet ","description":"","organization":"Orlanet Inc"}]}})";

// Form B: the same ASes, numbers as texts or numbers.
const QByteArray kFormB = R"({"downstreams":[{"asn":"AS2914","name":"NTT","org":"NTT America"},
    {"asn":13335,"name":"OldName","org":"Old Org"},
    {"asn":"174","name":"COGENT","asn_name":"ignored","org":"Cogent Communications"},
    {"asn":13335,"name":"Orlanet","org":"Orlanet Inc"}]})";

// Five raw entries become these three labels. The non-object entry and the one without digits are
// dropped, and 13335 and 13335.0 merge, keeping the later trimmed name. AS174 takes its asn_name
// because its name is blank, and in form B asn_name is ignored when name is set. The order matches
// the numbers compared as text ("13335" < "174" < "2914"), not the input order.
const QStringList kExpectedLabels{QStringLiteral("Orlanet -- AS13335"), QStringLiteral("COGENT -- AS174"),
                                  QStringLiteral("NTT -- AS2914")};

// The fixture's provider puts the bare digits into the path, so "AS13335" is requested as 13335.
const QString kDownPath = QStringLiteral("/asn/13335/downstreams");

} // namespace

class TestAsNeighbourRuns : public QObject
{
    Q_OBJECT

private slots:
    // Both rows must produce the same labels and log, which shows that the two shapes are parsed
    // into the same result.
    void bothForms_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("form A") << kFormA;
        QTest::newRow("form B") << kFormB;
    }

    // The request, the merge by number and the order, the confirmation and the attributes.
    void bothForms()
    {
        QFETCH(QByteArray, body);
        AsRunFixture f;
        // Responses are keyed by path. Any request outside the registered paths is not answered
        // with this body.
        f.server.answer(kDownPath, FakeHttpResponse::json(body));
        f.addAsNode(QStringLiteral("n1"), QStringLiteral("Orlanet"), QStringLiteral("AS13335"));
        f.run<ComponentAsToDownstreams>({QStringLiteral("n1")});

        // Exactly one plain GET is sent: no query string, no body, and only the headers allowed by
        // the loop below.
        QCOMPARE(f.server.requests().size(), 1);
        const FakeHttpRequest request = f.server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, kDownPath);
        QVERIFY(request.query.isEmpty());
        QVERIFY(request.body.isEmpty());
        // Any header outside these five fails the test and names the header.
        for (const auto &[name, value] : request.headers) {
            const QByteArray lower = name.toLower();
            QVERIFY2(lower == "host" || lower == "connection" || lower == "accept-encoding"
                         || lower == "accept-language" || lower == "user-agent",
                     name.constData());
        }

        // The confirmation title carries the node's label, and the message counts the 3 merged
        // results, not the 5 raw entries.
        QCOMPARE(f.confirmTitles, QStringList{QStringLiteral("Confirmation – Orlanet")});
        QVERIFY(f.confirmMessages.first().contains(QStringLiteral("<b>3</b>")));
        const Node &n = f.graph.nodes.value(QStringLiteral("n1"));
        QCOMPARE(attributeValues(n, QStringLiteral("downstream")), kExpectedLabels);
        // Every attribute written gets a non-empty id that is not in braced form.
        for (const Attribute &a : n.attrs)
            QVERIFY(!a.id.isEmpty() && !a.id.startsWith(QLatin1Char('{')));
        QCOMPARE(f.graph.nodes.size(), 1); // creation was not offered
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral(
                                     "[OK] AS13335 → 3 downstream(s) (appliqués selon votre choix)")});
        QCOMPARE(f.recorded.pauses, (QList<QPair<int, int>>{{150, 3}}));
    }

    // Created nodes and relations; an existing node reused by type and exact label; a second
    // run adds nothing.
    void nodesAndRelations()
    {
        AsRunFixture f;
        f.server.answer(kDownPath, FakeHttpResponse::json(kFormA));
        // n1 has an empty label, a bare "13335" as its asn, and size 2.5. The empty label drives
        // the title fallback below, and the size is copied to the created nodes.
        f.addAsNode(QStringLiteral("n1"), QString(), QStringLiteral("13335"), QStringLiteral("AS"), 2.5);
        // The type " as " still counts as AS, and the label matches exactly, so this node is
        // reused for AS2914 instead of a new one being made.
        f.addAsNode(QStringLiteral("ntt"), QStringLiteral("NTT -- AS2914"), QString(), QStringLiteral(" as "));
        // Labels are compared exactly, so this lower-case label does not match and a new AS174
        // node is created beside it.
        f.addAsNode(QStringLiteral("wrongcase"), QStringLiteral("cogent -- AS174"), QString());
        f.offerCreation();
        f.run<ComponentAsToDownstreams>({QStringLiteral("n1")});

        // With no label, the title shows "AS" followed by the digits, even though the attribute
        // held only "13335".
        QCOMPARE(f.confirmTitles, QStringList{QStringLiteral("Confirmation – AS13335")}); // no label
        // The count is 5: the three existing nodes plus new nodes for AS174 and AS13335.
        // Duplicates were merged, and AS2914 was reused.
        QCOMPARE(f.graph.nodes.size(), 5);
        QHash<QString, QString> idOf;
        for (const Node &n : std::as_const(f.graph.nodes))
            idOf.insert(n.label, n.id);
        QCOMPARE(idOf.value(QStringLiteral("NTT -- AS2914")), QStringLiteral("ntt"));
        const Node cogent = f.graph.nodes.value(idOf.value(QStringLiteral("COGENT -- AS174")));
        QVERIFY(cogent.id != QStringLiteral("wrongcase"));
        QCOMPARE(cogent.type, QStringLiteral("AS"));
        QCOMPARE(cogent.color, QColor(QStringLiteral("#e5ffd1")));
        QCOMPARE(cogent.size, 2.5);
        // Placed around the processed node (at the origin), not on it.
        QVERIFY(std::hypot(cogent.pos.x(), cogent.pos.y()) >= 159.0);
        QList<QPair<QString, QString>> attrs;
        for (const Attribute &a : cogent.attrs)
            attrs.append({a.key, a.value});
        // A created node gets its attributes in this order. The org value comes from
        // "organization" when no description is given.
        QCOMPARE(attrs, (QList<QPair<QString, QString>>{{"asn", "AS174"},
                                                        {"asn name", "COGENT"},
                                                        {"asn org", "Cogent Communications"}}));
        const Node orlanet = f.graph.nodes.value(idOf.value(QStringLiteral("Orlanet -- AS13335")));
        // The AS13335 entry has an empty description, so "organization" supplies the org value.
        QCOMPARE(attributeValues(orlanet, QStringLiteral("asn org")), QStringList{QStringLiteral("Orlanet Inc")});
        QCOMPARE(f.graph.nodes.value(QStringLiteral("ntt")).attrs.size(), 0); // reused unchanged

        // There is one edge per result, each leaving the processed node, including the edge to the
        // reused node.
        QCOMPARE(f.graph.edges.size(), 3);
        QSet<QString> targets;
        for (const Edge &e : std::as_const(f.graph.edges)) {
            QCOMPARE(e.src, QStringLiteral("n1"));
            QCOMPARE(e.label, QStringLiteral("fournit du trafic à"));
            QCOMPARE(e.direction, EdgeDirection::Directed);
            QCOMPARE(e.width, 1.8);
            QVERIFY(e.type.isEmpty() && e.showLabel && e.visible && !e.color.isValid());
            QVERIFY(e.attrs.isEmpty() && e.attrMap.isEmpty());
            targets.insert(e.dst);
        }
        QCOMPARE(targets, (QSet<QString>{idOf.value(QStringLiteral("Orlanet -- AS13335")),
                                         idOf.value(QStringLiteral("COGENT -- AS174")), QStringLiteral("ntt")}));

        // A second run on the same data writes no duplicate: the counts of nodes, edges and n1's
        // attributes stay the same.
        const Graph after = f.graph;
        f.run<ComponentAsToDownstreams>({QStringLiteral("n1")});
        QCOMPARE(f.graph.nodes.size(), after.nodes.size());
        QCOMPARE(f.graph.edges.size(), after.edges.size());
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n1")).attrs.size(),
                 after.nodes.value(QStringLiteral("n1")).attrs.size());
    }

    // What tells the three apart: path, attribute key, relation label and direction.
    void variants_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("okLine");
        // The downstreams row uses the flat shape, the upstreams row the "data" shape with only an
        // IPv6 list, and the peers row logs "pairs" instead of the key name.
        QTest::newRow("downstreams") << 0 << "/asn/64500/downstreams"
                                     << QByteArray(R"({"downstreams":[{"asn":1,"name":"B"}]})") << "downstream"
                                     << "fournit du trafic à" << int(EdgeDirection::Directed)
                                     << "[OK] AS64500 → 1 downstream(s) (appliqués selon votre choix)";
        QTest::newRow("upstreams") << 1 << "/asn/64500/upstreams"
                                   << QByteArray(R"({"status":"ok","data":{"ipv6_upstreams":[{"asn":1,"name":"B"}]}})")
                                   << "upstream" << "reçoit du trafic de" << int(EdgeDirection::Directed)
                                   << "[OK] AS64500 → 1 upstream(s) (appliqués selon votre choix)";
        QTest::newRow("peers") << 2 << "/asn/64500/peers" << QByteArray(R"({"peers":[{"asn":1,"name":"B"}]})")
                                            << "peer" << "est voisin de" << int(EdgeDirection::Undirected)
                                            << "[OK] AS64500 → 1 pairs (appliqués selon votre choix)";
    }

    void variants()
    {
        QFETCH(int, variant);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(int, direction);
        QFETCH(QString, okLine);
        AsRunFixture f;
        f.server.answer(path, FakeHttpResponse::json(body));
        f.addAsNode(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("AS64500"));
        f.offerCreation();
        const QStringList ids{QStringLiteral("a")};
        // One data row drives all three components. The index selects the template argument,
        // because run needs the component type at compile time.
        if (variant == 0)
            f.run<ComponentAsToDownstreams>(ids);
        else if (variant == 1)
            f.run<ComponentAsToUpstreams>(ids);
        else
            f.run<ComponentAsToPeers>(ids);
        // Each component asks its own path, built from the node's digits 64500.
        QCOMPARE(f.server.paths(), QStringList{path});
        QCOMPARE(attributeValues(f.graph.nodes.value(QStringLiteral("a")), key), QStringList{QStringLiteral("B -- AS1")});
        QCOMPARE(f.graph.edges.size(), 1);
        const Edge e = *f.graph.edges.cbegin();
        QCOMPARE(e.label, label);
        QCOMPARE(int(e.direction), direction);
        QCOMPARE(e.src, QStringLiteral("a"));
        QCOMPARE(f.recorded.log, QStringList{okLine});
    }

    // A finds B and B finds A as a peer: one undirected relation joins them,
    // and a second run adds none.
    void peersRelateOnce()
    {
        AsRunFixture f;
        // Each AS lists the other as a peer, so without duplicate checks in both directions the
        // runs would leave two edges.
        f.server.answer(QStringLiteral("/asn/1/peers"), FakeHttpResponse::json(R"({"peers":[{"asn":2,"name":"B"}]})"));
        f.server.answer(QStringLiteral("/asn/2/peers"), FakeHttpResponse::json(R"({"peers":[{"asn":1,"name":"A"}]})"));
        f.addAsNode(QStringLiteral("a"), QStringLiteral("A -- AS1"), QStringLiteral("AS1"));
        f.addAsNode(QStringLiteral("b"), QStringLiteral("B -- AS2"), QStringLiteral("AS2"));
        f.offerCreation();
        // The second run finds A as an existing node by its exact label and an existing undirected
        // edge to it, so nothing is added. The third run adds nothing either.
        f.run<ComponentAsToPeers>({QStringLiteral("a")});
        f.run<ComponentAsToPeers>({QStringLiteral("b")});
        f.run<ComponentAsToPeers>({QStringLiteral("a")});
        QCOMPARE(f.graph.nodes.size(), 2);
        QCOMPARE(f.graph.edges.size(), 1);
        QCOMPARE(f.graph.edges.cbegin()->label, QStringLiteral("est voisin de"));
        QCOMPARE(f.graph.edges.cbegin()->direction, EdgeDirection::Undirected);

        // Peer nodes of a chosen type: nodes of another type are no longer reused.
        f.options = [](ComponentOptionsDialog *d) {
            namedChild<QCheckBox>(d, "createNodesCheck")->setChecked(true);
            namedChild<QLineEdit>(d, "nodeTypeEdit")->setText(QStringLiteral(" PEER "));
        };
        f.run<ComponentAsToPeers>({QStringLiteral("a")});
        QCOMPARE(f.graph.nodes.size(), 3);
        int peers = 0;
        for (const Node &n : std::as_const(f.graph.nodes))
            peers += n.type == QStringLiteral("PEER") ? 1 : 0;
        QCOMPARE(peers, 1);
        // Existing "peer" values are compared as stored: "B -- AS2 " does not match.
        f.graph.nodes[QStringLiteral("b")].attrs.append({QStringLiteral("x"), QStringLiteral("peer"), QStringLiteral("A -- AS1 ")});
        f.run<ComponentAsToPeers>({QStringLiteral("b")});
        QCOMPARE(attributeValues(f.graph.nodes.value(QStringLiteral("b")), QStringLiteral("peer")),
                 (QStringList{QStringLiteral("A -- AS1"), QStringLiteral("A -- AS1 ")}));
    }

    // One line per failure, and the run goes on with the next node.
    void failures_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<QString>("line");
        // Qt's error number: 5 once the time-out aborted the request, 203 for a 404.
        QTest::newRow("no answer") << FakeHttpResponse::noAnswer() << "[ERREUR] AS13335 — Réseau: 5";
        // A 404 is reported as a network error even though it has a JSON body, so the body is not
        // parsed.
        QTest::newRow("404") << FakeHttpResponse::json(R"({"status":"error"})", 404) << "[ERREUR] AS13335 — Réseau: 203";
        QTest::newRow("dropped") << FakeHttpResponse::drop()
                                 << QStringLiteral("[ERREUR] AS13335 — Réseau: %1").arg(int(QNetworkReply::RemoteHostClosedError));
        QTest::newRow("not JSON") << FakeHttpResponse::text("<html>") << "[ERREUR] AS13335 — Réponse invalide";
        QTest::newRow("empty body") << FakeHttpResponse::json("") << "[ERREUR] AS13335 — Réponse invalide";
        QTest::newRow("an array") << FakeHttpResponse::json("[]") << "[ERREUR] AS13335 — Réponse invalide";
        // The status field is read before the lists. An error status gives "Format provider
        // inconnu" rather than "Réponse invalide".
        QTest::newRow("status error") << FakeHttpResponse::json(R"({"status":"error","status_message":"x"})")
                                      << "[ERREUR] AS13335 — Format provider inconnu";
        // A list under another component's key is not accepted by the downstreams component.
        QTest::newRow("other component's key") << FakeHttpResponse::json(R"({"upstreams":[]})")
                                               << "[ERREUR] AS13335 — Format provider inconnu";
        // Status is matched regardless of case ("OK"), and a data object with no lists gives an
        // INFO line, not an error.
        QTest::newRow("nothing found") << FakeHttpResponse::json(R"({"status":"OK","data":{}})")
                                       << "[INFO] AS13335 — aucun downstream trouvé";
        // A body one byte over 16 MiB gives the same code 5 as the time-out, so the oversized
        // reply ends as an aborted request rather than an invalid one.
        QTest::newRow("too large") << FakeHttpResponse::json(QByteArray(16 * 1024 * 1024 + 1, ' '))
                                   << "[ERREUR] AS13335 — Réseau: 5";
    }

    void failures()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(QString, line);
        AsRunFixture f;
        // The shortest time-out for the silent server; time enough for every other answer.
        f.offerCreation(response.mode == FakeHttpResponse::Mode::NoAnswer ? 100 : 4000);
        f.server.answer(kDownPath, response);
        // A second node with a valid answer shows that the run continues after the failure.
        f.server.answer(QStringLiteral("/asn/7/downstreams"), FakeHttpResponse::json(R"({"downstreams":[{"asn":9}]})"));
        f.addAsNode(QStringLiteral("n1"), QStringLiteral("Orlanet"), QStringLiteral("AS13335"));
        f.addAsNode(QStringLiteral("n2"), QStringLiteral("Seven"), QStringLiteral("AS7"));
        f.run<ComponentAsToDownstreams>({QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(f.recorded.log, (QStringList{line, QStringLiteral("[OK] AS7 → 1 downstream(s) (appliqués selon votre choix)")}));
        // The failed node keeps only the asn attribute that addAsNode gave it.
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n1")).attrs.size(), 1); // only its "asn"
        // Only the second node reached confirmation.
        QCOMPARE(f.confirmTitles, QStringList{QStringLiteral("Confirmation – Seven")});
    }

    // Nodes passed over, refusals and choices: what is logged and what is written.
    void skipsAndChoices()
    {
        AsRunFixture f;
        f.server.answer(kDownPath, FakeHttpResponse::json(kFormB));
        // An IP-type node is passed over without a log line or a pause.
        f.addAsNode(QStringLiteral("ip"), QStringLiteral("10.0.0.1"), QStringLiteral("AS13335"), QStringLiteral("IP"));
        f.addAsNode(QStringLiteral("none"), QStringLiteral("X"), QString());
        f.addAsNode(QStringLiteral("blank"), QStringLiteral("Y"), QStringLiteral("   "));
        f.addAsNode(QStringLiteral("letters"), QStringLiteral("Z"), QStringLiteral("unknown"));
        f.addAsNode(QStringLiteral("ok"), QStringLiteral("W"), QStringLiteral("AS13335"));
        f.offerCreation();
        f.confirmAccept = false;
        // "gone" is not in the graph, so it is skipped silently. "ok" is the only node that sends
        // a request, and confirmAccept false turns its answer into the SKIP line about the user
        // cancelling.
        const QStringList ids{"ip", "none", "blank", "letters", "gone", "ok"};
        f.run<ComponentAsToDownstreams>(ids);
        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[SKIP] Aucun attribut ASN sur le nœud none"),
                                              QStringLiteral("[SKIP] Aucun attribut ASN sur le nœud blank"),
                                              QStringLiteral("[SKIP] ASN invalide pour le nœud letters"),
                                              QStringLiteral("[SKIP] AS13335 — action annulée par l’utilisateur")}));
        // The gone id takes no pause; every other eligible node does.
        QCOMPARE(f.recorded.pauses.size(), 4);
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(f.graph.nodes.value(QStringLiteral("ok")).attrs.size(), 1);
        // The refusal writes nothing: ok keeps one attribute and the node count stays at 5.
        QCOMPARE(f.graph.nodes.size(), 5);

        // Both boxes unchecked: nothing written, the line still counts what was found.
        f.recorded.log.clear();
        f.confirmAccept = true;
        f.addAttributes = false;
        f.createNodes = false;
        // Accepting with both boxes cleared still logs the OK line with the count of 3, but no
        // attribute, node or edge is written.
        f.run<ComponentAsToDownstreams>({QStringLiteral("ok")});
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[OK] AS13335 → 3 downstream(s) (appliqués selon votre choix)")});
        QCOMPARE(f.graph.nodes.value(QStringLiteral("ok")).attrs.size(), 1);
        QCOMPARE(f.graph.nodes.size(), 5);
        QVERIFY(f.graph.edges.isEmpty());

        // Options refused, or no node of type AS: no request, no window, nothing logged.
        f.recorded.log.clear();
        // The progress windows are counted now, so the check at the end shows that neither of the
        // next two runs leaves a new one behind.
        const auto windowsBefore = f.parent.findChildren<ComponentUtils::ComponentProgressDialog *>().size();
        f.acceptOptions = false;
        f.run<ComponentAsToDownstreams>({QStringLiteral("ok")});
        f.acceptOptions = true;
        f.run<ComponentAsToDownstreams>({QStringLiteral("ip")});
        // Four option dialogs were shown, one per run, including the refused run and the IP-only
        // run.
        QCOMPARE(f.optionDialogs, 4);
        // Both requests come from the earlier runs; these last two runs sent none.
        QCOMPARE(f.server.requests().size(), 2);
        QVERIFY(f.recorded.log.isEmpty());
        QCOMPARE(f.parent.findChildren<ComponentUtils::ComponentProgressDialog *>().size(), windowsBefore);
    }

    // The AS text of a spelled-out node shows in the progress line; the digits are sent.
    void progressLine()
    {
        AsRunFixture f;
        f.server.answer(kDownPath, FakeHttpResponse::json(R"({"downstreams":[]})"));
        // The type " as " still counts as AS. Keys are matched after trimming and regardless of
        // case, the first asn attribute is skipped because its value is empty, and the second
        // supplies " as 13335 ".
        Node &n = f.addAsNode(QStringLiteral("n"), QStringLiteral("N"), QString(), QStringLiteral(" as "));
        n.attrs = {{QStringLiteral("1"), QStringLiteral(" ASN "), QString()},
                   {QStringLiteral("2"), QStringLiteral(" ASN "), QStringLiteral(" as 13335 ")}};
        QString status;
        // The status label is read while the request is pending, which is the moment the progress
        // line names the node being queried.
        f.server.onRequest = [&f, &status](const FakeHttpRequest &) {
            status = f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->statusLabel->text();
        };
        f.run<ComponentAsToDownstreams>({QStringLiteral("n")});
        // The line shows the trimmed AS text in capitals with its space, "AS 13335", and 1/1 as
        // the position in the run, while the path carries only 13335.
        QCOMPARE(status, QStringLiteral("Interrogation Downstreams 1/1 — AS 13335"));
        QCOMPARE(f.server.paths(), QStringList{kDownPath});
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[INFO] AS 13335 — aucun downstream trouvé")});
    }

    // Cancel during the second request ends it at once: that node gets nothing and no line,
    // no third request is sent.
    void cancelDuringRequest()
    {
        AsRunFixture f;
        for (const char *n : {"1", "2", "3"}) {
            f.addAsNode(QStringLiteral("n") + QLatin1String(n), QString(), QStringLiteral("AS") + QLatin1String(n));
            f.server.answer(QStringLiteral("/asn/%1/downstreams").arg(QLatin1String(n)),
                            FakeHttpResponse::json(R"({"downstreams":[{"asn":5}]})"));
        }
        // Cancel is clicked from inside the second request, while that request is still pending.
        f.server.onRequest = [&f](const FakeHttpRequest &) {
            if (f.server.requests().size() == 2)
                f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
        };
        f.run<ComponentAsToDownstreams>({QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")});
        // No third request is sent, only node 1 reached confirmation, and only node 1 logged a
        // line.
        QCOMPARE(f.server.requests().size(), 2);
        QCOMPARE(f.confirmTitles.size(), 1);
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[OK] AS1 → 1 downstream(s) (appliqués selon votre choix)")});
        QVERIFY(attributeValues(f.graph.nodes.value(QStringLiteral("n2")), QStringLiteral("downstream")).isEmpty());
        QVERIFY(attributeValues(f.graph.nodes.value(QStringLiteral("n3")), QStringLiteral("downstream")).isEmpty());
    }

    // The node deleted while its request waits: the title falls back to the AS text and
    // nothing is written anywhere.
    void nodeDeletedDuringRequest()
    {
        AsRunFixture f;
        f.server.answer(kDownPath, FakeHttpResponse::json(kFormA));
        f.addAsNode(QStringLiteral("n1"), QStringLiteral("Orlanet"), QStringLiteral("AS13335"));
        f.offerCreation();
        // The node is removed while its request is pending, so the answer arrives for a node that
        // no longer exists.
        f.server.onRequest = [&f](const FakeHttpRequest &) { f.graph.nodes.remove(QStringLiteral("n1")); };
        f.run<ComponentAsToDownstreams>({QStringLiteral("n1")});
        // With the node gone, the title falls back to the AS text. Even with creation offered, no
        // node or edge is created.
        QCOMPARE(f.confirmTitles, QStringList{QStringLiteral("Confirmation – AS13335")});
        QVERIFY(f.graph.nodes.isEmpty());
        QVERIFY(f.graph.edges.isEmpty());
    }
};

// Registers the class with the test registry. The .moc include is needed because a Q_OBJECT class
// is defined in this .cpp file.
KALVIO_TEST(TestAsNeighbourRuns)
#include "tst_asneighbourruns.moc"

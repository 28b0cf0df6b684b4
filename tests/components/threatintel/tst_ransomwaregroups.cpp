#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedserviceurl.h"
#include "common/testregistry.h"

#include "components/threatintel/componentransomwarelivemoadescription.h"
#include "components/threatintel/componentransomwarelivemoadescriptiondialog.h"
#include "model/graph.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {

using Pauses = QList<QPair<int, int>>;
using Attributes = QList<QPair<QString, QString>>;

const QByteArray kAkira =
    R"({"group":"akira","description":"Groupe actif","locations":[{"fqdn":"a.onion"},)"
    R"({"type":"dls","FQDN":"b.onion"},{"type":"chat","fqdn":"c.onion"}],)"
    R"("known_locations":[{"fqdn":"a.onion"}]})";

struct GroupRunFixture
{
    FakeHttpServer server;
    ScopedServiceUrl serviceUrl{Service::RansomwareLive, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    QWidget parent;
    Graph graph;
    int timeoutMs = 4000;
    QString endpoint; // empty: the dialog's preset

    GroupRunFixture()
    {
        answers.onExec = [this](QDialog *d) {
            auto *dialog = qobject_cast<ComponentRansomwareLiveMoaDescriptionDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            namedChild<QSpinBox>(dialog, "timeoutSpin")->setValue(timeoutMs);
            if (!endpoint.isEmpty())
                namedChild<QLineEdit>(dialog, "providerEdit")->setText(endpoint);
            return int(QDialog::Accepted);
        };
    }

    Node &addNode(const QString &id, const QString &type, const QString &label, const Attributes &attributes = {},
                  QPointF pos = QPointF())
    {
        Node n;
        n.id = id;
        n.type = type;
        n.label = label;
        n.pos = pos;
        for (const auto &[key, value] : attributes)
            n.attrs.append({QStringLiteral("a%1").arg(n.attrs.size()), key, value});
        return graph.nodes.insert(id, n).value();
    }

    void run(const QStringList &ids) { ComponentRansomwareLiveMoaDescription(&parent, &graph, ids, nullptr).run(); }

    QStringList pairs(const QString &id) const
    {
        QStringList out;
        for (const Attribute &a : graph.nodes.value(id).attrs)
            out.append(a.key + QLatin1Char('=') + a.value);
        return out;
    }
};

} // namespace

class TestRansomwareGroups : public QObject
{
    Q_OBJECT

private slots:
    // The group a node names, and the request made for it.
    void request_data()
    {
        QTest::addColumn<Attributes>("attributes");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("intrusion set, blanks") << Attributes{{"Intrusion set (MITRE)", "  Akira "}} << "/v2/group/Akira"
                                               << "[OK] Akira → desc:12 chars, DLS:2";
        QTest::newRow("empty MOA, then mode operatoire")
            << Attributes{{"MOA", " "}, {"mode operatoire", "CL0P"}} << "/v2/group/CL0P"
            << "[OK] CL0P → desc:12 chars, DLS:2";
        QTest::newRow("space and slash encoded") << Attributes{{"Mode opératoire d'attaque", "two words/x"}}
                                                 << "/v2/group/two%20words%2Fx"
                                                 << "[OK] two words/x → desc:12 chars, DLS:2";
        QTest::newRow("dot steps") << Attributes{{"moa", ".."}} << "" << "[ERREUR] .. — Nom de groupe invalide";
        QTest::newRow("no group attribute") << Attributes{{"MOA group", "Akira"}, {"intrusion-set", "Akira"}} << ""
                                            << "";
    }

    void request()
    {
        QFETCH(Attributes, attributes);
        QFETCH(QString, path);
        QFETCH(QString, line);
        GroupRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(kAkira));
        f.addNode(QStringLiteral("n"), QStringLiteral("MALWARE"), QStringLiteral("x"), attributes);
        f.run({QStringLiteral("n")});
        QCOMPARE(f.server.paths(), path.isEmpty() ? QStringList() : QStringList{path});
        QCOMPARE(f.recorded.log, line.isEmpty() ? QStringList() : QStringList{line});
    }

    // Which node becomes the group's node, what it receives, and the relation to it.
    void groupNode_data()
    {
        QTest::addColumn<QString>("processedLabel");
        QTest::addColumn<QString>("otherType");  // a node labelled "akira" already there; empty: none
        QTest::addColumn<QString>("otherDescription");
        QTest::addColumn<QString>("groupId");    // "new", "other" or "n"
        QTest::addColumn<QString>("description");
        QTest::newRow("created") << "victim" << "" << "" << "new" << "Groupe actif";
        QTest::newRow("intrusion set node reused") << "victim" << "Intrusion Set" << "" << "other" << "Groupe actif";
        QTest::newRow("file node not a group") << "victim" << "FICHIER" << "" << "new" << "Groupe actif";
        QTest::newRow("processed node is the group") << " AKIRA " << "" << "" << "n" << "Groupe actif";
        QTest::newRow("description already there") << "victim" << "MOA" << "Vu: GROUPE ACTIF." << "other"
                                                    << "Vu: GROUPE ACTIF.";
        QTest::newRow("description appended") << "victim" << "moa" << "Notes" << "other"
                                              << "Notes\n\n--- [ransomware.live] ---\nGroupe actif";
    }

    void groupNode()
    {
        QFETCH(QString, processedLabel);
        QFETCH(QString, otherType);
        QFETCH(QString, otherDescription);
        QFETCH(QString, groupId);
        QFETCH(QString, description);
        GroupRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(kAkira));
        f.addNode(QStringLiteral("n"), QStringLiteral("IP"), processedLabel, {{"MOA", "Akira"}}, QPointF(10, 20));
        if (!otherType.isEmpty())
            f.addNode(QStringLiteral("other"), otherType, QStringLiteral("akira")).description = otherDescription;
        const int before = int(f.graph.nodes.size());
        f.run({QStringLiteral("n")});

        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[OK] Akira → desc:12 chars, DLS:2")});
        QCOMPARE(f.recorded.pauses, (Pauses{{200, 3}}));
        QString id = groupId;
        if (groupId == QLatin1String("new")) {
            QCOMPARE(int(f.graph.nodes.size()), before + 1);
            for (const Node &node : std::as_const(f.graph.nodes)) {
                if (node.id != QLatin1String("n") && node.id != QLatin1String("other"))
                    id = node.id;
            }
            const Node group = f.graph.nodes.value(id);
            QCOMPARE(group.label, QStringLiteral("Akira"));
            QCOMPARE(group.pos, QPointF(70, -20));
        } else {
            QCOMPARE(int(f.graph.nodes.size()), before);
        }
        const Node group = f.graph.nodes.value(id);
        // A type that already says "MOA" in another case is kept as it is.
        const bool keptType = groupId == QLatin1String("other") && otherType.compare(QLatin1String("MOA"), Qt::CaseInsensitive) == 0;
        QCOMPARE(group.type, keptType ? otherType : QStringLiteral("MOA"));
        QCOMPARE(group.description, description);
        const QStringList wanted{QStringLiteral("MOA=Akira"), QStringLiteral("DLS=a.onion"), QStringLiteral("DLS=b.onion")};
        QVERIFY2(f.pairs(id).mid(f.pairs(id).size() - 3) == wanted, qPrintable(f.pairs(id).join(u',')));
        if (groupId == QLatin1String("n")) {
            QVERIFY(f.graph.edges.isEmpty());
        } else {
            QCOMPARE(f.graph.edges.size(), 1);
            const Edge edge = f.graph.edges.begin().value();
            QCOMPARE(edge.src, QStringLiteral("n"));
            QCOMPARE(edge.dst, id);
            QCOMPARE(edge.label, QStringLiteral("lié à"));
            QCOMPARE(edge.direction, EdgeDirection::Undirected);
        }
    }

    // Two nodes naming one group: one group node, merged once, two relations; a node deleted
    // during its request gets nothing.
    void sharedGroupAndDeletedNode()
    {
        GroupRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(kAkira));
        f.addNode(QStringLiteral("n1"), QStringLiteral("IP"), QStringLiteral("a"), {{"MOA", "Akira"}});
        f.addNode(QStringLiteral("n2"), QStringLiteral("IP"), QStringLiteral("b"), {{"intrusion set", "akira"}});
        f.addNode(QStringLiteral("n3"), QStringLiteral("IP"), QStringLiteral("c"), {{"MOA", "Akira"}});
        f.server.onRequest = [&f](const FakeHttpRequest &) {
            if (f.server.requests().size() == 3)
                f.graph.nodes.remove(QStringLiteral("n3"));
        };
        f.run({QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")});
        QCOMPARE(f.server.requests().size(), 3);
        QCOMPARE(f.graph.nodes.size(), 3); // n1, n2 and the group
        QCOMPARE(f.graph.edges.size(), 2);
        QString groupId;
        for (const Edge &edge : std::as_const(f.graph.edges))
            groupId = edge.dst;
        QCOMPARE(f.graph.nodes.value(groupId).description, QStringLiteral("Groupe actif"));
        QCOMPARE(f.pairs(groupId), (QStringList{QStringLiteral("MOA=Akira"), QStringLiteral("DLS=a.onion"),
                                                QStringLiteral("DLS=b.onion"), QStringLiteral("MOA=akira")}));
    }

    // Failures: the line, nothing written, a 150 ms pause, and the run goes on.
    void failures_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<QString>("line");
        FakeHttpResponse late = FakeHttpResponse::json(kAkira);
        late.delayMs = 1500;
        QTest::newRow("404") << FakeHttpResponse::json(R"({"error":"not found"})", 404)
                             << "[ERREUR] Akira — Introuvable auprès du service (HTTP 404) — not found";
        QTest::newRow("time-out") << late << "[ERREUR] Akira — Le service n'a pas répondu à temps, réessayez plus tard ou augmentez le délai";
        QTest::newRow("html") << FakeHttpResponse::typed("text/html", "<html>")
                              << "[ERREUR] Akira — Réponse JSON invalide (illegal value)";
        QTest::newRow("array") << FakeHttpResponse::json("[1]")
                               << "[ERREUR] Akira — Réponse JSON invalide (no error occurred)";
    }

    void failures()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(QString, line);
        GroupRunFixture f;
        f.timeoutMs = 300;
        f.server.enqueue(response);
        f.server.enqueue(FakeHttpResponse::json("{}"));
        f.addNode(QStringLiteral("n1"), QStringLiteral("IP"), QStringLiteral("a"), {{"MOA", "Akira"}});
        f.addNode(QStringLiteral("n2"), QStringLiteral("IP"), QStringLiteral("b"), {{"MOA", "Lynx"}});
        f.run({QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(f.recorded.log, (QStringList{line, QStringLiteral("[OK] Lynx → desc:0 chars, DLS:0")}));
        QCOMPARE(f.recorded.pauses, (Pauses{{150, 3}, {200, 3}}));
        QCOMPARE(f.graph.nodes.size(), 3); // only Lynx's group node
        QCOMPARE(f.graph.edges.size(), 1);
    }

    // The endpoint of the dialog is the one asked; without "%1" every group asks the same URL.
    void endpointWithoutPlaceholder()
    {
        GroupRunFixture f;
        f.endpoint = f.server.baseUrl() + QStringLiteral("/all");
        f.server.setFallback(FakeHttpResponse::json("{}"));
        f.addNode(QStringLiteral("n1"), QStringLiteral("IP"), QStringLiteral("a"), {{"MOA", "Akira"}});
        f.addNode(QStringLiteral("n2"), QStringLiteral("IP"), QStringLiteral("b"), {{"MOA", "Lynx"}});
        f.run({QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(f.server.paths(), (QStringList{QStringLiteral("/all"), QStringLiteral("/all")}));
    }
};

KALVIO_TEST(TestRansomwareGroups)
#include "tst_ransomwaregroups.moc"

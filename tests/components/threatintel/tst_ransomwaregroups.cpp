#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedserviceurl.h"
#include "common/testregistry.h"
#include "common/stillpaceclock.h"

#include "components/threatintel/componentransomwarelivemoadescription.h"
#include "components/threatintel/componentransomwarelivemoadescriptiondialog.h"
#include "model/graph.h"
#include "net/requestpacer.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <algorithm>

namespace {

using Attributes = QList<QPair<QString, QString>>;

// The group as the service documents it: "name", "description", "locations" (leak sites and
// others), "ttps", "tools".
const QByteArray kAkira =
    R"({"name":"akira","description":"Groupe actif","locations":[{"fqdn":"a.onion","available":true},)"
    R"({"type":"dls","fqdn":"b.onion","available":false},{"type":"chat","fqdn":"c.onion","available":true},)"
    R"({"fqdn":"a.onion","type":"DLS","available":true}],"ttps":[],"tools":[]})";

// The keyless API's limit answer: a success that says "1 per 1 minute".
FakeHttpResponse limitAnswer()
{
    return FakeHttpResponse::json(R"({"message":"1 per 1 minute"})");
}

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
        // The fake may listen on a port an earlier test's fake had: no wait is inherited.
        resetServicePacers();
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
        // The service's ids are lower case: "Akira" is asked as "akira".
        QTest::newRow("intrusion set, blanks") << Attributes{{"Intrusion set (MITRE)", "  Akira "}} << "/v2/group/akira"
                                               << "[OK] Akira → desc:12 chars, DLS:2";
        QTest::newRow("empty MOA, then mode operatoire")
            << Attributes{{"MOA", " "}, {"mode operatoire", "CL0P"}} << "/v2/group/cl0p"
            << "[OK] CL0P → desc:12 chars, DLS:2";
        QTest::newRow("space and slash encoded") << Attributes{{"Mode opératoire d'attaque", "Two Words/X"}}
                                                 << "/v2/group/two%20words%2Fx"
                                                 << "[OK] Two Words/X → desc:12 chars, DLS:2";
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
        // No header of its own: Qt's User-Agent.
        for (const FakeHttpRequest &request : f.server.requests())
            QCOMPARE(request.header("user-agent"), QByteArray("Mozilla/5.0"));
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
        QVERIFY(f.recorded.pauses.isEmpty()); // nothing to wait for after the last group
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

    // Failures, the service's refusals and an object without a group among them: the line,
    // nothing written, and the run goes on at the keyless pace (a minute to the next request).
    void failures_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<QString>("line");
        FakeHttpResponse late = FakeHttpResponse::json(kAkira);
        late.delayMs = 1500;
        // Qt's error number and the HTTP status (0 when none came), the body unread.
        QTest::newRow("404") << FakeHttpResponse::json(R"({"error":"Group not found"})", 404)
                             << "[ERREUR] Akira — Réseau: 203 (HTTP 404)";
        QTest::newRow("time-out") << late << "[ERREUR] Akira — Réseau: 5 (HTTP 0)";
        QTest::newRow("html") << FakeHttpResponse::typed("text/html", "<html>")
                              << "[ERREUR] Akira — Réponse JSON invalide (illegal value)";
        QTest::newRow("array") << FakeHttpResponse::json("[1]") << "[ERREUR] Akira — Réponse JSON invalide (no error occurred)";
        QTest::newRow("error in a success") << FakeHttpResponse::json(R"({"error":"Group not found"})")
                                            << "[ERREUR] Akira — Requête refusée par le service — Group not found";
        QTest::newRow("no group") << FakeHttpResponse::json(R"({"ttps":[],"tools":[]})")
                                  << "[ERREUR] Akira — Groupe inconnu du service : réponse sans nom, description ni site de fuite";
        QTest::newRow("empty object") << FakeHttpResponse::json("{}")
                                      << "[ERREUR] Akira — Groupe inconnu du service : réponse sans nom, description ni site de fuite";
    }

    void failures()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(QString, line);
        GroupRunFixture f;
        f.timeoutMs = 300;
        f.server.enqueue(response);
        f.server.enqueue(FakeHttpResponse::json(R"({"name":"lynx","description":"","locations":[]})"));
        f.addNode(QStringLiteral("n1"), QStringLiteral("IP"), QStringLiteral("a"), {{"MOA", "Akira"}});
        f.addNode(QStringLiteral("n2"), QStringLiteral("IP"), QStringLiteral("b"), {{"MOA", "Lynx"}});
        f.run({QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(f.recorded.log, (QStringList{line, QStringLiteral("[OK] Lynx → desc:0 chars, DLS:0")}));
        QCOMPARE(f.server.requests().size(), 2);
        QVERIFY(!f.recorded.pauses.isEmpty());
        for (const auto &pause : std::as_const(f.recorded.pauses))
            QVERIFY2(pause.first > 58000 && pause.first <= 61000, qPrintable(QString::number(pause.first)));
        QCOMPARE(f.graph.nodes.size(), 3); // only Lynx's group node
        QCOMPARE(f.graph.edges.size(), 1);
    }

    // The keyless API's limit answer ("1 per 1 minute") makes the run wait the minute it names
    // and ask again, as a 429 with "Retry-After" does; a limit that holds ends in an error line,
    // never in an "[OK]" with an empty group node.
    void limitAnswers()
    {
        const StillPaceClock still;
        GroupRunFixture f;
        FakeHttpResponse busy = FakeHttpResponse::json(R"({"message":"Too many requests"})", 429);
        busy.headers = {{"Retry-After", "90"}};
        f.server.enqueue(QStringLiteral("/v2/group/akira"), limitAnswer());
        f.server.enqueue(QStringLiteral("/v2/group/akira"), busy);
        f.server.enqueue(QStringLiteral("/v2/group/akira"), FakeHttpResponse::json(kAkira));
        f.server.answer(QStringLiteral("/v2/group/lynx"), limitAnswer());
        f.addNode(QStringLiteral("n1"), QStringLiteral("IP"), QStringLiteral("a"), {{"MOA", "Akira"}});
        f.addNode(QStringLiteral("n2"), QStringLiteral("IP"), QStringLiteral("b"), {{"MOA", "Lynx"}});
        f.run({QStringLiteral("n1"), QStringLiteral("n2")});
        const QString minute =
            QStringLiteral("[INFO] Limite de requêtes du service atteinte (« 1 per 1 minute »): nouvel essai dans 61 s");
        QCOMPARE(f.recorded.log,
                 (QStringList{minute,
                              QStringLiteral("[INFO] Limite de requêtes du service atteinte (HTTP 429): nouvel essai dans 90 s"),
                              QStringLiteral("[OK] Akira → desc:12 chars, DLS:2"), minute, minute, minute,
                              QStringLiteral("[ERREUR] Lynx — Requête refusée par le service — 1 per 1 minute")}));
        QCOMPARE(f.server.requests().size(), 7);
        QCOMPARE(f.graph.nodes.size(), 3); // Akira's group node only
        QCOMPARE(f.graph.edges.size(), 1);
        // No request sooner than a minute after the one before it, nor than the 429 asks.
        QVERIFY(!f.recorded.pauses.isEmpty());
        for (const auto &pause : std::as_const(f.recorded.pauses))
            QVERIFY2(pause.first > 58000 && pause.first <= 90000, qPrintable(QString::number(pause.first)));
        QVERIFY(std::any_of(f.recorded.pauses.cbegin(), f.recorded.pauses.cend(),
                            [](const QPair<int, int> &pause) { return pause.first > 88000; }));
        // In time, on the clock the waits keep: a retry never leaves before the wait that the
        // limit answer named is over; the next group keeps the minute since the last request.
        const QList<FakeHttpRequest> &sent = f.server.requests();
        const QList<qint64> least{61000, 90000, 61000, 61000, 61000, 61000};
        for (qsizetype i = 1; i < sent.size(); ++i)
            QVERIFY2(sent.at(i).clockMs - sent.at(i - 1).clockMs >= least.at(i - 1),
                     qPrintable(QStringLiteral("%1: %2").arg(i).arg(sent.at(i).clockMs - sent.at(i - 1).clockMs)));
    }

    // The keyless pace belongs to the service, not to a run: a second run's first request keeps
    // the minute since the first run's last.
    void paceAcrossRuns()
    {
        const StillPaceClock still;
        GroupRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(kAkira));
        f.addNode(QStringLiteral("n1"), QStringLiteral("IP"), QStringLiteral("a"), {{"MOA", "Akira"}});
        f.run({QStringLiteral("n1")});
        f.run({QStringLiteral("n1")});
        QCOMPARE(f.server.requests().size(), 2);
        const qint64 spacing = f.server.requests().at(1).clockMs - f.server.requests().at(0).clockMs;
        QCOMPARE(spacing, qint64(61000)); // the minute and its margin
    }

    // The endpoint of the dialog is the one asked; without "%1" every group asks the same URL.
    void endpointWithoutPlaceholder()
    {
        GroupRunFixture f;
        f.endpoint = f.server.baseUrl() + QStringLiteral("/all");
        f.server.setFallback(FakeHttpResponse::json(kAkira));
        f.addNode(QStringLiteral("n1"), QStringLiteral("IP"), QStringLiteral("a"), {{"MOA", "Akira"}});
        f.addNode(QStringLiteral("n2"), QStringLiteral("IP"), QStringLiteral("b"), {{"MOA", "Lynx"}});
        f.run({QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(f.server.paths(), (QStringList{QStringLiteral("/all"), QStringLiteral("/all")}));
    }

    // The options: "Endpoint groupe" holds the default endpoint and no placeholder, and the
    // time-out goes from 100 to 60000 ms, 5000 at first.
    void optionsForm()
    {
        const ScopedServiceUrl service(Service::RansomwareLive, QStringLiteral("https://groups.example"));
        ComponentRansomwareLiveMoaDescriptionDialog dialog;
        QVERIFY(dialog.windowTitle().endsWith(QStringLiteral(" — Intrusion set / MOA")));
        auto *endpoint = namedChild<QLineEdit>(&dialog, "providerEdit");
        auto *form = dialog.findChild<QFormLayout *>();
        QVERIFY(form);
        auto *label = qobject_cast<QLabel *>(form->labelForField(endpoint));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Endpoint groupe"));
        QCOMPARE(endpoint->text(), QStringLiteral("https://groups.example/v2/group/%1"));
        QVERIFY(endpoint->placeholderText().isEmpty());
        auto *timeout = namedChild<QSpinBox>(&dialog, "timeoutSpin");
        QCOMPARE(timeout->minimum(), 100);
        QCOMPARE(timeout->maximum(), 60000);
        QCOMPARE(timeout->value(), 5000);
    }
};

KALVIO_TEST(TestRansomwareGroups)
#include "tst_ransomwaregroups.moc"

#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedhome.h"
#include "common/scopedserviceurl.h"
#include "common/testregistry.h"

#include "components/threatintel/componentemailbreaches.h"
#include "components/threatintel/componentemailbreachesdialog.h"
#include "model/graph.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QLineF>
#include <QTest>

namespace {

using Pauses = QList<QPair<int, int>>;

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct BreachRunFixture
{
    ScopedHome home;
    FakeHttpServer server;
    ScopedServiceUrl hibp{Service::HaveIBeenPwned, server.baseUrl()};
    ScopedServiceUrl logos{Service::HaveIBeenPwnedLogos, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    QWidget parent;
    Graph graph;
    bool includeUnverified = false;
    bool truncate = false;
    QString userAgent;
    QStringList boxTitles;

    BreachRunFixture()
    {
        answers.onExec = [this](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                boxTitles.append(box->windowTitle());
                return int(QMessageBox::Ok);
            }
            auto *dialog = qobject_cast<ComponentEmailBreachesDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            namedChild<QLineEdit>(dialog, "apiKeyEdit")->setText(QStringLiteral("HK"));
            namedChild<QCheckBox>(dialog, "unverifiedCheck")->setChecked(includeUnverified);
            namedChild<QCheckBox>(dialog, "truncateCheck")->setChecked(truncate);
            if (!userAgent.isEmpty())
                namedChild<QLineEdit>(dialog, "userAgentEdit")->setText(userAgent);
            return int(QDialog::Accepted);
        };
    }

    Node &addNode(const QString &id, const QList<QPair<QString, QString>> &attributes, const QString &type = "EMAIL")
    {
        Node n;
        n.id = id;
        n.type = type;
        n.label = id;
        for (const auto &[key, value] : attributes)
            n.attrs.append({QStringLiteral("a%1").arg(n.attrs.size()), key, value});
        return graph.nodes.insert(id, n).value();
    }

    void run(const QStringList &ids) { ComponentEmailBreaches(&parent, &graph, ids, nullptr).run(); }

    QString leakId(const QString &label) const
    {
        for (const Node &node : graph.nodes) {
            if (node.label == label && node.type.compare(QLatin1String("LEAK"), Qt::CaseInsensitive) == 0)
                return node.id;
        }
        return QString();
    }
};

// Three breaches: a full one, one with a title only, an empty one; both logos at `logoUrl`.
QByteArray breachAnswer(const QByteArray &logoUrl)
{
    return QByteArray(R"([{"Name":"Adobe","Title":"Adobe","Domain":"adobe.com","BreachDate":"2013-10-04",)"
                      R"("AddedDate":"2013-12-04T00:00:00Z","ModifiedDate":"2022-05-15T23:52:49Z",)"
                      R"("PwnCount":152445165,"Description":"Big one","LogoPath":"%1",)"
                      R"("DataClasses":["Email addresses","Passwords"],"IsVerified":true,)"
                      R"("IsSensitive":false,"IsRetired":false,"IsSpamList":false},)"
                      R"({"Title":"Only title","LogoPath":"%1"},{}])")
        .replace("%1", logoUrl);
}

// One breach named X with `logo` as its LogoPath.
QByteArray logoAnswer(const QString &logo)
{
    return QByteArray(R"([{"Name":"X","LogoPath":"%1"}])").replace("%1", logo.toUtf8());
}

QStringList pairs(const QList<Attribute> &attributes)
{
    QStringList out;
    for (const Attribute &a : attributes)
        out.append(a.key + QLatin1Char('=') + a.value);
    return out;
}

} // namespace

class TestEmailBreaches : public QObject
{
    Q_OBJECT

private slots:
    // The request of each address: path with the address as one encoded segment, query in its
    // order, headers; "email" attributes in any case, blanks trimmed, repeats asked once.
    void request_data()
    {
        QTest::addColumn<bool>("unverified");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<QString>("query");
        QTest::newRow("defaults") << false << false << "truncateResponse=false";
        QTest::newRow("both boxes") << true << true << "truncateResponse=true&includeUnverified=true";
    }

    void request()
    {
        QFETCH(bool, unverified);
        QFETCH(bool, truncate);
        QFETCH(QString, query);
        BreachRunFixture f;
        f.includeUnverified = unverified;
        f.truncate = truncate;
        f.userAgent = QStringLiteral("Agent/2");
        f.addNode(QStringLiteral("n"), {{"Email", " a.b+c@ex.com "}, {"EMAIL", "a.b+c@ex.com"}, {"mail", "z@z.org"},
                                        {"email", "pas une adresse"}, {"email", "contact: x@y.org"}});
        f.run({QStringLiteral("n")});
        QCOMPARE(f.server.paths(), (QStringList{QStringLiteral("/api/v3/breachedaccount/a.b%2Bc%40ex.com"),
                                                QStringLiteral("/api/v3/breachedaccount/contact%3A%20x%40y.org")}));
        const FakeHttpRequest first = f.server.requests().first();
        QCOMPARE(first.query, query);
        QCOMPARE(first.header("hibp-api-key"), QByteArray("HK"));
        QCOMPARE(first.header("user-agent"), QByteArray("Agent/2"));
        QCOMPARE(first.header("content-type"), QByteArray("application/json"));
        // The fake server answers 404 to everything: no breach, and nothing else said.
        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[OK] a.b+c@ex.com → aucune fuite"),
                                              QStringLiteral("[OK] contact: x@y.org → aucune fuite")}));
        QCOMPARE(f.recorded.pauses, (Pauses{{1600, 3}, {1600, 3}}));
    }

    // Breaches become LEAK nodes (one per label, an existing one reused untouched) with their
    // facts and a cached logo, linked from each node holding the address; a second run adds
    // nothing and downloads no logo again.
    void breachesIntoGraph()
    {
        BreachRunFixture f;
        const QString logoUrl = f.server.baseUrl() + QStringLiteral("/logos/Adobe.png");
        f.server.answer(QStringLiteral("/logos/Adobe.png"), FakeHttpResponse::typed("image/png", pngBytes()));
        const QByteArray answer = breachAnswer(logoUrl.toUtf8());
        f.server.answer(QStringLiteral("/api/v3/breachedaccount/a%40ex.com"), FakeHttpResponse::json(answer));
        f.addNode(QStringLiteral("n1"), {{"email", "a@ex.com"}});
        f.addNode(QStringLiteral("n2"), {{"email", "a@ex.com"}});
        Node &byHand = f.addNode(QStringLiteral("hand"), {}, QStringLiteral("leak"));
        byHand.label = QStringLiteral("Only title");
        f.run({QStringLiteral("n1"), QStringLiteral("n2")});

        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[OK] a@ex.com → 3 fuite(s)"),
                                              QStringLiteral("[OK] a@ex.com → 3 fuite(s)")}));
        QCOMPARE(f.graph.nodes.size(), 5); // n1, n2, hand, Adobe, Unknown breach
        QCOMPARE(f.leakId(QStringLiteral("Only title")), QStringLiteral("hand"));
        QVERIFY(f.graph.nodes.value(QStringLiteral("hand")).attrs.isEmpty());
        const Node adobe = f.graph.nodes.value(f.leakId(QStringLiteral("Adobe")));
        QCOMPARE(adobe.type, QStringLiteral("LEAK"));
        QCOMPARE(adobe.color, QColor(0xff, 0xeb, 0xee));
        QCOMPARE(adobe.description, QStringLiteral("Big one"));
        QVERIFY(adobe.validity.start && *adobe.validity.start == QDate(2013, 10, 4).startOfDay());
        QCOMPARE(pairs(adobe.attrs),
                 (QStringList{"Domain=adobe.com", "Title=Adobe", "PwnCount=152445165", "IsVerified=true",
                              "IsSensitive=false", "IsRetired=false", "IsSpamList=false",
                              "AddedDate=2013-12-04T00:00:00Z", "ModifiedDate=2022-05-15T23:52:49Z",
                              "DataClasses=Email addresses, Passwords"}));
        const QString sha1 =
            QString::fromLatin1(QCryptographicHash::hash(logoUrl.toUtf8(), QCryptographicHash::Sha1).toHex());
        QVERIFY2(adobe.mediaPath.endsWith(QStringLiteral("/hibp_logos/") + sha1 + QStringLiteral(".png")),
                 qPrintable(adobe.mediaPath));
        QVERIFY(adobe.mediaPath.startsWith(f.home.path()));
        QVERIFY(!QImage(adobe.mediaPath).isNull());
        const Node unknown = f.graph.nodes.value(f.leakId(QStringLiteral("Unknown breach")));
        QCOMPARE(pairs(unknown.attrs), (QStringList{"Domain=", "Title=", "PwnCount=0", "IsVerified=false",
                                                    "IsSensitive=false", "IsRetired=false", "IsSpamList=false",
                                                    "AddedDate=", "ModifiedDate=", "DataClasses="}));
        QVERIFY(unknown.mediaPath.isEmpty());
        // The two new LEAK nodes stand apart, around the node that led to them.
        const QPointF source = f.graph.nodes.value(QStringLiteral("n1")).pos;
        QVERIFY(QLineF(adobe.pos, unknown.pos).length() > 100);
        QVERIFY(QLineF(adobe.pos, source).length() >= 159 && QLineF(unknown.pos, source).length() >= 159);

        QCOMPARE(f.graph.edges.size(), 6);
        for (const Edge &edge : std::as_const(f.graph.edges)) {
            QCOMPARE(edge.label, QStringLiteral("a@ex.com"));
            QCOMPARE(edge.type, QStringLiteral("LEAK"));
            QCOMPARE(edge.direction, EdgeDirection::Directed);
            QCOMPARE(edge.attrMap.value(QStringLiteral("account")).toString(), QStringLiteral("a@ex.com"));
            QCOMPARE(edge.attrs.size(), edge.attrMap.size()); // a project stores the list
            if (edge.dst == adobe.id) {
                QCOMPARE(edge.attrMap.value(QStringLiteral("IsVerified")), QVariant(true));
                QVERIFY(pairs(edge.attrs).contains(QStringLiteral("BreachName=Adobe")));
            }
        }
        f.run({QStringLiteral("n1")});
        QCOMPARE(f.graph.nodes.size(), 5);
        QCOMPARE(f.graph.edges.size(), 6);
        QCOMPARE(f.server.paths().count(QStringLiteral("/logos/Adobe.png")), 1);
    }

    // A logo that cannot be had leaves its URL as an attribute; "file:" and "data:" URLs and
    // plain http elsewhere are never read.
    void logoNotObtained_data()
    {
        QTest::addColumn<QString>("logo"); // "%s" stands for the fake server
        QTest::addColumn<bool>("asked");
        QTest::newRow("file") << "file:///etc/hostname" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("http elsewhere") << "http://127.0.0.2:9/logo.png" << false;
        QTest::newRow("missing") << "%s/logos/none.png" << true;
        QTest::newRow("not an image") << "%s/logos/text.png" << true;
    }

    void logoNotObtained()
    {
        QFETCH(QString, logo);
        QFETCH(bool, asked);
        BreachRunFixture f;
        logo.replace(QStringLiteral("%s"), f.server.baseUrl());
        f.server.answer(QStringLiteral("/logos/text.png"), FakeHttpResponse::text("hello"));
        f.server.answer(QStringLiteral("/api/v3/breachedaccount/a%40ex.com"),
                        FakeHttpResponse::json(logoAnswer(logo)));
        f.addNode(QStringLiteral("n"), {{"email", "a@ex.com"}});
        f.run({QStringLiteral("n")});
        const Node leak = f.graph.nodes.value(f.leakId(QStringLiteral("X")));
        QVERIFY(leak.mediaPath.isEmpty());
        QVERIFY(pairs(leak.attrs).contains(QStringLiteral("LogoPathUrl=") + logo));
        QCOMPARE(f.server.paths().size(), asked ? 2 : 1);
    }

    // Only 404 means no breach: every other failure is an error, with no "[OK]" line.
    void failures_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<QString>("error"); // empty: the reply's own description
        QTest::newRow("401") << FakeHttpResponse::json("{}", 401) << "";
        QTest::newRow("429") << FakeHttpResponse::json("{}", 429) << "";
        QTest::newRow("503") << FakeHttpResponse::json("{}", 503) << "";
        QTest::newRow("object") << FakeHttpResponse::json(R"({"Name":"X"})") << "Réponse invalide";
    }

    void failures()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(QString, error);
        BreachRunFixture f;
        f.server.enqueue(response);
        f.addNode(QStringLiteral("n"), {{"email", "a@ex.com"}, {"email", "b@ex.com"}});
        f.run({QStringLiteral("n")});
        QCOMPARE(f.recorded.log.size(), 2);
        QVERIFY2(f.recorded.log.first().startsWith(QStringLiteral("[ERREUR] a@ex.com → ")),
                 qPrintable(f.recorded.log.first()));
        const QString said = f.recorded.log.first().mid(QStringLiteral("[ERREUR] a@ex.com → ").size());
        QVERIFY(!said.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(said, error);
        QCOMPARE(f.recorded.log.last(), QStringLiteral("[OK] b@ex.com → aucune fuite"));
        QCOMPARE(f.recorded.pauses, (Pauses{{1600, 3}, {1600, 3}}));
        QCOMPARE(f.graph.nodes.size(), 1);
    }

    // The node deleted while its request waits gets no LEAK node and no relation; the next
    // node is still handled.
    void nodeDeletedDuringRequest()
    {
        BreachRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(R"([{"Name":"Adobe"}])"));
        f.addNode(QStringLiteral("n1"), {{"email", "a@ex.com"}});
        f.addNode(QStringLiteral("n2"), {{"email", "b@ex.com"}});
        f.server.onRequest = [&f](const FakeHttpRequest &request) {
            if (request.path.contains(QLatin1String("a%40ex.com")))
                f.graph.nodes.remove(QStringLiteral("n1"));
        };
        f.run({QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[WARN] a@ex.com → nœud supprimé pendant la requête"),
                                              QStringLiteral("[OK] b@ex.com → 1 fuite(s)")}));
        QCOMPARE(f.graph.nodes.size(), 2); // n2 and one Adobe node
        QCOMPARE(f.graph.edges.size(), 1);
        QCOMPARE(f.graph.edges.begin()->src, QStringLiteral("n2"));
    }

    // A request that outlasts its time-out fails with the reply's description.
    void timeOut()
    {
        FakeHttpServer server;
        ScopedServiceUrl hibp{Service::HaveIBeenPwned, server.baseUrl()};
        FakeHttpResponse late = FakeHttpResponse::json("[]");
        late.delayMs = 1500;
        server.enqueue(late);
        EmailBreachesOptions options;
        options.timeoutMs = 200;
        QJsonArray breaches{1};
        QString error;
        QVERIFY(!ComponentEmailBreaches::fetchBreaches(QStringLiteral("a@ex.com"), options, &breaches, &error));
        QVERIFY(breaches.isEmpty());
        QVERIFY(!error.isEmpty());
    }

    // OK without a key warns and keeps the dialog open; with one it is accepted.
    void keyRequired()
    {
        ScopedHome home;
        DialogAnswers answers;
        QStringList boxes;
        answers.onExec = [&boxes](QDialog *d) {
            boxes.append(d->windowTitle() + QLatin1Char('|') + qobject_cast<QMessageBox *>(d)->text());
            return int(QMessageBox::Ok);
        };
        ComponentEmailBreachesDialog dialog;
        dialog.show();
        pressButton(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(boxes, QStringList{QStringLiteral("Clé API manquante|Merci de renseigner votre clé HaveIBeenPwned.")});
        QVERIFY(dialog.isVisible());
        namedChild<QLineEdit>(&dialog, "apiKeyEdit")->setText(QStringLiteral(" k "));
        pressButton(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.apiKey(), QStringLiteral("k"));
    }
};

KALVIO_TEST(TestEmailBreaches)
#include "tst_emailbreaches.moc"

#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/fifoguard.h"
#include "common/runrecorder.h"
#include "common/scopedhome.h"
#include "common/scopedserviceurl.h"
#include "common/testregistry.h"
#include "common/stillpaceclock.h"

#include "components/componentrun.h"
#include "components/componentutils.h"
#include "components/threatintel/componentemailbreaches.h"
#include "components/threatintel/componentemailbreachesdialog.h"
#include "model/graph.h"
#include "model/pacing.h"
#include "net/requestpacer.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QLineF>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Pauses = QList<QPair<int, int>>;

// The address the run asks for an address written `encoded` in the path, with the query items
// of unticked boxes by default.
QString lookupUrl(const FakeHttpServer &server, const QString &encoded,
                  const QString &query = QStringLiteral("truncateResponse=false&includeUnverified=false"))
{
    return QStringLiteral("%1/api/v3/breachedaccount/%2?%3").arg(server.baseUrl(), encoded, query);
}

// Qt's text of the service's 404 to that lookup, the answer for an address found in no breach.
QString notFoundText(const QString &url)
{
    return QStringLiteral("Error transferring %1 - server replied: Not Found").arg(url);
}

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
    bool clearUserAgent = false;
    QStringList boxTitles;
    // The dialog's User-Agent field as it opened.
    QString userAgentShown;

    BreachRunFixture()
    {
        // The fake may listen on a port an earlier test's fake had: no wait is inherited.
        resetServicePacers();
        answers.onExec = [this](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                boxTitles.append(box->windowTitle());
                return int(QMessageBox::Ok);
            }
            auto *dialog = qobject_cast<ComponentEmailBreachesDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            userAgentShown = namedChild<QLineEdit>(dialog, "userAgentEdit")->text();
            namedChild<QLineEdit>(dialog, "apiKeyEdit")->setText(QStringLiteral("HK"));
            namedChild<QCheckBox>(dialog, "unverifiedCheck")->setChecked(includeUnverified);
            namedChild<QCheckBox>(dialog, "truncateCheck")->setChecked(truncate);
            if (!userAgent.isEmpty() || clearUserAgent)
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

// One breach of the documented model, with `logoUrl` as its logo.
QJsonObject breachModel(const QString &name, bool verified, const QString &logoUrl)
{
    return QJsonObject{{"Name", name},
                       {"Title", name + QStringLiteral(" Inc")},
                       {"Domain", name.toLower() + QStringLiteral(".com")},
                       {"BreachDate", "2013-10-04"},
                       {"AddedDate", "2013-12-04T00:00:00Z"},
                       {"ModifiedDate", "2022-05-15T23:52:49Z"},
                       {"PwnCount", 152445165},
                       {"Description", "In October 2013, <a href=\"https://x\">153M accounts</a> were breached."},
                       {"LogoPath", logoUrl},
                       {"DataClasses", QJsonArray{"Email addresses", "Passwords"}},
                       {"IsVerified", verified},
                       {"IsFabricated", false},
                       {"IsSensitive", false},
                       {"IsRetired", false},
                       {"IsSpamList", false},
                       {"IsMalware", false},
                       {"IsStealerLog", false},
                       {"IsSubscriptionFree", false}};
}

// Have I Been Pwned as documented: the breaches of an address (its path), the whole model only
// with "truncateResponse=false" (else the name alone), unverified ones unless
// "includeUnverified=false"; 404 for an address found in no breach.
void answerAsDocumented(FakeHttpServer &server, const QHash<QString, QList<QJsonObject>> &breaches)
{
    server.onRequest = [&server, breaches](const FakeHttpRequest &request) {
        const auto found = breaches.constFind(request.path);
        if (found == breaches.cend())
            return; // the fallback: 404, no breach
        const QUrlQuery query = request.queryItems();
        QJsonArray answer;
        for (const QJsonObject &breach : *found) {
            if (!breach.value("IsVerified").toBool() && query.queryItemValue("includeUnverified") == "false")
                continue;
            if (query.queryItemValue("truncateResponse") == "false")
                answer.append(breach);
            else
                answer.append(QJsonObject{{"Name", breach.value("Name")}});
        }
        server.enqueue(request.path, FakeHttpResponse::json(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
    };
}

// HIBP's answer over the key's rate.
FakeHttpResponse rateLimited(const QByteArray &seconds)
{
    FakeHttpResponse r = FakeHttpResponse::json(
        R"({"statusCode":429,"message":"Rate limit is exceeded. Try again in )" + seconds + R"( seconds."})", 429);
    r.headers = {{"retry-after", seconds}};
    return r;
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
    // The request of each address: path with the address as one encoded segment, both query
    // items said (the service's defaults are the other way round), headers, the User-Agent as
    // typed (a cleared one: Qt's own); "email" attributes in any case, blanks trimmed, repeats
    // asked once.
    void request_data()
    {
        QTest::addColumn<bool>("unverified");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<QString>("typedAgent"); // "-": left as preset; empty: cleared
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("agent");
        const QByteArray preset("Kalvio-HIBP/1.0 (+Qt)");
        QTest::newRow("defaults") << false << false << "-" << "truncateResponse=false&includeUnverified=false" << preset;
        QTest::newRow("both boxes") << true << true << "-" << "truncateResponse=true&includeUnverified=true" << preset;
        QTest::newRow("agent cleared") << false << false << "" << "truncateResponse=false&includeUnverified=false"
                                       << QByteArray("Mozilla/5.0");
        QTest::newRow("agent of one's own") << false << false << "Agent/2" << "truncateResponse=false&includeUnverified=false"
                                            << QByteArray("Agent/2");
    }

    void request()
    {
        const StillPaceClock still;
        QFETCH(bool, unverified);
        QFETCH(bool, truncate);
        QFETCH(QString, typedAgent);
        QFETCH(QString, query);
        QFETCH(QByteArray, agent);
        BreachRunFixture f;
        f.includeUnverified = unverified;
        f.truncate = truncate;
        if (typedAgent != QLatin1String("-")) {
            f.userAgent = typedAgent;
            f.clearUserAgent = typedAgent.isEmpty();
        }
        f.addNode(QStringLiteral("n"), {{"Email", " a.b+c@ex.com "}, {"EMAIL", "a.b+c@ex.com"}, {"mail", "z@z.org"},
                                        {"email", "pas une adresse"}, {"email", "contact: x@y.org"}});
        f.run({QStringLiteral("n")});
        QCOMPARE(f.userAgentShown, QStringLiteral("Kalvio-HIBP/1.0 (+Qt)"));
        QCOMPARE(f.server.paths(), (QStringList{QStringLiteral("/api/v3/breachedaccount/a.b%2Bc%40ex.com"),
                                                QStringLiteral("/api/v3/breachedaccount/contact%3A%20x%40y.org")}));
        for (const FakeHttpRequest &request : f.server.requests()) {
            QCOMPARE(request.query, query);
            QCOMPARE(request.header("hibp-api-key"), QByteArray("HK"));
            QCOMPARE(request.header("user-agent"), agent);
            QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        }
        // The fake server answers 404 to everything: the reply's error text, then no breach.
        // Qt's text as it comes, the address whole (it holds no key; Qt shows the encoded
        // space as a space).
        QCOMPARE(f.recorded.log,
                 (QStringList{QStringLiteral("[WARN] a.b+c@ex.com → ")
                                  + notFoundText(lookupUrl(f.server, QStringLiteral("a.b%2Bc%40ex.com"), query)),
                              QStringLiteral("[OK] a.b+c@ex.com → 0 breach"),
                              QStringLiteral("[WARN] contact: x@y.org → ")
                                  + notFoundText(lookupUrl(f.server, QStringLiteral("contact%3A x%40y.org"), query)),
                              QStringLiteral("[OK] contact: x@y.org → 0 breach")}));
        // The smallest plan's pace, 10 a minute: 6 s and its margin from one request to the next
        // (waited at the end of the first address; none after the last).
        QCOMPARE(f.recorded.pauses.size(), 1);
        QVERIFY2(f.recorded.pauses.at(0).first > 5000 && f.recorded.pauses.at(0).first <= 6120,
                 qPrintable(QString::number(f.recorded.pauses.at(0).first)));
        QCOMPARE(f.server.requests().at(1).clockMs - f.server.requests().at(0).clockMs, qint64(6120));
    }

    // Breaches become LEAK nodes (one per label, an existing one reused untouched) with their
    // facts and a cached logo, linked from each node holding the address; unverified breaches
    // stay out unless asked for; a second run adds nothing and downloads no logo again.
    void breachesIntoGraph()
    {
        BreachRunFixture f;
        const QString logoUrl = f.server.baseUrl() + QStringLiteral("/logos/Adobe.png");
        f.server.answer(QStringLiteral("/logos/Adobe.png"), FakeHttpResponse::typed("image/png", pngBytes()));
        answerAsDocumented(f.server, {{QStringLiteral("/api/v3/breachedaccount/a%40ex.com"),
                                       {breachModel("Adobe", true, logoUrl), breachModel("Canva", true, logoUrl),
                                        breachModel("Spamlist", false, logoUrl)}}});
        f.addNode(QStringLiteral("n1"), {{"email", "a@ex.com"}});
        f.addNode(QStringLiteral("n2"), {{"email", "a@ex.com"}});
        Node &byHand = f.addNode(QStringLiteral("hand"), {}, QStringLiteral("leak"));
        byHand.label = QStringLiteral("Canva");
        f.run({QStringLiteral("n1"), QStringLiteral("n2")});

        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[OK] a@ex.com → 2 breach(s)"),
                                              QStringLiteral("[OK] a@ex.com → 2 breach(s)")}));
        QCOMPARE(f.graph.nodes.size(), 4); // n1, n2, hand (Canva), Adobe
        QCOMPARE(f.leakId(QStringLiteral("Canva")), QStringLiteral("hand"));
        QVERIFY(f.leakId(QStringLiteral("Spamlist")).isEmpty());
        QVERIFY(f.graph.nodes.value(QStringLiteral("hand")).attrs.isEmpty());
        const Node adobe = f.graph.nodes.value(f.leakId(QStringLiteral("Adobe")));
        QCOMPARE(adobe.type, QStringLiteral("LEAK"));
        QCOMPARE(adobe.color, QColor(0xff, 0xeb, 0xee));
        QVERIFY(adobe.description.startsWith(QLatin1String("In October 2013")));
        QVERIFY(adobe.validity.start && *adobe.validity.start == QDate(2013, 10, 4).startOfDay());
        QCOMPARE(pairs(adobe.attrs),
                 (QStringList{"Domain=adobe.com", "Title=Adobe Inc", "PwnCount=152445165", "IsVerified=true",
                              "IsSensitive=false", "IsRetired=false", "IsSpamList=false",
                              "AddedDate=2013-12-04T00:00:00Z", "ModifiedDate=2022-05-15T23:52:49Z",
                              "DataClasses=Email addresses, Passwords"}));
        const QString sha1 =
            QString::fromLatin1(QCryptographicHash::hash(logoUrl.toUtf8(), QCryptographicHash::Sha1).toHex());
        QVERIFY2(adobe.mediaPath.endsWith(QStringLiteral("/hibp_logos/") + sha1 + QStringLiteral(".png")),
                 qPrintable(adobe.mediaPath));
        QVERIFY(adobe.mediaPath.startsWith(f.home.path()));
        QVERIFY(!QImage(adobe.mediaPath).isNull());
        // The new LEAK node stands apart from the node that led to it.
        QVERIFY(QLineF(adobe.pos, f.graph.nodes.value(QStringLiteral("n1")).pos).length() >= 159);

        QCOMPARE(f.graph.edges.size(), 4);
        for (const Edge &edge : std::as_const(f.graph.edges)) {
            QCOMPARE(edge.label, QStringLiteral("a@ex.com"));
            QCOMPARE(edge.type, QStringLiteral("LEAK"));
            QCOMPARE(edge.direction, EdgeDirection::Directed);
            QCOMPARE(edge.attrMap.value(QStringLiteral("account")).toString(), QStringLiteral("a@ex.com"));
            QVERIFY(edge.attrs.isEmpty()); // the facts are in the map alone
            if (edge.dst == adobe.id) {
                QCOMPARE(edge.attrMap.value(QStringLiteral("IsVerified")), QVariant(true));
                QCOMPARE(edge.attrMap.value(QStringLiteral("BreachName")), QVariant(QStringLiteral("Adobe")));
            }
        }
        f.run({QStringLiteral("n1")});
        QCOMPARE(f.graph.nodes.size(), 4);
        QCOMPARE(f.graph.edges.size(), 4);
        QCOMPARE(f.server.paths().count(QStringLiteral("/logos/Adobe.png")), 1);
    }

    // The two boxes, answered as the service does: unverified breaches come unless left out;
    // a truncated answer gives the name alone, so the LEAK node and its relation hold nothing
    // else (no "0", "false" or empty date passed off as a fact).
    void unverifiedAndTruncated_data()
    {
        QTest::addColumn<bool>("unverified");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("verified only, whole") << false << false << QStringList{"Adobe"};
        QTest::newRow("with unverified, whole") << true << false << QStringList{"Adobe", "Spamlist"};
        QTest::newRow("with unverified, truncated") << true << true << QStringList{"Adobe", "Spamlist"};
        QTest::newRow("verified only, truncated") << false << true << QStringList{"Adobe"};
    }

    void unverifiedAndTruncated()
    {
        QFETCH(bool, unverified);
        QFETCH(bool, truncate);
        QFETCH(QStringList, labels);
        BreachRunFixture f;
        f.includeUnverified = unverified;
        f.truncate = truncate;
        answerAsDocumented(f.server, {{QStringLiteral("/api/v3/breachedaccount/a%40ex.com"),
                                       {breachModel("Adobe", true, QString()), breachModel("Spamlist", false, QString())}}});
        f.addNode(QStringLiteral("n"), {{"email", "a@ex.com"}});
        f.run({QStringLiteral("n")});
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[OK] a@ex.com → %1 breach(s)").arg(labels.size())});
        QCOMPARE(f.graph.nodes.size(), labels.size() + 1);
        for (const QString &label : labels) {
            const Node leak = f.graph.nodes.value(f.leakId(label));
            QCOMPARE(leak.type, QStringLiteral("LEAK"));
            QCOMPARE(leak.attrs.isEmpty(), truncate);
            QCOMPARE(leak.description.isEmpty(), truncate);
            QCOMPARE(!leak.validity.start, truncate);
            if (!truncate)
                QVERIFY(pairs(leak.attrs).contains(label == QLatin1String("Adobe") ? QStringLiteral("IsVerified=true")
                                                                                   : QStringLiteral("IsVerified=false")));
        }
        for (const Edge &edge : std::as_const(f.graph.edges)) {
            const QStringList keys = edge.attrMap.keys();
            if (truncate)
                QCOMPARE(keys, (QStringList{QStringLiteral("BreachName"), QStringLiteral("account")}));
            else
                QVERIFY(keys.contains(QStringLiteral("DataClasses")) && keys.contains(QStringLiteral("BreachDate")));
        }
    }

    // A logo that cannot be had leaves its URL as an attribute; "file:" and "data:" URLs and
    // plain http elsewhere are never read, nor a file a drawing sent as a logo names.
    void logoNotObtained_data()
    {
        QTest::addColumn<QString>("logo"); // "%s" stands for the fake server
        QTest::addColumn<bool>("asked");
        QTest::newRow("file") << "file:///etc/hostname" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("http elsewhere") << "http://127.0.0.2:9/logo.png" << false;
        QTest::newRow("missing") << "%s/logos/none.png" << true;
        QTest::newRow("not an image") << "%s/logos/text.png" << true;
        QTest::newRow("a drawing naming a FIFO") << "%s/logos/drawing.svg" << true;
    }

    void logoNotObtained()
    {
        QFETCH(QString, logo);
        QFETCH(bool, asked);
        BreachRunFixture f;
        logo.replace(QStringLiteral("%s"), f.server.baseUrl());
        f.server.answer(QStringLiteral("/logos/text.png"), FakeHttpResponse::text("hello"));
        QTemporaryDir dir;
        const FifoGuard fifo(dir.filePath(QStringLiteral("tube")));
        QVERIFY(fifo.isValid());
        f.server.answer(QStringLiteral("/logos/drawing.svg"),
                        FakeHttpResponse::typed("image/svg+xml",
                                                "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"4\" height=\"4\">"
                                                "<rect width=\"4\" height=\"4\"/><image xlink:href=\""
                                                    + QFile::encodeName(dir.filePath(QStringLiteral("tube")))
                                                    + "\" width=\"4\" height=\"4\"/></svg>"));
        answerAsDocumented(f.server, {{QStringLiteral("/api/v3/breachedaccount/a%40ex.com"), {breachModel("X", true, logo)}}});
        f.addNode(QStringLiteral("n"), {{"email", "a@ex.com"}});
        f.run({QStringLiteral("n")});
        const Node leak = f.graph.nodes.value(f.leakId(QStringLiteral("X")));
        QVERIFY(leak.mediaPath.isEmpty());
        QVERIFY(pairs(leak.attrs).contains(QStringLiteral("LogoPathUrl=") + logo));
        QCOMPARE(f.server.paths().size(), asked ? 2 : 1);
        QCOMPARE(fifo.readers(), 0);
    }

    // Only 404 means no breach: a warning with the reply's error text, then "[OK]" with no
    // breach. Every other failure is an "[ERREUR]" line with the reply's error text, and no
    // "[OK]" line follows it.
    void failures_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<QString>("line");
        QTest::newRow("401") << FakeHttpResponse::json(
            R"({"statusCode":401,"message":"Access denied due to invalid hibp-api-key."})", 401)
                             << "[ERREUR] a@ex.com → Host requires authentication";
        QTest::newRow("403 without User-Agent")
            << FakeHttpResponse::json(R"({"statusCode":403,"message":"Forbidden - no user agent has been specified in the request."})", 403)
            << "[ERREUR] a@ex.com → Error transferring <url> - server replied: Forbidden";
        QTest::newRow("503") << FakeHttpResponse::text("", 503)
                             << "[ERREUR] a@ex.com → Error transferring <url> - server replied: Service Unavailable";
        QTest::newRow("object") << FakeHttpResponse::json(R"({"Name":"X"})") << "[ERREUR] a@ex.com → Réponse invalide";
    }

    void failures()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(QString, line);
        BreachRunFixture f;
        f.server.enqueue(response);
        f.addNode(QStringLiteral("n"), {{"email", "a@ex.com"}, {"email", "b@ex.com"}});
        f.run({QStringLiteral("n")});
        line.replace(QStringLiteral("<url>"), lookupUrl(f.server, QStringLiteral("a%40ex.com")));
        QCOMPARE(f.recorded.log, (QStringList{line,
                                              QStringLiteral("[WARN] b@ex.com → ")
                                                  + notFoundText(lookupUrl(f.server, QStringLiteral("b%40ex.com"))),
                                              QStringLiteral("[OK] b@ex.com → 0 breach")}));
        RunOutcome outcome;
        QVERIFY(ComponentRun::takeLastOutcome(&outcome));
        QCOMPARE(outcome.errors, 1);
        QCOMPARE(f.server.requests().size(), 2);
        QCOMPARE(f.graph.nodes.size(), 1);
    }

    // Over the key's rate the service answers 429 with "retry-after": the run waits that long
    // and asks again; when it keeps refusing, the address ends with the reply's error text.
    void rateLimit()
    {
        BreachRunFixture f;
        f.server.enqueue(QStringLiteral("/api/v3/breachedaccount/a%40ex.com"), rateLimited("20"));
        f.server.answer(QStringLiteral("/api/v3/breachedaccount/b%40ex.com"), rateLimited("30"));
        f.addNode(QStringLiteral("n"), {{"email", "a@ex.com"}, {"email", "b@ex.com"}});
        f.run({QStringLiteral("n")});
        const QString wait = QStringLiteral("[INFO] Limite de requêtes du service atteinte (HTTP 429): nouvel essai dans %1 s");
        QCOMPARE(f.recorded.log,
                 (QStringList{wait.arg(20),
                              QStringLiteral("[WARN] a@ex.com → ")
                                  + notFoundText(lookupUrl(f.server, QStringLiteral("a%40ex.com"))),
                              QStringLiteral("[OK] a@ex.com → 0 breach"), wait.arg(30), wait.arg(30), wait.arg(30),
                              QStringLiteral("[ERREUR] b@ex.com → Error transferring %1 - server replied: Too Many Requests")
                                  .arg(lookupUrl(f.server, QStringLiteral("b%40ex.com")))}));
        QCOMPARE(f.server.requests().size(), 6);
        int twentySeconds = 0;
        int thirtySeconds = 0;
        for (const auto &pause : std::as_const(f.recorded.pauses)) {
            twentySeconds += pause.first > 19000 && pause.first <= 20000;
            thirtySeconds += pause.first > 29000 && pause.first <= 30000;
        }
        QCOMPARE(twentySeconds, 1);
        QCOMPARE(thirtySeconds, 3);
    }

    // Under the real pace: a 429 with "retry-after: 7" (longer than the run's own pace of
    // 6.12 s) holds the next request 7 s, no less; the run then goes on.
    void retryAfterKeptInTime()
    {
        BreachRunFixture f;
        QList<qint64> arrivals;
        QElapsedTimer clock;
        clock.start();
        f.server.enqueue(QStringLiteral("/api/v3/breachedaccount/a%40ex.com"), rateLimited("7"));
        f.server.onRequest = [&arrivals, &clock](const FakeHttpRequest &) { arrivals.append(clock.elapsed()); };
        f.addNode(QStringLiteral("n"), {{"email", "a@ex.com"}});
        const double scale = Pacing::pauseScale();
        Pacing::setPauseScale(1.0);
        f.run({QStringLiteral("n")});
        Pacing::setPauseScale(scale);
        QCOMPARE(arrivals.size(), 2);
        QVERIFY2(arrivals.at(1) - arrivals.at(0) >= 6900, qPrintable(QString::number(arrivals.at(1) - arrivals.at(0))));
        QCOMPARE(f.recorded.log.last(), QStringLiteral("[OK] a@ex.com → 0 breach"));
    }

    // The node deleted while its request waits gets no LEAK node and no relation; the next
    // node is still handled.
    void nodeDeletedDuringRequest()
    {
        BreachRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(
            QJsonDocument(QJsonArray{breachModel("Adobe", true, QString())}).toJson(QJsonDocument::Compact)));
        f.addNode(QStringLiteral("n1"), {{"email", "a@ex.com"}});
        f.addNode(QStringLiteral("n2"), {{"email", "b@ex.com"}});
        f.server.onRequest = [&f](const FakeHttpRequest &request) {
            if (request.path.contains(QLatin1String("a%40ex.com")))
                f.graph.nodes.remove(QStringLiteral("n1"));
        };
        f.run({QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[WARN] a@ex.com → nœud supprimé pendant la requête"),
                                              QStringLiteral("[OK] b@ex.com → 1 breach(s)")}));
        QCOMPARE(f.graph.nodes.size(), 2); // n2 and one Adobe node
        QCOMPARE(f.graph.edges.size(), 1);
        QCOMPARE(f.graph.edges.begin()->src, QStringLiteral("n2"));
    }

    // A request that outlasts its time-out fails with Qt's text of the aborted reply; a key
    // that a reply's text repeats is masked.
    void timeOutAndEchoedKey()
    {
        FakeHttpServer server;
        FakeHttpResponse late = FakeHttpResponse::json("[]");
        late.delayMs = 1500;
        server.enqueue(late);
        EmailBreachesOptions options;
        options.url = server.baseUrl() + QStringLiteral("/api/v3/breachedaccount/%1");
        options.timeoutMs = 200;
        const BoundedRequest request = ComponentEmailBreaches::breachRequest(QStringLiteral("a@ex.com"), options);
        QJsonArray breaches{1};
        QString error;
        QVERIFY(!ComponentEmailBreaches::readBreaches(request, sendBoundedRequest(request), &breaches, &error));
        QVERIFY(breaches.isEmpty());
        QCOMPARE(error, QStringLiteral("Operation canceled"));

        options.apiKey = QStringLiteral("hibp-s3cret");
        BoundedReply echoed;
        echoed.error = QNetworkReply::AuthenticationRequiredError;
        echoed.status = 401;
        echoed.errorString = QStringLiteral("Key hibp-s3cret refused for %1").arg(request.url.toString());
        const BoundedRequest withKey = ComponentEmailBreaches::breachRequest(QStringLiteral("a@ex.com"), options);
        QVERIFY(!ComponentEmailBreaches::readBreaches(withKey, echoed, &breaches, &error));
        QCOMPARE(error, QStringLiteral("Key •••• refused for %1").arg(request.url.toString()));
    }

    // The options form: the help as a plain label above a form of right-aligned labels; the
    // service's address is not a field.
    void optionsForm()
    {
        ScopedHome home;
        ComponentEmailBreachesDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Have I Been Pwned — Options"));
        QVERIFY(!dialog.findChild<QGroupBox *>());
        QVERIFY(!dialog.findChild<QLineEdit *>(QStringLiteral("providerEdit")));
        QVERIFY(namedChild<QLabel>(&dialog, "helpLabel")->text().startsWith(QStringLiteral("Interroge l’API v3")));
        auto *key = namedChild<QLineEdit>(&dialog, "apiKeyEdit");
        QCOMPARE(key->placeholderText(), QStringLiteral("Clé API HIBP (obligatoire)"));
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        auto *form = dialog.findChild<QFormLayout *>();
        QVERIFY(form->labelAlignment() & Qt::AlignRight);
        QStringList rows;
        for (int i = 0; i < form->rowCount(); ++i) {
            auto *label = qobject_cast<QLabel *>(form->itemAt(i, QFormLayout::LabelRole)
                                                     ? form->itemAt(i, QFormLayout::LabelRole)->widget()
                                                     : nullptr);
            rows.append(label ? label->text() : QString());
        }
        QCOMPARE(rows, (QStringList{"API key HaveIBeenPwned", "", "", "User-Agent", "Couleur"}));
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
        QCOMPARE(boxes, QStringList{QStringLiteral("API key manquante|Merci de renseigner votre clé HaveIBeenPwned.")});
        QVERIFY(dialog.isVisible());
        namedChild<QLineEdit>(&dialog, "apiKeyEdit")->setText(QStringLiteral(" k "));
        pressButton(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.apiKey(), QStringLiteral("k"));
    }
};

KALVIO_TEST(TestEmailBreaches)
#include "tst_emailbreaches.moc"

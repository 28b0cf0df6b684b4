/*
 * Checks the DNS resolution component three ways. Helpers are called directly: hostFromLabel, plus
 * DnsQuery's question builder, answer reader and name-server file reader. Whole runs go through
 * DnsRun, where FakeDnsResolver answers each lookup by host and record type. Other runs send real
 * UDP queries to TinyDnsServer on 127.0.0.1. DnsRun writes its fields into the options dialog, so
 * a test sets them before calling run. TinyDnsServer points DnsQuery at its port while it lives
 * and answers each name with a chosen response code, so the run summary's counts can be checked
 * per code.
 */
#include "asrunfixture.h"
#include "fakednsresolver.h"

#include "common/testregistry.h"

#include "components/componentprogressdialog.h"
#include "components/componentrun.h"
#include "components/network/componentdnsresolution.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUrl>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

namespace {

// Two IPv4 documentation addresses and one IPv6 one, used as fake answers.
const QHostAddress kV4a(QStringLiteral("192.0.2.1"));
const QHostAddress kV4b(QStringLiteral("192.0.2.2"));
const QHostAddress kV6(QStringLiteral("2001:db8::1"));

// Builds a fake answer; the noAnswer rows use a delay of -1 for an answer that never comes.
FakeDnsAnswer answerOf(const QList<QHostAddress> &addresses, int delayMs = 0)
{
    FakeDnsAnswer a;
    a.addresses = addresses;
    a.delayMs = delayMs;
    return a;
}

// A run fixture whose DNS lookups the fake resolver answers; the preset server is a
// documentation address, creation and IPv6 as the test sets them.
struct DnsRun : AsRunFixture
{
    FakeDnsResolver dns;
    // The preset resolver, the same address as the server field's default.
    ScopedServiceUrl resolver{Service::DnsResolver, QStringLiteral("192.0.2.53")};
    bool ipv6 = false;
    bool create = false;
    QString server = QStringLiteral("192.0.2.53");
    int timeoutMs = 3000;

    DnsRun()
    {
        // Captures this, so field values set after construction are the ones written into the
        // dialog.
        options = [this](ComponentOptionsDialog *d) {
            namedChild<QCheckBox>(d, "ipv6Check")->setChecked(ipv6);
            namedChild<QCheckBox>(d, "createNodesCheck")->setChecked(create);
            namedChild<QLineEdit>(d, "serverEdit")->setText(server);
            namedChild<QSpinBox>(d, "timeoutSpin")->setValue(timeoutMs);
        };
    }

    // Runs the DNS component on the given node ids.
    void run(const QStringList &ids) { AsRunFixture::run<ComponentDnsResolution>(ids); }
};

// Answers A queries on 127.0.0.1 (a port of the system's choice, which the lookups are pointed
// at) with one address, AAAA queries with no record; names of `silent` get no answer at all.
class TinyDnsServer : public QObject
{
public:
    explicit TinyDnsServer(const QHostAddress &address)
        : address_(address)
    {
        connect(&socket_, &QUdpSocket::readyRead, this, &TinyDnsServer::answer);
    }
    // Sets DnsQuery's port back to 0 so the port set by listen does not outlive this server.
    ~TinyDnsServer() override { DnsQuery::setServerPort(0); }

    bool listen()
    {
        if (!socket_.bind(QHostAddress::LocalHost, 0))
            return false;
        DnsQuery::setServerPort(socket_.localPort());
        return true;
    }
    // Every question received, as name/type, silent names included.
    QStringList questions;
    // Names that get no reply, so their lookups run into the time-out.
    QStringList silent;
    // Names answered with this response code and no record (3 NXDOMAIN, 2 SERVFAIL, 5 REFUSED).
    QHash<QString, int> codes;

private:
    void answer()
    {
        // Drains every pending datagram, since one readyRead can cover several.
        while (socket_.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket_.receiveDatagram();
            const QByteArray query = datagram.data();
            // Anything shorter than a 12-byte header, one name byte and four bytes of type and
            // class is ignored.
            if (query.size() < 17)
                continue;
            // The question: labels up to a zero byte, then type and class.
            qsizetype end = 12;
            QStringList labels;
            // Each label is a length byte followed by that many bytes; end moves past both.
            while (end < query.size() && query.at(end) != 0) {
                labels.append(QString::fromLatin1(query.mid(end + 1, quint8(query.at(end)))));
                end += 1 + quint8(query.at(end));
            }
            // Steps over the zero byte that ends the name.
            end += 1;
            // A name running off the end, or no room left for type and class, drops the datagram.
            if (end + 4 > query.size())
                continue;
            // Big-endian type, 1 for an A question.
            const int type = quint8(query.at(end)) << 8 | quint8(query.at(end + 1));
            questions.append(labels.join(QLatin1Char('.')) + QLatin1Char('/') + QString::number(type));
            const QString name = labels.join(QLatin1Char('.'));
            if (silent.contains(name))
                continue;
            // A name without an entry gets code 0, an answer without error.
            const int code = codes.value(name);
            // Only an A question with code 0 gets a record; AAAA questions and coded names get an
            // empty answer section.
            const bool withAnswer = type == 1 && code == 0;
            // The reply keeps the query's id so the client can match it.
            QByteArray reply = query.left(2);
            reply += char(0x81);        // response, recursion desired
            reply += char(0x80 | code); // recursion available, response code
            // One question and one answer or none, then zero authority and additional records.
            reply += QByteArray::fromHex("0001");
            reply += withAnswer ? QByteArray::fromHex("0001") : QByteArray::fromHex("0000");
            reply += QByteArray::fromHex("00000000");
            // Echoes the question section from the header's end through type and class.
            reply += query.mid(12, end + 4 - 12);
            if (withAnswer) {
                reply += QByteArray::fromHex("c00c000100010000003c0004"); // the name, A, IN, TTL 60
                // The IPv4 address is written most significant byte first.
                const quint32 v4 = address_.toIPv4Address();
                for (int shift = 24; shift >= 0; shift -= 8)
                    reply += char((v4 >> shift) & 0xff);
            }
            // makeReply sends the reply back to the sender's address and port.
            socket_.writeDatagram(datagram.makeReply(reply));
        }
    }

    QHostAddress address_;
    QUdpSocket socket_;
};

} // namespace

class TestDnsResolution : public QObject
{
    Q_OBJECT

private slots:
    void host_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("host");
        QTest::newRow("plain") << "example.org" << "example.org";
        // Scheme, port, path, query and fragment are cut and surrounding blanks trimmed; the case
        // is kept.
        QTest::newRow("scheme, port, path, query") << " https://Example.org:8443/a/b?c=d#e " << "Example.org";
        QTest::newRow("query only") << "example.org?x" << "example.org";
        // A trailing dot and user information are not removed.
        QTest::newRow("trailing dot kept") << "example.org." << "example.org.";
        QTest::newRow("user information kept") << "ftp://user@example.org/x" << "user@example.org";
        // Text after an inner blank is dropped.
        QTest::newRow("blank inside") << "example.org other" << "example.org";
        // With nothing after the scheme, the scheme name is what remains.
        QTest::newRow("only a scheme") << "http://" << "http";
        QTest::newRow("blank") << "   " << "";
    }

    void host()
    {
        QFETCH(QString, label);
        QFETCH(QString, host);
        QCOMPARE(hostFromLabel(label), host);
    }

    // A only unless asked, the kind asked kept, duplicates once, existing "ip" values kept (key
    // in any case, not trimmed: " ip " is another key), the lookups on the chosen server, two
    // pauses per resolved node.
    void addresses_data()
    {
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("line");
        QTest::newRow("A only") << false << QStringList{"192.0.2.1"} << "[OK] Example.org. → 192.0.2.1, 192.0.2.2";
        // With IPv6 on, the AAAA lookup follows A and adds 2001:db8::1.
        QTest::newRow("A then AAAA") << true << QStringList{"192.0.2.1", "2001:db8::1"}
                                     << "[OK] Example.org. → 192.0.2.1, 192.0.2.2, 2001:db8::1";
    }

    void addresses()
    {
        QFETCH(bool, ipv6);
        QFETCH(QStringList, added);
        QFETCH(QString, line);
        DnsRun f;
        f.ipv6 = ipv6;
        const QString host = QStringLiteral("Example.org.");
        // Each answer repeats addresses and mixes in the other kind, to show filtering and
        // de-duplication.
        f.dns.answer(host, QDnsLookup::A, answerOf({kV4a, kV4b, kV4a, kV6}));
        f.dns.answer(host, QDnsLookup::AAAA, answerOf({kV6, kV4a, kV6}));
        // Type " Fqdn " is matched trimmed and in any case; the host is taken from the URL in the
        // label.
        Node &n = f.addNode(QStringLiteral("f"), QStringLiteral("https://Example.org.:443/x"), QStringLiteral(" Fqdn "));
        n.attrs = {{QStringLiteral("old"), QStringLiteral("IP"), QStringLiteral("192.0.2.2")},
                   {QStringLiteral("blank"), QStringLiteral(" ip "), QStringLiteral("192.0.2.1")}};
        // A node of type IP is neither looked up nor logged.
        f.addNode(QStringLiteral("ip"), QStringLiteral("other.org"), QStringLiteral("IP"));
        f.run({QStringLiteral("ip"), QStringLiteral("f")});

        QCOMPARE(f.dns.lookups.size(), ipv6 ? 2 : 1);
        QCOMPARE(f.dns.lookups.first().host, host);
        QCOMPARE(f.dns.lookups.first().type, QDnsLookup::A);
        // The lookup goes to the server typed in the options.
        QCOMPARE(f.dns.lookups.first().server, QHostAddress(QStringLiteral("192.0.2.53")));
        if (ipv6)
            QCOMPARE(f.dns.lookups.last().type, QDnsLookup::AAAA);
        QCOMPARE(f.recorded.log, QStringList{line});
        // Two pauses for the one resolved node, whether one lookup ran or two.
        QCOMPARE(f.recorded.pauses, (QList<QPair<int, int>>{{150, 3}, {150, 3}}));
        QStringList values = attributeValues(f.graph.nodes.value(QStringLiteral("f")), QStringLiteral("ip"));
        QCOMPARE(values, added);

        // Again: nothing more.
        f.run({QStringLiteral("f")});
        QCOMPARE(attributeValues(f.graph.nodes.value(QStringLiteral("f")), QStringLiteral("ip")), added);
        QCOMPARE(f.graph.nodes.size(), 2);
    }

    // Nothing to record: "[AUCUNE RÉPONSE]" and the host in the log, why in the run's summary:
    // an answer after the time-out or none at all, a name without an address of the kind asked
    // (also when the AAAA lookup fails after an A lookup without address); a blank label is
    // passed over with one pause.
    void noAnswer_data()
    {
        QTest::addColumn<FakeDnsAnswer>("a");
        QTest::addColumn<FakeDnsAnswer>("aaaa"); // asked when its code is not -99
        QTest::addColumn<QString>("summary");
        FakeDnsAnswer notAsked;
        // -99 marks a row whose AAAA lookup is not asked; IPv6 is turned on only for the other
        // rows.
        notAsked.code = -99;
        FakeDnsAnswer refused;
        refused.code = DnsCode::Refused;
        // A delay of 2000 outlasts the time-out of 100 set below, and -1 never answers; both count
        // as no answer in time.
        QTest::newRow("late") << answerOf({kV4a}, 2000) << notAsked << "DNS: 1 sans réponse dans le délai";
        QTest::newRow("never") << answerOf({kV4a}, -1) << notAsked << "DNS: 1 sans réponse dans le délai";
        // An A answer holding only an IPv6 address leaves nothing to store.
        QTest::newRow("other kind only") << answerOf({kV6}) << notAsked << "DNS: 1 sans adresse";
        // An empty A answer followed by a refused AAAA lookup is counted as the refusal.
        QTest::newRow("AAAA refused after an empty A") << answerOf({}) << refused
                                                       << "DNS: 1 refus du serveur (REFUSED)";
    }

    void noAnswer()
    {
        QFETCH(FakeDnsAnswer, a);
        QFETCH(FakeDnsAnswer, aaaa);
        QFETCH(QString, summary);
        DnsRun f;
        f.timeoutMs = 100;
        f.ipv6 = aaaa.code != -99;
        f.dns.answer(QStringLiteral("a.example"), QDnsLookup::A, a);
        f.dns.answer(QStringLiteral("a.example"), QDnsLookup::AAAA, aaaa);
        f.addNode(QStringLiteral("a"), QStringLiteral("a.example"), QStringLiteral("FQDN"));
        f.addNode(QStringLiteral("blank"), QStringLiteral("  "), QStringLiteral("FQDN"));
        RunOutcome stale;
        // Takes any outcome left by an earlier test, so the one read below belongs to this run.
        ComponentRun::takeLastOutcome(&stale);
        f.run({QStringLiteral("a"), QStringLiteral("blank")});
        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[AUCUNE RÉPONSE] a.example"),
                                              QStringLiteral("[SKIP] Label vide pour le nœud blank")}));
        // Three pauses: two for the node looked up and one for the blank label.
        QCOMPARE(f.recorded.pauses.size(), 3);
        QCOMPARE(f.graph.nodes.value(QStringLiteral("a")).attrs.size(), 0);
        RunOutcome outcome;
        QVERIFY(ComponentRun::takeLastOutcome(&outcome));
        // No node enriched, one error and one node skipped, then the DNS reason.
        QCOMPARE(outcome.summary(), QStringLiteral("0 nœud(s) enrichi(s), 1 erreur(s), 1 ignoré(s) — ") + summary);
    }

    // Cancel while a node's lookups run: that node gets nothing, the next is not looked up.
    void cancelDuringLookups()
    {
        DnsRun f;
        f.create = true;
        // The delay of 20 keeps the first lookup pending while cancel is clicked.
        f.dns.answer(QStringLiteral("a.example"), QDnsLookup::A, answerOf({kV4a}, 20));
        f.dns.answer(QStringLiteral("b.example"), QDnsLookup::A, answerOf({kV4b}));
        // Clicks the progress dialog's cancel from inside the first lookup, so cancelling happens
        // mid-node.
        f.dns.onLookup = [&f](const FakeDnsResolver::Lookup &) {
            f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
        };
        f.addNode(QStringLiteral("a"), QStringLiteral("a.example"), QStringLiteral("FQDN"));
        f.addNode(QStringLiteral("b"), QStringLiteral("b.example"), QStringLiteral("FQDN"));
        f.run({QStringLiteral("a"), QStringLiteral("b")});
        // Only a.example was asked; b was never looked up.
        QCOMPARE(f.dns.lookups.size(), 1);
        // No log line for the cancelled node.
        QVERIFY(f.recorded.log.isEmpty());
        QCOMPARE(f.graph.nodes.size(), 2);
        QVERIFY(f.graph.nodes.value(QStringLiteral("a")).attrs.isEmpty());
    }

    // Address nodes: reused by type (any case) and exact label, else created with the FQDN
    // node's size; relations added once per label.
    void addressNodes()
    {
        DnsRun f;
        f.create = true;
        f.dns.answer(QStringLiteral("a.example"), QDnsLookup::A, answerOf({kV4a, kV4b}, 0));
        f.addNode(QStringLiteral("a"), QStringLiteral("a.example"), QStringLiteral("FQDN"), 4.0);
        f.addNode(QStringLiteral("known"), QStringLiteral("192.0.2.1"), QStringLiteral("ip"));
        // An undirected relation with the same label does not count, so a directed one is still
        // added.
        f.addRelation(QStringLiteral("u"), QStringLiteral("a"), QStringLiteral("known"), QStringLiteral("résoud en"),
                      EdgeDirection::Undirected);
        f.run({QStringLiteral("a")});

        QCOMPARE(f.graph.nodes.size(), 3);
        const Node made = nodeLabelled(f.graph, QStringLiteral("192.0.2.2"));
        QCOMPARE(made.type, QStringLiteral("IP"));
        QCOMPARE(made.size, 4.0);
        QCOMPARE(made.color, QColor(Qt::white));
        QVERIFY(made.attrs.isEmpty());
        // The undirected relation plus two directed ones, from the FQDN node to each address.
        QCOMPARE(f.graph.edges.size(), 3);
        QSet<QString> targets;
        for (const Edge &e : std::as_const(f.graph.edges)) {
            if (e.direction == EdgeDirection::Directed) {
                QCOMPARE(e.src, QStringLiteral("a"));
                QCOMPARE(e.label, QStringLiteral("résoud en"));
                targets.insert(e.dst);
            }
        }
        QCOMPARE(targets, (QSet<QString>{QStringLiteral("known"), made.id}));

        // The repeat adds no node and no relation.
        f.run({QStringLiteral("a")});
        QCOMPARE(f.graph.nodes.size(), 3);
        QCOMPARE(f.graph.edges.size(), 3);
    }

    // The server field: empty means the system's resolver; a text that is not an address is
    // not refused: the lookups go to what it parses to (nothing: the system's resolver), and
    // nothing is said of it.
    void server_data()
    {
        QTest::addColumn<QString>("server");
        // An empty field and a host name both leave the lookup server null.
        QTest::newRow("empty") << "";
        QTest::newRow("not an address") << "dns.example";
    }

    void server()
    {
        QFETCH(QString, server);
        DnsRun f;
        f.server = server;
        // The blank label is skipped before any lookup, so three nodes give two lookups.
        f.addNode(QStringLiteral("blank"), QString(), QStringLiteral("FQDN"));
        f.addNode(QStringLiteral("a"), QStringLiteral("a.example"), QStringLiteral("FQDN"));
        f.addNode(QStringLiteral("b"), QStringLiteral("b.example"), QStringLiteral("FQDN"));
        f.run({QStringLiteral("blank"), QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(f.dns.lookups.size(), 2);
        for (const FakeDnsResolver::Lookup &lookup : std::as_const(f.dns.lookups))
            QVERIFY(lookup.server.isNull());
        // With no answer set for either host, both end as no answer.
        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[SKIP] Label vide pour le nœud blank"),
                                              QStringLiteral("[AUCUNE RÉPONSE] a.example"),
                                              QStringLiteral("[AUCUNE RÉPONSE] b.example")}));
    }

    // The real lookup, asked of a name server of this test on 127.0.0.1.
    void realLookup()
    {
        // The server answers A questions with this address.
        TinyDnsServer dnsServer(QHostAddress(QStringLiteral("203.0.113.7")));
        // listen also points DnsQuery at the server's port, so it must come before the run.
        QVERIFY(dnsServer.listen());
        AsRunFixture f;
        // Only the server is set; the single question seen below shows that no AAAA lookup was
        // sent.
        f.options = [](ComponentOptionsDialog *d) {
            namedChild<QLineEdit>(d, "serverEdit")->setText(QStringLiteral("127.0.0.1"));
        };
        f.addNode(QStringLiteral("a"), QStringLiteral("host.kalvio.test"), QStringLiteral("FQDN"));
        f.run<ComponentDnsResolution>({QStringLiteral("a")});
        QCOMPARE(dnsServer.questions, QStringList{QStringLiteral("host.kalvio.test/1")});
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[OK] host.kalvio.test → 203.0.113.7")});
        QCOMPARE(attributeValues(f.graph.nodes.value(QStringLiteral("a")), QStringLiteral("ip")),
                 QStringList{QStringLiteral("203.0.113.7")});
    }
    // What a name server answers, told apart over the wire: NXDOMAIN, SERVFAIL, REFUSED and
    // silence each have their count in the summary; the log names the hosts.
    void responseCodes()
    {
        TinyDnsServer dnsServer(QHostAddress(QStringLiteral("203.0.113.8")));
        QVERIFY(dnsServer.listen());
        // Codes 3, 2 and 5 each have their own count in the summary; 4 falls under other errors.
        dnsServer.codes = {{QStringLiteral("nx.kalvio.test"), 3},
                           {QStringLiteral("fail.kalvio.test"), 2},
                           {QStringLiteral("refused.kalvio.test"), 5},
                           {QStringLiteral("odd.kalvio.test"), 4}};
        dnsServer.silent = {QStringLiteral("silent.kalvio.test")};
        AsRunFixture f;
        f.options = [](ComponentOptionsDialog *d) {
            namedChild<QLineEdit>(d, "serverEdit")->setText(QStringLiteral("127.0.0.1"));
            // A short time-out keeps the wait on the silent name brief.
            namedChild<QSpinBox>(d, "timeoutSpin")->setValue(300);
        };
        QStringList ids;
        for (const char *name : {"nx", "fail", "refused", "silent", "odd", "good"}) {
            f.addNode(QLatin1String(name), QStringLiteral("%1.kalvio.test").arg(QLatin1String(name)),
                      QStringLiteral("FQDN"));
            ids.append(QLatin1String(name));
        }
        f.run<ComponentDnsResolution>(ids);
        // Every failure logs the same no-answer line; only the summary tells them apart.
        QCOMPARE(f.recorded.log,
                 (QStringList{
                     QStringLiteral("[AUCUNE RÉPONSE] nx.kalvio.test"),
                     QStringLiteral("[AUCUNE RÉPONSE] fail.kalvio.test"),
                     QStringLiteral("[AUCUNE RÉPONSE] refused.kalvio.test"),
                     QStringLiteral("[AUCUNE RÉPONSE] silent.kalvio.test"),
                     QStringLiteral("[AUCUNE RÉPONSE] odd.kalvio.test"),
                     QStringLiteral("[OK] good.kalvio.test → 203.0.113.8")}));
        RunOutcome outcome;
        QVERIFY(ComponentRun::takeLastOutcome(&outcome));
        // Five errors: one for each code, plus the silent name counted as no answer in time.
        QCOMPARE(outcome.summary(),
                 QStringLiteral("1 nœud(s) enrichi(s), 5 erreur(s), 0 ignoré(s) — DNS: 1 nom(s) inexistant(s) "
                                "(NXDOMAIN), 1 échec(s) du serveur (SERVFAIL), 1 refus du serveur (REFUSED), 1 sans "
                                "réponse dans le délai, 1 autre(s) erreur(s)"));
    }

    // Names whose server stays silent each get their own time-out and are abandoned for good:
    // every name is asked, and a good name after five dead ones resolves.
    void deadNamesDoNotStallLaterOnes()
    {
        TinyDnsServer dnsServer(QHostAddress(QStringLiteral("203.0.113.9")));
        QVERIFY(dnsServer.listen());
        AsRunFixture f;
        f.options = [](ComponentOptionsDialog *d) {
            namedChild<QLineEdit>(d, "serverEdit")->setText(QStringLiteral("127.0.0.1"));
            namedChild<QSpinBox>(d, "timeoutSpin")->setValue(200);
        };
        QStringList ids;
        // Five silent names, then one that answers.
        for (int i = 1; i <= 5; ++i) {
            const QString name = QStringLiteral("dead%1.kalvio.test").arg(i);
            dnsServer.silent.append(name);
            f.addNode(QString::number(i), name, QStringLiteral("FQDN"));
            ids.append(QString::number(i));
        }
        f.addNode(QStringLiteral("good"), QStringLiteral("good.kalvio.test"), QStringLiteral("FQDN"));
        ids.append(QStringLiteral("good"));
        f.run<ComponentDnsResolution>(ids);

        // Six questions in all, the last being the good name's.
        QCOMPARE(dnsServer.questions.size(), 6);
        QCOMPARE(dnsServer.questions.last(), QStringLiteral("good.kalvio.test/1"));
        QCOMPARE(f.recorded.log.size(), 6);
        QCOMPARE(f.recorded.log.first(), QStringLiteral("[AUCUNE RÉPONSE] dead1.kalvio.test"));
        RunOutcome outcome;
        QVERIFY(ComponentRun::takeLastOutcome(&outcome));
        QVERIFY2(outcome.summary().endsWith(QStringLiteral("DNS: 5 sans réponse dans le délai")),
                 qPrintable(outcome.summary()));
        QCOMPARE(f.recorded.log.last(), QStringLiteral("[OK] good.kalvio.test → 203.0.113.9"));
    }

    // The wire form of a question and the reading of answers.
    void wireFormat()
    {
        // The question holds the given id, the name as length-prefixed labels with the non-ASCII
        // label in ACE form, then type and class.
        const QByteArray question = DnsQuery::buildQuestion(0x1234, QStringLiteral("www.Exämple.test."), QDnsLookup::AAAA);
        QCOMPARE(question.left(12).toHex(), QByteArray("123401000001000000000000"));
        QVERIFY(question.contains(QByteArray("\x03www", 4)));
        QVERIFY(question.contains(QUrl::toAce(QStringLiteral("exämple"))));
        QVERIFY(question.endsWith(QByteArray::fromHex("00001c0001")));
        // A label of 64 characters or an empty name gives an empty question.
        QVERIFY(DnsQuery::buildQuestion(1, QString(QLatin1Char('a')).repeated(64) + QStringLiteral(".test"), QDnsLookup::A).isEmpty());
        QVERIFY(DnsQuery::buildQuestion(1, QString(), QDnsLookup::A).isEmpty());

        // An answer: a CNAME then two A records, by compression pointers.
        QByteArray answer = QByteArray::fromHex("beef8180000100030000000003777777076578616d706c650000010001");
        answer += QByteArray::fromHex("c00c0005000100000e100006036f7468c010"); // CNAME other.example
        answer += QByteArray::fromHex("c029000100010000003c0004c0000201");     // A 192.0.2.1
        answer += QByteArray::fromHex("c029000100010000003c0004c0000202");     // A 192.0.2.2
        // Starts at -1 so the check shows that readAnswer wrote the code.
        int code = -1;
        QList<QHostAddress> addresses;
        // readAnswer follows the CNAME and the compression pointers and returns only the two A
        // records.
        QVERIFY(DnsQuery::readAnswer(answer, 0xbeef, QDnsLookup::A, &code, &addresses));
        QCOMPARE(code, DnsCode::NoError);
        QCOMPARE(addresses, (QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.1")), QHostAddress(QStringLiteral("192.0.2.2"))}));
        // An answer with another id is rejected, and so is one cut short inside a record.
        QVERIFY(!DnsQuery::readAnswer(answer, 0xbeee, QDnsLookup::A, &code, &addresses)); // another question's
        QVERIFY(!DnsQuery::readAnswer(answer.left(answer.size() - 3), 0xbeef, QDnsLookup::A, &code, &addresses));
        // Keeps only the header and changes its fourth byte so it carries a name error; that
        // header alone is read as a success with that code and no addresses.
        QByteArray nxdomain = answer.left(12);
        nxdomain[3] = char(0x83);
        QVERIFY(DnsQuery::readAnswer(nxdomain, 0xbeef, QDnsLookup::A, &code, &addresses));
        QCOMPARE(code, DnsCode::NameError);
        QVERIFY(addresses.isEmpty());
    }

    void systemNameServers()
    {
        // In a resolv.conf-style file, the comment and search lines are ignored, the zone id is
        // dropped from fe80::1, and an entry that does not parse is skipped.
        QTemporaryDir dir;
        QFile conf(dir.filePath(QStringLiteral("resolv.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("# comment\nsearch example\nnameserver 127.0.0.53\nnameserver fe80::1%eth0\nnameserver nonsense\n");
        conf.close();
        QCOMPARE(DnsQuery::systemNameServers(conf.fileName()),
                 (QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.53")), QHostAddress(QStringLiteral("fe80::1"))}));
        // A missing file gives an empty list.
        QVERIFY(DnsQuery::systemNameServers(dir.filePath(QStringLiteral("none"))).isEmpty());
    }
};

KALVIO_TEST(TestDnsResolution)
#include "tst_dnsresolution.moc"

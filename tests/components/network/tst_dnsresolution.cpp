#include "asrunfixture.h"
#include "fakednsresolver.h"

#include "common/testregistry.h"

#include "components/componentprogressdialog.h"
#include "components/network/componentdnsresolution.h"

#include <QNetworkDatagram>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

namespace {

const QHostAddress kV4a(QStringLiteral("192.0.2.1"));
const QHostAddress kV4b(QStringLiteral("192.0.2.2"));
const QHostAddress kV6(QStringLiteral("2001:db8::1"));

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
    ScopedServiceUrl resolver{Service::DnsResolver, QStringLiteral("192.0.2.53")};
    bool ipv6 = false;
    bool create = false;
    QString server = QStringLiteral("192.0.2.53");
    int timeoutMs = 3000;

    DnsRun()
    {
        options = [this](ComponentOptionsDialog *d) {
            namedChild<QCheckBox>(d, "ipv6Check")->setChecked(ipv6);
            namedChild<QCheckBox>(d, "createNodesCheck")->setChecked(create);
            namedChild<QLineEdit>(d, "serverEdit")->setText(server);
            namedChild<QSpinBox>(d, "timeoutSpin")->setValue(timeoutMs);
        };
    }

    void run(const QStringList &ids) { AsRunFixture::run<ComponentDnsResolution>(ids); }
};

// Answers A queries on 127.0.0.1 port 53 with one address, AAAA queries with no record.
class TinyDnsServer : public QObject
{
public:
    explicit TinyDnsServer(const QHostAddress &address)
        : address_(address)
    {
        connect(&socket_, &QUdpSocket::readyRead, this, &TinyDnsServer::answer);
    }

    // Not shared: another run of this test binding the port meanwhile skips instead.
    bool listen() { return socket_.bind(QHostAddress::LocalHost, 53, QUdpSocket::DontShareAddress); }
    QStringList questions;

private:
    void answer()
    {
        while (socket_.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket_.receiveDatagram();
            const QByteArray query = datagram.data();
            if (query.size() < 17)
                continue;
            // The question: labels up to a zero byte, then type and class.
            qsizetype end = 12;
            QStringList labels;
            while (end < query.size() && query.at(end) != 0) {
                labels.append(QString::fromLatin1(query.mid(end + 1, quint8(query.at(end)))));
                end += 1 + quint8(query.at(end));
            }
            end += 1;
            if (end + 4 > query.size())
                continue;
            const int type = quint8(query.at(end)) << 8 | quint8(query.at(end + 1));
            questions.append(labels.join(QLatin1Char('.')) + QLatin1Char('/') + QString::number(type));
            const bool withAnswer = type == 1;
            QByteArray reply = query.left(2);
            reply += QByteArray::fromHex("8180"); // response, recursion desired and available
            reply += QByteArray::fromHex("0001");
            reply += withAnswer ? QByteArray::fromHex("0001") : QByteArray::fromHex("0000");
            reply += QByteArray::fromHex("00000000");
            reply += query.mid(12, end + 4 - 12);
            if (withAnswer) {
                reply += QByteArray::fromHex("c00c000100010000003c0004"); // the name, A, IN, TTL 60
                const quint32 v4 = address_.toIPv4Address();
                for (int shift = 24; shift >= 0; shift -= 8)
                    reply += char((v4 >> shift) & 0xff);
            }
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
        QTest::newRow("scheme, port, path, query") << " https://Example.org:8443/a/b?c=d#e " << "Example.org";
        QTest::newRow("query only") << "example.org?x" << "example.org";
        QTest::newRow("trailing dot kept") << "example.org." << "example.org.";
        QTest::newRow("user information kept") << "ftp://user@example.org/x" << "user@example.org";
        QTest::newRow("blank inside") << "example.org other" << "example.org";
        QTest::newRow("only a scheme") << "http://" << "http";
        QTest::newRow("blank") << "   " << "";
    }

    void host()
    {
        QFETCH(QString, label);
        QFETCH(QString, host);
        QCOMPARE(hostFromLabel(label), host);
    }

    // A only unless asked, the kind asked kept, duplicates once, existing "ip" values kept,
    // the lookups on the chosen server, two pauses per resolved node.
    void addresses_data()
    {
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("line");
        QTest::newRow("A only") << false << QStringList{"192.0.2.1"} << "[OK] Example.org. → 192.0.2.1, 192.0.2.2";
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
        f.dns.answer(host, QDnsLookup::A, answerOf({kV4a, kV4b, kV4a, kV6}));
        f.dns.answer(host, QDnsLookup::AAAA, answerOf({kV6, kV4a, kV6}));
        Node &n = f.addNode(QStringLiteral("f"), QStringLiteral("https://Example.org.:443/x"), QStringLiteral(" Fqdn "));
        n.attrs = {{QStringLiteral("old"), QStringLiteral("IP"), QStringLiteral("192.0.2.2")}};
        f.addNode(QStringLiteral("ip"), QStringLiteral("other.org"), QStringLiteral("IP"));
        f.run({QStringLiteral("ip"), QStringLiteral("f")});

        QCOMPARE(f.dns.lookups.size(), ipv6 ? 2 : 1);
        QCOMPARE(f.dns.lookups.first().host, host);
        QCOMPARE(f.dns.lookups.first().type, QDnsLookup::A);
        QCOMPARE(f.dns.lookups.first().server, QHostAddress(QStringLiteral("192.0.2.53")));
        if (ipv6)
            QCOMPARE(f.dns.lookups.last().type, QDnsLookup::AAAA);
        QCOMPARE(f.recorded.log, QStringList{line});
        QCOMPARE(f.recorded.pauses, (QList<QPair<int, int>>{{150, 3}, {150, 3}}));
        QStringList values = attributeValues(f.graph.nodes.value(QStringLiteral("f")), QStringLiteral("ip"));
        QCOMPARE(values, added);

        // Again: nothing more.
        f.run({QStringLiteral("f")});
        QCOMPARE(attributeValues(f.graph.nodes.value(QStringLiteral("f")), QStringLiteral("ip")), added);
        QCOMPARE(f.graph.nodes.size(), 2);
    }

    // Nothing to record: an error, an answer after the time-out, no answer at all, an answer
    // without the asked kind; a blank label is passed over with one pause.
    void noAnswer_data()
    {
        QTest::addColumn<FakeDnsAnswer>("answer");
        FakeDnsAnswer error;
        error.ok = false;
        error.addresses = {kV4a};
        QTest::newRow("error") << error;
        QTest::newRow("late") << answerOf({kV4a}, 2000);
        QTest::newRow("never") << answerOf({kV4a}, -1);
        QTest::newRow("other kind only") << answerOf({kV6});
    }

    void noAnswer()
    {
        QFETCH(FakeDnsAnswer, answer);
        DnsRun f;
        f.timeoutMs = 100;
        f.dns.answer(QStringLiteral("a.example"), QDnsLookup::A, answer);
        f.addNode(QStringLiteral("a"), QStringLiteral("a.example"), QStringLiteral("FQDN"));
        f.addNode(QStringLiteral("blank"), QStringLiteral("  "), QStringLiteral("FQDN"));
        f.run({QStringLiteral("a"), QStringLiteral("blank")});
        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[AUCUNE RÉPONSE] a.example"),
                                              QStringLiteral("[SKIP] Label vide pour le nœud blank")}));
        QCOMPARE(f.recorded.pauses.size(), 3);
        QCOMPARE(f.graph.nodes.value(QStringLiteral("a")).attrs.size(), 0);
    }

    // Cancel while a node's lookups run: that node gets nothing, the next is not looked up.
    void cancelDuringLookups()
    {
        DnsRun f;
        f.create = true;
        f.dns.answer(QStringLiteral("a.example"), QDnsLookup::A, answerOf({kV4a}, 20));
        f.dns.answer(QStringLiteral("b.example"), QDnsLookup::A, answerOf({kV4b}));
        f.dns.onLookup = [&f](const FakeDnsResolver::Lookup &) {
            f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
        };
        f.addNode(QStringLiteral("a"), QStringLiteral("a.example"), QStringLiteral("FQDN"));
        f.addNode(QStringLiteral("b"), QStringLiteral("b.example"), QStringLiteral("FQDN"));
        f.run({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(f.dns.lookups.size(), 1);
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
        f.addRelation(QStringLiteral("u"), QStringLiteral("a"), QStringLiteral("known"), QStringLiteral("résoud en"),
                      EdgeDirection::Undirected);
        f.run({QStringLiteral("a")});

        QCOMPARE(f.graph.nodes.size(), 3);
        const Node made = nodeLabelled(f.graph, QStringLiteral("192.0.2.2"));
        QCOMPARE(made.type, QStringLiteral("IP"));
        QCOMPARE(made.size, 4.0);
        QCOMPARE(made.color, QColor(Qt::white));
        QVERIFY(made.attrs.isEmpty());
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

        f.run({QStringLiteral("a")});
        QCOMPARE(f.graph.nodes.size(), 3);
        QCOMPARE(f.graph.edges.size(), 3);
    }

    // The server field: empty means the system's resolver; a text that is not an address is
    // said once, then the lookups go to the system's resolver.
    void server_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("notice");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("not an address")
            << "dns.example"
            << QStringList{QStringLiteral("[WARN] Serveur DNS invalide : dns.example — résolveur du système utilisé")};
    }

    void server()
    {
        QFETCH(QString, server);
        QFETCH(QStringList, notice);
        DnsRun f;
        f.server = server;
        f.addNode(QStringLiteral("blank"), QString(), QStringLiteral("FQDN"));
        f.addNode(QStringLiteral("a"), QStringLiteral("a.example"), QStringLiteral("FQDN"));
        f.addNode(QStringLiteral("b"), QStringLiteral("b.example"), QStringLiteral("FQDN"));
        f.run({QStringLiteral("blank"), QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(f.dns.lookups.size(), 2);
        for (const FakeDnsResolver::Lookup &lookup : std::as_const(f.dns.lookups))
            QVERIFY(lookup.server.isNull());
        const QStringList expected = QStringList{QStringLiteral("[SKIP] Label vide pour le nœud blank")} + notice
                                     + QStringList{QStringLiteral("[AUCUNE RÉPONSE] a.example"),
                                                   QStringLiteral("[AUCUNE RÉPONSE] b.example")};
        QCOMPARE(f.recorded.log, expected);
    }

    // The real lookup, asked of a name server of this test on 127.0.0.1.
    void realLookup()
    {
        TinyDnsServer dnsServer(QHostAddress(QStringLiteral("203.0.113.7")));
        if (!dnsServer.listen())
            QSKIP("127.0.0.1 port 53 cannot be bound here (a resolver runs, or no right to bind): "
                  "the real lookup is not tried");
        AsRunFixture f;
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
};

KALVIO_TEST(TestDnsResolution)
#include "tst_dnsresolution.moc"

/*
 * Checks, row by row, how each VirusTotal lookup member picks the key a node sends. A VtRunFixture
 * holds one node, a fake server that answers every path with the same reputation body, and the
 * recorded log. keys() runs one member over that node, then compares the request paths the server
 * saw and the log lines with the row; an empty path or line means none is expected. apiKeyHeader()
 * runs the same node twice on one fixture, first with a padded key and then with none, so the two
 * recorded requests can be compared.
 */
#include "vtrunfixture.h"

#include "common/testregistry.h"

#include "net/requestpacer.h"

#include <QTest>

namespace {

// Carries reputation 1 and no counts, which is why every expected OK line reads malicious:0,
// suspicious:0, reputation:1.
const QByteArray kAnswer = R"({"data":{"attributes":{"reputation":1}}})";

} // namespace

class TestVirusTotalRequests : public QObject
{
    Q_OBJECT

private slots:
    // Which nodes take part, which key each sends and how; a node without key gets its skip
    // line and no request.
    void keys_data()
    {
        QTest::addColumn<VtMember>("member");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QString>("path"); // empty: no request
        QTest::addColumn<QString>("line"); // the one log line; empty: none (node not taken)

        const auto url = VtMember::Url;
        // An attribute whose key matches "url" after trimming and case folding is sent as it
        // stands, even when it is no URL; its value is trimmed, so the key is "not a url".
        QTest::newRow("url: attribute taken as it is")
            << url << " url " << "x" << QStringList{" URL =  not a url "}
            << vtPath(url, vtUrlId(QStringLiteral("not a url"))) << "[OK] not a url → malicious:0, suspicious:0, reputation:1";
        // A blank url attribute is passed over, and the label is used instead.
        QTest::newRow("url: blank attribute, label")
            << url << "URL" << "https://x/y" << QStringList{"url=  "} << vtPath(url, "aHR0cHM6Ly94L3k")
            << "[OK] https://x/y → malicious:0, suspicious:0, reputation:1";
        // Blanks around the label are trimmed, but its capitals are kept in both the path and the
        // log line.
        QTest::newRow("url: case ignored") << url << "URL" << " HTTPS://X/Y " << QStringList{}
                                           << vtPath(url, vtUrlId(QStringLiteral("HTTPS://X/Y")))
                                           << "[OK] HTTPS://X/Y → malicious:0, suspicious:0, reputation:1";
        QTest::newRow("url: no padding") << url << "URL" << "http://a" << QStringList{}
                                         << vtPath(url, "aHR0cDovL2E")
                                         << "[OK] http://a → malicious:0, suspicious:0, reputation:1";
        QTest::newRow("url: url-safe alphabet") << url << "URL" << "http://a/???" << QStringList{}
                                                << vtPath(url, "aHR0cDovL2EvPz8_")
                                                << "[OK] http://a/??? → malicious:0, suspicious:0, reputation:1";
        // An ftp label is refused and gets the skip line, which quotes the node's type and label.
        QTest::newRow("url: ftp") << url << "URL" << "ftp://x/y" << QStringList{} << ""
                                  << "[SKIP] n — pas d'URL exploitable (type:URL, label:ftp://x/y)";
        // The skip line quotes the type untrimmed, so " Url" shows as "type: Url", while matching
        // still trims it.
        QTest::newRow("url: blank inside") << url << " Url" << "http://a b" << QStringList{} << ""
                                           << "[SKIP] n — pas d'URL exploitable (type: Url, label:http://a b)";
        // Type matching only ignores case and blanks: "URLS" is not taken, so there is neither a
        // request nor a line.
        QTest::newRow("url: other type") << url << "URLS" << "http://a" << QStringList{} << "" << "";

        const auto ip = VtMember::Ip;
        // The first non-blank ip attribute wins over the next one and over the label, with no
        // pattern check on its value.
        QTest::newRow("ip: attribute, no pattern") << ip << "IP " << "x" << QStringList{"ip= ", " IP = not-an-ip "}
                                                   << vtPath(ip, "not-an-ip")
                                                   << "[OK] not-an-ip → malicious:0, suspicious:0, reputation:1";
        // Labels are matched by shape only: four numeric groups pass without a range check, and
        // IPv6 or bare hex words pass too, while "10.0.0" and "router" are refused.
        QTest::newRow("ip: no range check") << ip << "ip" << "999.1.1.1" << QStringList{} << vtPath(ip, "999.1.1.1")
                                            << "[OK] 999.1.1.1 → malicious:0, suspicious:0, reputation:1";
        QTest::newRow("ip: ipv6 keeps its colons") << ip << "IP" << " ::1 " << QStringList{} << vtPath(ip, "::1")
                                                   << "[OK] ::1 → malicious:0, suspicious:0, reputation:1";
        QTest::newRow("ip: hexadecimal word") << ip << "IP" << "cafe" << QStringList{} << vtPath(ip, "cafe")
                                              << "[OK] cafe → malicious:0, suspicious:0, reputation:1";
        QTest::newRow("ip: three groups") << ip << "IP" << "10.0.0" << QStringList{} << ""
                                          << "[SKIP] n — pas d'IP exploitable (type:IP, label:10.0.0)";
        QTest::newRow("ip: name") << ip << "IP" << "router" << QStringList{} << ""
                                  << "[SKIP] n — pas d'IP exploitable (type:IP, label:router)";
        // Slashes in the key are percent-encoded, so the whole value stays one path segment after
        // the member's prefix.
        QTest::newRow("ip: path steps stay in one segment")
            << ip << "IP" << "r" << QStringList{"ip=../../v3/intelligence/zip_files"}
            << vtPath(ip, "..%2F..%2Fv3%2Fintelligence%2Fzip_files")
            << "[OK] ../../v3/intelligence/zip_files → malicious:0, suspicious:0, reputation:1";
        // ".." is refused as an attribute value, so the label is tried instead; it fails too,
        // which is why the skip line quotes label r.
        QTest::newRow("ip: dot dot") << ip << "IP" << "r" << QStringList{"ip=.."} << ""
                                     << "[SKIP] n — pas d'IP exploitable (type:IP, label:r)";
        // "?" and "#" are encoded as well, so nothing from the key becomes a query or a fragment.
        QTest::newRow("ip: query and fragment encoded") << ip << "IP" << "r" << QStringList{"ip=a?b#c"}
                                                        << vtPath(ip, "a%3Fb%23c")
                                                        << "[OK] a?b#c → malicious:0, suspicious:0, reputation:1";

        const auto domain = VtMember::Domain;
        // A blank domain attribute is skipped and the next one is read; the type " domaine "
        // matches after trimming and case folding.
        QTest::newRow("domain: blank attribute passed over")
            << domain << " domaine " << "x" << QStringList{"Domain =  ", "domain=site-a.org"} << vtPath(domain, "site-a.org")
            << "[OK] site-a.org → malicious:0, suspicious:0, reputation:1";
        QTest::newRow("domain: words sent encoded") << domain << "DOMAINE" << "x" << QStringList{"domain= two words "}
                                                    << vtPath(domain, "two%20words")
                                                    << "[OK] two words → malicious:0, suspicious:0, reputation:1";
        QTest::newRow("domain: label in its case") << domain << "DOMAINE" << " Sub.Site-A.ORG " << QStringList{}
                                                   << vtPath(domain, "Sub.Site-A.ORG")
                                                   << "[OK] Sub.Site-A.ORG → malicious:0, suspicious:0, reputation:1";
        // Each of these labels fails the domain check; the domain skip line, unlike the URL and IP
        // ones, quotes neither type nor label.
        for (const char *label : {"localhost", "site.a", "site.c0m", "my_host.org"})
            QTest::addRow("domain: %s", label) << domain << "DOMAINE" << label << QStringList{} << ""
                                               << "[SKIP] n — pas de domaine exploitable";
        // FQDN is not a domain type here, so no line is written.
        QTest::newRow("domain: FQDN type") << domain << "FQDN" << "site.org" << QStringList{} << "" << "";

        const auto file = VtMember::File;
        const QString h32 = QStringLiteral("0123456789abcdef0123456789ABCDEF");
        // Attributes are tried in the order sha256, sha1, md5: a blank sha256 gives way to sha1
        // even though md5 is present.
        QTest::newRow("file: blank sha256, sha1") << file << "Malware" << "x" << QStringList{"sha256= ", "sha1=AA11", "md5=bb"}
                                                  << vtPath(file, "AA11")
                                                  << "[OK] AA11 → malicious:0, suspicious:0, reputation:1";
        // Only the first sha256 attribute is read. Its blank value drops to sha1 and md5, none
        // here, and the label is no hash, so sha256=abc is never used.
        QTest::newRow("file: only the first sha256 counts")
            << file << " FICHIER " << "not a hash" << QStringList{"sha256=", "sha256=abc"} << ""
            << "[SKIP] n — pas de hash (sha256/sha1/md5) trouvé";
        QTest::newRow("file: key in capitals") << file << "FICHIER" << "x" << QStringList{" SHA256 = Ab12 "}
                                               << vtPath(file, "Ab12") << "[OK] Ab12 → malicious:0, suspicious:0, reputation:1";
        // A hash attribute is not checked as a hash; its slashes are encoded like the IP key's.
        QTest::newRow("file: md5 no hash, sent encoded") << file << "FICHIER" << "x" << QStringList{"md5=../../x"}
                                                         << vtPath(file, "..%2F..%2Fx")
                                                         << "[OK] ../../x → malicious:0, suspicious:0, reputation:1";
        // Labels are taken when they hold 32 to 64 hex digits after trimming; 31 or 65 digits, or
        // a "md5:" prefix, are refused.
        QTest::newRow("file: 32 digits") << file << "FICHIER" << " " + h32 + " " << QStringList{} << vtPath(file, h32)
                                         << "[OK] " + h32 + " → malicious:0, suspicious:0, reputation:1";
        QTest::newRow("file: 50 digits") << file << "FICHIER" << QString(50, QLatin1Char('e')) << QStringList{}
                                         << vtPath(file, QString(50, QLatin1Char('e')))
                                         << "[OK] " + QString(50, QLatin1Char('e')) + " → malicious:0, suspicious:0, reputation:1";
        QTest::newRow("file: 31 digits") << file << "FICHIER" << h32.left(31) << QStringList{} << ""
                                         << "[SKIP] n — pas de hash (sha256/sha1/md5) trouvé";
        QTest::newRow("file: 65 digits") << file << "FICHIER" << QString(65, QLatin1Char('a')) << QStringList{} << ""
                                         << "[SKIP] n — pas de hash (sha256/sha1/md5) trouvé";
        QTest::newRow("file: prefixed") << file << "FICHIER" << "md5:" + h32 << QStringList{} << ""
                                        << "[SKIP] n — pas de hash (sha256/sha1/md5) trouvé";
        // HASH is not a file type; Malware and FICHIER are.
        QTest::newRow("file: HASH type") << file << "HASH" << h32 << QStringList{} << "" << "";
    }

    void keys()
    {
        QFETCH(VtMember, member);
        QFETCH(QString, type);
        QFETCH(QString, label);
        QFETCH(QStringList, attributes);
        QFETCH(QString, path);
        QFETCH(QString, line);
        // A fresh fixture for each row, so the paths and the log hold only this row's run.
        VtRunFixture f;
        // One fallback answer for every path, so the row's expected path alone decides what is
        // checked.
        f.server.setFallback(FakeHttpResponse::json(kAnswer));
        f.addNode(QStringLiteral("n"), type, label, attributes);
        f.run(member, {QStringLiteral("n")});
        QCOMPARE(f.server.paths(), path.isEmpty() ? QStringList() : QStringList{path});
        QCOMPARE(f.recorded.log, line.isEmpty() ? QStringList() : QStringList{line});
    }

    // The key travels in "x-apikey" only when one is given; nothing else carries it.
    void apiKeyHeader_data()
    {
        QTest::addColumn<VtMember>("member");
        QTest::addColumn<QString>("label");
        QTest::newRow("url") << VtMember::Url << "http://a";
        QTest::newRow("ip") << VtMember::Ip << "10.0.0.1";
        QTest::newRow("domain") << VtMember::Domain << "site.org";
        QTest::newRow("file") << VtMember::File << QString(64, QLatin1Char('f'));
    }

    void apiKeyHeader()
    {
        QFETCH(VtMember, member);
        QFETCH(QString, label);
        // Indexed by int(member), so the order must follow VtMember's Url, Ip, Domain, File.
        static const char *const types[] = {"URL", "IP", "DOMAINE", "FICHIER"};
        VtRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(kAnswer));
        f.addNode(QStringLiteral("n"), QLatin1String(types[int(member)]), label);
        // The blanks around the key are trimmed before it is sent, as the header check below
        // shows.
        f.apiKey = QStringLiteral("  s3cr3t-key ");
        f.run(member, {QStringLiteral("n")});
        // Once cleared, the second run on the same node must send no x-apikey at all.
        f.apiKey.clear();
        f.run(member, {QStringLiteral("n")});

        // Both runs reach the server, one request each, in run order.
        QCOMPARE(f.server.requests().size(), 2);
        const FakeHttpRequest keyed = f.server.requests().at(0);
        QCOMPARE(keyed.method, QByteArray("GET"));
        QCOMPARE(keyed.header("x-apikey"), QByteArray("s3cr3t-key"));
        QCOMPARE(keyed.header("user-agent"), QByteArray("Mozilla/5.0")); // Qt's: no header of Kalvio's
        // The key must not show in the URL either, whether in the path or the query.
        QVERIFY(!keyed.path.contains(QLatin1String("s3cr3t")) && !keyed.query.contains(QLatin1String("s3cr3t")));
        QVERIFY(!f.server.requests().at(1).hasHeader("x-apikey"));
        // The path does not depend on whether a key is given.
        QCOMPARE(f.server.requests().at(1).path, keyed.path);
    }
};

KALVIO_TEST(TestVirusTotalRequests)
#include "tst_virustotalrequests.moc"

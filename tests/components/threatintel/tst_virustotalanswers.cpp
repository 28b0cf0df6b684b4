/*
 * Checks which vt_ attributes a VirusTotal lookup writes onto a node for each form of answer,
 * through VtRunFixture. lookUp serves one JSON answer to every request, runs the member on a
 * single node and returns only the attributes that run added. attributes() compares that list, in
 * order, with rows built from summary() and the const char* operator+. secondRun() looks the same
 * node up twice to show which attributes are written again and which list items are not repeated.
 * Answers come either nested under data.attributes or flat at the top level, where only the counts
 * and reputation are read.
 */
#include "vtrunfixture.h"

#include "common/testregistry.h"

#include <QTest>

namespace {

// Indexed by int(member) in lookUp, so both arrays must follow the order of VtMember; each label
// suits the type at the same index.
const char *const kTypes[] = {"URL", "IP", "DOMAINE", "FICHIER"};
const char *const kLabels[] = {"http://a", "10.0.0.1", "site.org", "0123456789abcdef0123456789abcdef"};

// Builds the five attributes every lookup writes first: counts holds three space-separated
// numbers, so "0 2 60" gives malicious 0, suspicious 2 and harmless 60; fewer than three words
// would make at() fail.
QStringList summary(const QString &counts, const QString &flag, const QString &reputation)
{
    const QStringList c = counts.split(QLatin1Char(' '));
    return {"vt_malicious_count=" + c.at(0), "vt_suspicious_count=" + c.at(1), "vt_harmless_count=" + c.at(2),
            "vt_has_any_malicious=" + flag, "vt_reputation=" + reputation};
}

// Takes the list by value and appends a C string, so rows can chain + "vt_tag=t1" + ... straight
// onto summary().
QStringList operator+(QStringList a, const char *b)
{
    a.append(QString::fromUtf8(b));
    return a;
}

// One node of the member's type, looked up once with `answer`; its new attributes.
QStringList lookUp(VtMember member, const QByteArray &answer, VtRunFixture &f)
{
    // The fallback answers every request, so this one answer serves the whole run.
    f.server.setFallback(FakeHttpResponse::json(answer));
    // The node is added only once, so a second lookUp reuses it together with the attributes it
    // already holds.
    if (!f.graph.nodes.contains(QStringLiteral("n")))
        f.addNode(QStringLiteral("n"), QLatin1String(kTypes[int(member)]), QLatin1String(kLabels[int(member)]));
    // Counting the attributes first lets attributePairs return only those this run appended.
    const qsizetype before = f.graph.nodes.value(QStringLiteral("n")).attrs.size();
    f.run(member, {QStringLiteral("n")});
    return attributePairs(f.graph.nodes.value(QStringLiteral("n")), before);
}

// The rows of attributes(), out of the class: moc loses a class whose body holds these raw
// strings.
void attributesRows()
{
    QTest::addColumn<VtMember>("member");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("expected");

    // Shared stats, reputation and tags; the repeated " t1 " is trimmed and kept once.
    const QByteArray common = R"("last_analysis_stats":{"malicious":0,"suspicious":2,"harmless":60,"undetected":8,"timeout":0},
                                  "reputation":-5,"tags":[" t1 ","t2","t1",7])";
    // has_any_malicious is expected true here with 0 malicious and 2 suspicious. Categories come
    // from plain strings or objects' "value", trimmed and deduplicated. Families come from "label"
    // or "name", and an object whose value is a number, or an array, is dropped.
    QTest::newRow("url: every field")
        << VtMember::Url
        << QByteArray(R"({"data":{"id":"x","attributes":{)" + common + R"(,
               "url":" http://a ","last_final_url":"http://b/","last_http_response_code":301,
               "last_http_response_content_length":0,
               "popular_threat_classification":{"suggested_threat_label":" trojan.emotet ",
                   "popular_threat_category":[{"value":"trojan"},{"value":"trojan"}," trojan ",{"value":"dropper"}],
                   "popular_threat_name":[{"label":"emotet"},{"name":"heodo"},{"value":3,"label":"no"},["x"]]}}}})")
        << summary("0 2 60", "true", "-5") + "vt_tag=t1" + "vt_tag=t2" + "vt_tag=" + "vt_url=http://a"
               + "vt_last_final_url=http://b/" + "vt_http_status=301" + "vt_http_content_length=0"
               + "vt_threat_label=trojan.emotet" + "vt_threat_category=trojan" + "vt_threat_category=dropper"
               + "vt_family=emotet" + "vt_family=heodo";
    // Status 0 writes no vt_http_status, and a classification that is a string instead of an
    // object yields nothing.
    QTest::newRow("url: code 0, no length")
        << VtMember::Url << QByteArray(R"({"data":{"attributes":{"last_http_response_code":0,
                              "popular_threat_classification":"trojan"}}})")
        << summary("0 0 0", "false", "0");
    // Without an attributes object the five summary attributes are still written, at their
    // defaults.
    QTest::newRow("no attributes") << VtMember::Url << QByteArray(R"({"data":{"type":"url"}})")
                                   << summary("0 0 0", "false", "0");
    // At the top level only reputation is read; tags, url and date are ignored.
    QTest::newRow("flat: tags and own fields not read")
        << VtMember::Url << QByteArray(R"({"reputation":3,"tags":["x"],"url":"http://a","last_analysis_date":5})")
        << summary("0 0 0", "false", "3");
    // With data not an object, the top-level stats are read, absent counts stay 0, and the
    // top-level classification is ignored.
    QTest::newRow("flat: counts") << VtMember::File
                                  << QByteArray(R"({"data":"no object","last_analysis_stats":{"malicious":4},
                                         "popular_threat_classification":{"popular_threat_category":["x"]}})")
                                  << summary("4 0 0", "true", "0");
    // A number and a string of digits give the same date.
    QTest::newRow("date as a number") << VtMember::Ip
                                      << QByteArray(R"({"data":{"attributes":{"last_analysis_date":1700000000}}})")
                                      << summary("0 0 0", "false", "0") + "vt_last_analysis_date=2023-11-14T22:13:20";
    QTest::newRow("date as digits") << VtMember::Domain
                                    << QByteArray(R"({"data":{"attributes":{"last_analysis_date":"1700000000"}}})")
                                    << summary("0 0 0", "false", "0") + "vt_last_analysis_date=2023-11-14T22:13:20";
    // A zero date, string or fractional counts and a string reputation are all ignored, leaving
    // the defaults.
    QTest::newRow("date 0, counts not integers")
        << VtMember::Ip
        << QByteArray(R"({"data":{"attributes":{"last_analysis_date":0,"reputation":"9",
               "last_analysis_stats":{"malicious":"3","suspicious":1.5}}}})")
        << summary("0 0 0", "false", "0");
    // 1e300 does not fit in 64 bits, and 9e17 seconds lies past the calendar; neither writes a
    // date.
    QTest::newRow("date beyond 64 bits") << VtMember::Ip
                                         << QByteArray(R"({"data":{"attributes":{"last_analysis_date":1e300}}})")
                                         << summary("0 0 0", "false", "0");
    QTest::newRow("date beyond the calendar") << VtMember::Ip
                                              << QByteArray(R"({"data":{"attributes":{"last_analysis_date":9e17}}})")
                                              << summary("0 0 0", "false", "0");
    // The IP address object as the service gives it today: no "resolutions", and nothing of its
    // AS, owner, country or network is written.
    QTest::newRow("ip: object of today")
        << VtMember::Ip
        << vtObject(R"("asn":13335,"as_owner":" CLOUDFLARENET ","country":"US","network":"1.1.1.0/24",
               "regional_internet_registry":"APNIC","tags":["b"],"reputation":12,
               "last_analysis_stats":{"malicious":1,"suspicious":0,"harmless":70,"undetected":20,"timeout":0})")
        << summary("1 0 70", "true", "12") + "vt_tag=b";
    // Hostnames are trimmed and deduplicated; entries without a string hostname are skipped.
    QTest::newRow("ip: resolutions")
        << VtMember::Ip
        << vtObject(R"("resolutions":[{"hostname":" ns1 "},{"hostname":"ns1"},{"ip":"1.1.1.1"},"ns2",{"hostname":7}],
               "tags":["b"])")
        << summary("0 0 0", "false", "0") + "vt_resolution=ns1" + "vt_tag=b";
    // Top-level resolutions and asn are not read.
    QTest::newRow("ip: flat") << VtMember::Ip
                              << QByteArray(R"({"reputation":1,"resolutions":[{"hostname":"ns1"}],"asn":13335})")
                              << summary("0 0 0", "false", "1");
    // The domain object as the service gives it today: its registrar, categories and DNS
    // records are not read, and it has no AS, owner, country or "resolutions".
    QTest::newRow("domain: object of today")
        << VtMember::Domain
        << vtObject(R"("registrar":" Gandi SAS ","creation_date":1700000000,"tags":["b"],
               "categories":{"Forcepoint ThreatSeeker":"information technology"},
               "last_dns_records":[{"type":"A","value":"192.0.2.1","ttl":300}],
               "whois":"Domain Name: site.org","reputation":0)")
        << summary("0 0 0", "false", "0") + "vt_tag=b";
    // For a domain, the AS owner, AS number and country are written, trimmed, before resolutions
    // and tags.
    QTest::newRow("domain: AS fields and resolutions")
        << VtMember::Domain
        << vtObject(R"("tags":["b"],"resolutions":[{"hostname":"ns1.site-a.org"},{"hostname":"ns1.site-a.org"},{},"x"],
               "country":" US ","asn":"13335","as_owner":"CLOUDFLARENET")")
        << summary("0 0 0", "false", "0") + "vt_as_owner=CLOUDFLARENET" + "vt_asn=13335" + "vt_country=US"
               + "vt_resolution=ns1.site-a.org" + "vt_tag=b";
    // A numeric asn or as_owner is ignored.
    QTest::newRow("domain: AS number as a number")
        << VtMember::Domain << vtObject(R"("asn":13335,"as_owner":7)") << summary("0 0 0", "false", "0");
    QTest::newRow("domain: flat") << VtMember::Domain
                                  << QByteArray(R"({"reputation":1,"as_owner":"x","country":"US",
                                         "resolutions":[{"hostname":"h"}]})")
                                  << summary("0 0 0", "false", "1");
    // For a file the suggested threat label is not written, unlike for a URL.
    QTest::newRow("file: tags, categories, families; label kept out")
        << VtMember::File
        << QByteArray(R"({"data":{"attributes":{"tags":["peexe"],"popular_threat_classification":{
               "suggested_threat_label":"trojan.x",
               "popular_threat_category":[{"value":"trojan"},{"value":"dropper"},"trojan"],
               "popular_threat_name":[{"name":"emotet"},{"value":2,"label":"no"},{"count":3}]}}}})")
        << summary("0 0 0", "false", "0") + "vt_tag=peexe" + "vt_threat_category=trojan"
               + "vt_threat_category=dropper" + "vt_family=emotet";
}

// The rows of secondRun().
void secondRunRows()
{
    QTest::addColumn<VtMember>("member");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("secondAnswer");
    QTest::addColumn<QStringList>("added");

    const QByteArray date = R"("last_analysis_date":1700000000)";
    // What every run writes anew: the summary and the date.
    const QStringList again = summary("0 0 0", "false", "0") + "vt_last_analysis_date=2023-11-14T22:13:20";
    // For a URL the url, status and threat label are also written again, while its tag, category
    // and family are not.
    const QByteArray url = R"({"data":{"attributes":{)" + date + R"(,"tags":["a"],"url":"http://a",
        "last_http_response_code":200,"popular_threat_classification":{"suggested_threat_label":"l",
        "popular_threat_category":["c"],"popular_threat_name":["f"]}}}})";
    QTest::newRow("url") << VtMember::Url << url << url
                         << again + "vt_url=http://a" + "vt_http_status=200" + "vt_threat_label=l";
    // The tag and resolution from the first run are not added again.
    const QByteArray ip = vtObject(date + R"(,"tags":["a"],"resolutions":[{"hostname":"h"}])");
    QTest::newRow("ip") << VtMember::Ip << ip << ip << again;
    const QByteArray domain = vtObject(date + R"(,"as_owner":"Old","asn":"1","country":"FR","tags":["a"],
        "resolutions":[{"hostname":"h"}])");
    // The same domain answer with the owner changed from Old to New; only the new owner value is
    // added, while the unchanged asn and country are not.
    QByteArray changed = domain;
    changed.replace("Old", "New");
    QTest::newRow("domain") << VtMember::Domain << domain << domain << again;
    QTest::newRow("domain: owner changed") << VtMember::Domain << domain << changed << again + "vt_as_owner=New";
    const QByteArray file = R"({"data":{"attributes":{)" + date + R"(,"tags":["a"],
        "popular_threat_classification":{"popular_threat_category":["c"],"popular_threat_name":["f"]}}}})";
    QTest::newRow("file") << VtMember::File << file << file << again;
}

} // namespace

class TestVirusTotalAnswers : public QObject
{
    Q_OBJECT

private slots:
    // What each answer form gives, attribute by attribute and in order.
    void attributes_data()
    {
        attributesRows();
    }

    void attributes()
    {
        QFETCH(VtMember, member);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, expected);
        VtRunFixture f;
        QCOMPARE(lookUp(member, answer, f), expected);
        for (const Attribute &a : f.graph.nodes.value(QStringLiteral("n")).attrs)
            QVERIFY(!a.id.isEmpty() && !a.id.startsWith(QLatin1Char('{')));
        // No row adds a node or an edge.
        QCOMPARE(f.graph.nodes.size(), 1);
        QVERIFY(f.graph.edges.isEmpty());
    }

    // A second lookup adds a copy of what is written every time and no list item twice.
    void secondRun_data()
    {
        secondRunRows();
    }

    void secondRun()
    {
        QFETCH(VtMember, member);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, secondAnswer);
        QFETCH(QStringList, added);
        VtRunFixture f;
        const QStringList first = lookUp(member, answer, f);
        // The first run must add more than the second, so the list items left out the second time
        // really existed.
        QVERIFY(first.size() > added.size());
        QCOMPARE(lookUp(member, secondAnswer, f), added);
    }
};

KALVIO_TEST(TestVirusTotalAnswers)
#include "tst_virustotalanswers.moc"

/*
 * Tests the AS-number helpers of the network components on inline data. It reads the AS text from
 * a node's "asn" attribute and reduces it to its digits. It parses the "asn" members of answer
 * arrays into AsEntry values under the two naming forms. It also checks how an AS-neighbour answer
 * chooses between its two layouts. No server or graph is involved.
 */
#include "common/testregistry.h"

#include "components/network/asnumber.h"
#include "components/network/componentastodownstreams.h"
#include "components/network/componentastoupstreams.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestAsAnswers : public QObject
{
    Q_OBJECT

private slots:
    // The AS text of a node (shown) and its digits (sent).
    void asNumber_data()
    {
        QTest::addColumn<QStringList>("attrs"); // key, value, key, value, ...
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        QTest::newRow("plain") << QStringList{"asn", "AS13335"} << "AS13335" << "13335";
        QTest::newRow("digits only") << QStringList{"asn", "13335"} << "AS13335" << "13335";
        QTest::newRow("lower case") << QStringList{"asn", "as13335"} << "AS13335" << "13335";
        // The key matches after trimming and without regard to case. The value keeps its inner
        // space while its "as" prefix is upper-cased.
        QTest::newRow("spaced key and value") << QStringList{" ASN ", " as 13335 "} << "AS 13335" << "13335";
        // Only the leading "as" changes case, so the "n" stays as written.
        QTest::newRow("asn word kept") << QStringList{"asn", "asn 13335"} << "ASn 13335" << "13335";
        // Text with no AS prefix is rebuilt as "AS" followed by its digits.
        QTest::newRow("text around digits") << QStringList{"asn", "réseau 64500 (FR)"} << "AS64500" << "64500";
        QTest::newRow("no digits") << QStringList{"asn", "unknown"} << "unknown" << "";
        // Only ASCII digits count, so the text is kept as given and no number is found.
        QTest::newRow("other-script digits") << QStringList{"asn", "AS١٢٣"} << "AS١٢٣" << "";
        // A blank value is skipped and the next "asn" attribute is used.
        QTest::newRow("empty first, second used") << QStringList{"asn", " ", "asn", "13335"} << "AS13335" << "13335";
        QTest::newRow("no asn key") << QStringList{"as", "13335", "asn_name", "X"} << "" << "";
        // Only the first run of digits becomes the number.
        QTest::newRow("two runs") << QStringList{"asn", "AS 1 2"} << "AS 1 2" << "1";
    }

    void asNumber()
    {
        QFETCH(QStringList, attrs);
        QFETCH(QString, text);
        QFETCH(QString, number);
        QList<Attribute> list;
        // The pairs become attributes whose ids are their positions, and an odd last item is
        // dropped.
        for (int i = 0; i + 1 < attrs.size(); i += 2)
            list.append({QString::number(i), attrs.at(i), attrs.at(i + 1)});
        QCOMPARE(asnFromNode(list), text);
        QCOMPARE(normaliseAsn(text), number);
    }

    // The "asn" member: numbers truncated to an unsigned 64-bit value, texts by their digits;
    // anything without such a value is skipped.
    void asnMember_data()
    {
        QTest::addColumn<QByteArray>("asn");
        QTest::addColumn<QString>("number"); // empty: skipped
        QTest::newRow("integer") << QByteArray("13335") << "13335";
        // A fractional number is truncated toward zero.
        QTest::newRow("float") << QByteArray("13335.9") << "13335";
        QTest::newRow("zero") << QByteArray("0") << "0";
        QTest::newRow("negative") << QByteArray("-5") << "";
        QTest::newRow("small negative") << QByteArray("-0.5") << "";
        // This value is still exactly representable in a double, so it comes out whole.
        QTest::newRow("2^53") << QByteArray("9007199254740992") << "9007199254740992";
        QTest::newRow("beyond 2^64") << QByteArray("1e30") << "";
        // This lies just past the 64-bit unsigned range, so the entry is skipped.
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << "";
        QTest::newRow("text") << QByteArray("\" AS 174 \"") << "174";
        // Digits in text are kept as text and are not bounded.
        QTest::newRow("big text kept as digits") << QByteArray("\"99999999999999999999999\"")
                                                 << "99999999999999999999999";
        QTest::newRow("text without digits") << QByteArray("\"none\"") << "";
        QTest::newRow("bool") << QByteArray("true") << "";
        QTest::newRow("null") << QByteArray("null") << "";
    }

    void asnMember()
    {
        QFETCH(QByteArray, asn);
        QFETCH(QString, number);
        // The value under test becomes the "asn" of a single entry named "N".
        const QJsonObject root =
            QJsonDocument::fromJson("{\"list\":[{\"asn\":" + asn + ",\"name\":\"N\"}]}").object();
        QList<AsEntry> entries;
        // With false, form B names are read: "name" and "description".
        parseAsArray(root, QStringLiteral("list"), false, &entries);
        if (number.isEmpty()) {
            QVERIFY(entries.isEmpty());
            return;
        }
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().number, number);
        QCOMPARE(entries.first().asn, QStringLiteral("AS") + number);
        // The label joins the name and the AS text with " -- ".
        QCOMPARE(entries.first().label(), QStringLiteral("N -- AS") + number);
    }

    // Form A reads the second names, form B does not; a missing name leaves the AS alone.
    void names()
    {
        const QJsonObject root = QJsonDocument::fromJson(
            R"({"list":[{"asn":1,"asn_name":" Alt ","organization":" Org "},
                        {"asn":2,"name":"","description":"","org":"B-org"}]})").object();
        QList<AsEntry> a;
        parseAsArray(root, QStringLiteral("list"), true, &a);
        QCOMPARE(a.size(), 2);
        QCOMPARE(a.at(0).name, QStringLiteral("Alt"));
        QCOMPARE(a.at(0).description, QStringLiteral("Org"));
        QCOMPARE(a.at(1).name, QString());
        QCOMPARE(a.at(1).description, QString());
        QCOMPARE(a.at(1).label(), QStringLiteral("AS2"));
        QList<AsEntry> b;
        parseAsArray(root, QStringLiteral("list"), false, &b);
        QCOMPARE(b.at(0).name, QString());
        QCOMPARE(b.at(1).description, QStringLiteral("B-org"));
        QList<AsEntry> none;
        // A missing key, or one that holds a non-array value, yields no entries.
        parseAsArray(root, QStringLiteral("missing"), true, &none);
        parseAsArray(QJsonObject{{QStringLiteral("list"), 3}}, QStringLiteral("list"), true, &none);
        QVERIFY(none.isEmpty());
    }

    // Form A wins over form B when both stand; "status" compared without case.
    void forms()
    {
        QList<AsEntry> entries;
        QString error;
        // Both layouts are present here, and "data" with its typed array wins. "Ok" passes because
        // status is compared without case.
        QVERIFY(readAsNeighbourAnswer(
            R"({"status":"Ok","data":{"ipv4_downstreams":[{"asn":1}]},"downstreams":[{"asn":2}]})",
            asDownstreamsKind(), &entries, &error));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().number, QStringLiteral("1"));
        // When "data" is not an object, the top-level "downstreams" array is read.
        QVERIFY(readAsNeighbourAnswer(R"({"status":"ok","data":[],"downstreams":[{"asn":2}]})",
                                      asDownstreamsKind(), &entries, &error));
        QCOMPARE(entries.first().number, QStringLiteral("2"));
        // Form A with no array of this kind: found nothing.
        QVERIFY(readAsNeighbourAnswer(R"({"status":"ok","data":{"ipv4_downstreams":[{"asn":3}]}})",
                                      asUpstreamsKind(), &entries, &error));
        // The earlier entries are gone, so the reader clears its output before filling it.
        QVERIFY(entries.isEmpty());
        // With no status and a non-array "downstreams", the answer is rejected and the error text
        // is set.
        QVERIFY(!readAsNeighbourAnswer(R"({"downstreams":{}})", asDownstreamsKind(), &entries, &error));
        QCOMPARE(error, QStringLiteral("Format provider inconnu"));
    }
};

KALVIO_TEST(TestAsAnswers)
#include "tst_asanswers.moc"

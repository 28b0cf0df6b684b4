/*
 * Checks the free functions behind the EVM components: how an address is normalised, validated and
 * read from a node's attributes or label, graph lookups by type and label and for existing
 * relations, arithmetic on wei amounts kept as digit strings, label templates and shortened
 * hashes, method selectors, and the readers of count, balance and transaction-list answers. Each
 * _data table is fed row by row through one function and its outputs compared. attributes builds
 * Attribute lists from key/value pairs and object parses JSON text, so rows stay short.
 */
#include "common/graphfixtures.h"
#include "common/testregistry.h"

#include "components/blockchain/addressgraph.h"
#include "components/blockchain/componentethfundedby.h"
#include "components/blockchain/componentethtotx.h"
#include "components/blockchain/evmaddress.h"
#include "components/blockchain/evmamounts.h"
#include "model/graph.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The same address in mixed case, its lower-case form, and its 40 digits without the prefix.
const QString kMixed = QStringLiteral("0xAbCdEf0123456789abcdef0123456789ABCDEF01");
const QString kLower = kMixed.toLower();
const QString kBare = QStringLiteral("AbCdEf0123456789abcdef0123456789ABCDEF01");

// Each attribute's id is its key joined with its value, so it is non-empty whenever the key or the
// value is.
QList<Attribute> attributes(const QList<QPair<QString, QString>> &pairs)
{
    QList<Attribute> list;
    for (const auto &[key, value] : pairs)
        list.append(Attribute{key + value, key, value});
    return list;
}

// Text that is not a JSON object yields an empty object.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// The address rules, amounts and answer readings of the EVM components.
class TestEvmRules : public QObject
{
    Q_OBJECT

private slots:
    void normalise_data()
    {
        // normalised is what normaliseEvmAddress returns; queryable says whether
        // queryableEvmAddress gives the same text or an empty one.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::addColumn<bool>("queryable");
        QTest::newRow("mixed case") << kMixed << kLower << true;
        QTest::newRow("blanks around") << "  " + kMixed + "\t" << kLower << true;
        // Forty digits without a prefix gain "0x" and are lower-cased.
        QTest::newRow("bare 40 digits") << kBare << kLower << true;
        // An upper-case 0X prefix is neither normalised nor queryable: both give empty.
        QTest::newRow("upper-case X") << "0X" + kBare << "" << false;
        // The right length but not hexadecimal: normalising still lower-cases it, while queryable
        // refuses it.
        QTest::newRow("40 non-hexadecimal characters") << "0x" + QString(40, QLatin1Char('Z'))
                                                       << "0x" + QString(40, QLatin1Char('z')) << false;
        // Text with "&" and "=" in it is returned unchanged by normalising and refused as a query
        // value.
        QTest::newRow("query smuggled in 40 characters")
            << "0xabc&chainid=56&apikey=%2xxxxxxxxxxxxxxxx" << "0xabc&chainid=56&apikey=%2xxxxxxxxxxxxxxxx" << false;
        // One digit short or one too many: both functions give empty.
        QTest::newRow("39 digits") << "0x" + kBare.left(39) << "" << false;
        QTest::newRow("41 digits") << "0x" + kBare + "a" << "" << false;
        QTest::newRow("empty") << "" << "" << false;
    }

    void normalise()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        QFETCH(bool, queryable);
        QCOMPARE(normaliseEvmAddress(text), normalised);
        QCOMPARE(queryableEvmAddress(text), queryable ? normalised : QString());
    }

    void addressFromAttributes_data()
    {
        // Keys are compared trimmed and in any case, both "adresse" and "address" are read in
        // order, and the first value that is a valid address wins, lower-cased with the prefix.
        QTest::addColumn<QList<Attribute>>("attrs");
        QTest::addColumn<QString>("address");
        QTest::newRow("Adresse with a blank") << attributes({{"Adresse ", kMixed}}) << kLower;
        QTest::newRow("second one wins over an empty address")
            << attributes({{"address", "n/a"}, {"adresse", kBare}}) << kLower;
        QTest::newRow("40 characters that are not an address are passed over")
            << attributes({{"adresse", "0x" + QString(40, QLatin1Char('g'))}, {"address", kMixed}}) << kLower;
        // Other keys are not read, even when they hold an address.
        QTest::newRow("other keys") << attributes({{"addr", kMixed}, {"wallet", kMixed}}) << "";
        QTest::newRow("none") << QList<Attribute>() << "";
    }

    void addressFromAttributes()
    {
        QFETCH(QList<Attribute>, attrs);
        QFETCH(QString, address);
        QCOMPARE(evmAddressFromNode(attrs), address);
    }

    // The transactions component reads the first "adresse" as written, unchecked; only when
    // there is none, or it is empty, the label.
    void transactionAddress_data()
    {
        // attributesAfter is the attribute count after the call; a count above the starting one
        // means an "adresse" attribute was appended.
        QTest::addColumn<QList<Attribute>>("attrs");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("attributesAfter");
        // The value is trimmed of its blanks but keeps its case: kMixed, not kLower.
        QTest::newRow("attribute as written") << attributes({{"Adresse ", " " + kMixed}}) << "x" << kMixed << 1;
        // A label of 40 digits is normalised and stored as a new attribute.
        QTest::newRow("label of 40 digits gains the attribute") << QList<Attribute>() << kBare << kLower << 1;
        // A label with 0X is no address: the result is empty and nothing is added.
        QTest::newRow("upper-case X label") << QList<Attribute>() << "0X" + kBare << "" << 0;
        // An empty attribute falls through to the label, which adds a second attribute.
        QTest::newRow("empty attribute, address label") << attributes({{"adresse", ""}}) << kMixed << kLower << 2;
        // A value that is no address is still returned, trimmed, and the label is not read.
        QTest::newRow("attribute that is no address") << attributes({{"adresse", " 0xabc&chainid=56 "}}) << kMixed
                                                      << "0xabc&chainid=56" << 1;
        QTest::newRow("only the first adresse counts")
            << attributes({{"adresse", "nope"}, {"adresse", kMixed}}) << kMixed << "nope" << 2;
        // The label "Wallet" is no address either, so the result is empty.
        QTest::newRow("address key is not read") << attributes({{"address", kMixed}}) << "Wallet" << "" << 1;
    }

    void transactionAddress()
    {
        QFETCH(QList<Attribute>, attrs);
        QFETCH(QString, label);
        QFETCH(QString, address);
        QFETCH(int, attributesAfter);
        Node n;
        n.label = label;
        n.attrs = attrs;
        QCOMPARE(nodeTxAddress(n), address);
        QCOMPARE(n.attrs.size(), attributesAfter);
        // The appended attribute comes last, keyed "adresse", holds the returned address and has
        // an id.
        if (attributesAfter > attrs.size()) {
            QCOMPARE(n.attrs.last().key, QStringLiteral("adresse"));
            QCOMPARE(n.attrs.last().value, address);
            QVERIFY(!n.attrs.last().id.isEmpty());
        }
    }

    // An attribute keyed "Adresse" with the same value stops a duplicate; an "adresse" whose value
    // differs in case, or a value under "address", does not, so a third attribute is appended.
    void ensureAddress()
    {
        Node n;
        n.attrs = attributes({{"Adresse", kLower}});
        ensureAddressAttribute(n, kLower);
        QCOMPARE(n.attrs.size(), 1);
        n.attrs = attributes({{"adresse", kMixed}, {"address", kLower}});
        ensureAddressAttribute(n, kLower);
        QCOMPARE(n.attrs.size(), 3);
        QCOMPARE(n.attrs.last().key, QStringLiteral("adresse"));
    }

    void lookups()
    {
        Graph g;
        Node wrongCase = makeNode(QStringLiteral("case"));
        wrongCase.type = QStringLiteral("ADRESSE ETH");
        wrongCase.label = kMixed;
        addNode(g, wrongCase);
        // The type matches but kMixed is not kLower: labels are compared exactly.
        QVERIFY(findNodeIdByTypeAndLabel(&g, kLower, QStringLiteral("ADRESSE ETH")).isEmpty());
        Node match = makeNode(QStringLiteral("match"));
        // Blanks and lower case in the type still match "ADRESSE ETH"; a null graph gives an empty
        // id.
        match.type = QStringLiteral("  adresse eth ");
        match.label = kLower;
        addNode(g, match);
        QCOMPARE(findNodeIdByTypeAndLabel(&g, kLower, QStringLiteral("ADRESSE ETH")), QStringLiteral("match"));
        QVERIFY(findNodeIdByTypeAndLabel(nullptr, kLower, QStringLiteral("ADRESSE ETH")).isEmpty());

        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("case"), QStringLiteral("match"));
        e.label = QStringLiteral("financé par");
        e.direction = EdgeDirection::DirectedInverse;
        addEdge(g, e);
        // A relation counts only with the same source, destination, label and direction; a null
        // graph gives false.
        QVERIFY(edgeExists(&g, QStringLiteral("case"), QStringLiteral("match"), e.label, EdgeDirection::DirectedInverse));
        QVERIFY(!edgeExists(&g, QStringLiteral("case"), QStringLiteral("match"), e.label, EdgeDirection::Directed));
        QVERIFY(!edgeExists(&g, QStringLiteral("match"), QStringLiteral("case"), e.label, EdgeDirection::DirectedInverse));
        QVERIFY(!edgeExists(nullptr, QStringLiteral("case"), QStringLiteral("match"), e.label, EdgeDirection::DirectedInverse));
    }

    void amounts_data()
    {
        // weiToDecimal divides by 10^18 and keeps 8 decimals by cutting, never rounding:
        // 999999999999999999 gives 0.99999999 where rounding would give 1.00000000.
        QTest::addColumn<QString>("wei");
        QTest::addColumn<QString>("ether");
        QTest::newRow("one") << "1000000000000000000" << "1.00000000";
        QTest::newRow("cut, not rounded") << "1234567890123456789" << "1.23456789";
        QTest::newRow("just below one") << "999999999999999999" << "0.99999999";
        QTest::newRow("small") << "25000000000000000" << "0.02500000";
        // 123456789 is below 10^10 wei, the smallest step 8 decimals can show, so it prints as
        // zero.
        QTest::newRow("dust") << "123456789" << "0.00000000";
        QTest::newRow("zero") << "0" << "0.00000000";
        // An empty string and a string of zeros both count as zero.
        QTest::newRow("empty") << "" << "0.00000000";
        QTest::newRow("zeros") << "000" << "0.00000000";
        QTest::newRow("leading zeros") << "000123000000000000000000" << "123.00000000";
        // 30 digits exceed 64 bits; the digit string gives 123456789012.345678901234567890, cut to
        // 8 places.
        QTest::newRow("beyond 64 bits") << "123456789012345678901234567890" << "123456789012.34567890";
    }

    void amounts()
    {
        QFETCH(QString, wei);
        QFETCH(QString, ether);
        QCOMPARE(weiToDecimal(wei), ether);
    }

    void fees_data()
    {
        // multiplyDecimal multiplies digit strings and weiToDecimal turns the product into the
        // fee: 20000000000 × 21000 = 420000000000000 wei, which is 0.00042000.
        QTest::addColumn<QString>("gasPrice");
        QTest::addColumn<QString>("gasUsed");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("fee");
        QTest::newRow("transfer") << "20000000000" << "21000" << "420000000000000" << "0.00042000";
        // An empty factor counts as zero.
        QTest::newRow("no gas used") << "20000000000" << "" << "0" << "0.00000000";
        // 99999 × 999 = 99899001, carrying in every column; under 10^10 wei the fee shows as zero.
        QTest::newRow("carries") << "99999" << "999" << "99899001" << "0.00000000";
        // 2^64 × 2^64 = 2^128, a product no 64-bit type could hold.
        QTest::newRow("beyond 64 bits") << "18446744073709551616" << "18446744073709551616"
                                        << "340282366920938463463374607431768211456" << "340282366920938463463.37460743";
    }

    void fees()
    {
        QFETCH(QString, gasPrice);
        QFETCH(QString, gasUsed);
        QFETCH(QString, product);
        QFETCH(QString, fee);
        QCOMPARE(multiplyDecimal(gasPrice, gasUsed), product);
        QCOMPARE(weiToDecimal(multiplyDecimal(gasPrice, gasUsed)), fee);
    }

    void labels_data()
    {
        // The hash is 0x, 58 letters and 123456, 66 characters; shortenMiddle keeps the first 6
        // and last 6 with an ellipsis, while 12 characters or fewer stay whole.
        QTest::addColumn<QString>("labelTemplate");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("label");
        const QString hash = QStringLiteral("0x") + QString(58, QLatin1Char('a')) + QStringLiteral("123456");
        QTest::newRow("default") << "%AMOUNT %SYMBOL • %TXHASH_SHORT" << hash
                                 << QString::fromUtf8("1.00000000 ETH • 0xaaaa…123456");
        QTest::newRow("short hash kept whole") << "%TXHASH_SHORT" << "0x1234567890" << "0x1234567890";
        QTest::newRow("13 characters shortened") << "%TXHASH_SHORT" << "0x12345678901" << QString::fromUtf8("0x1234…678901");
        // A service's hash holding characters beyond U+FFFF: one parted by a cut is left out.
        QTest::newRow("emoji parted by both cuts") << "%TXHASH_SHORT" << QStringLiteral("0x123😀4567890😀12345")
                                                   << QString::fromUtf8("0x123…12345");
        // "0x12😀" is exactly 6 units and "😀1234" the last 6, so both emojis stay whole.
        QTest::newRow("emoji kept by both cuts") << "%TXHASH_SHORT" << QStringLiteral("0x12😀4567890😀1234")
                                                 << QStringLiteral("0x12😀…😀1234");
        // %AMOUNT_BNB and %GAS_FEE_BNB give the amount and the fee with no "_BNB" left behind, so
        // they are replaced before their shorter prefixes.
        QTest::newRow("fee names first") << "%AMOUNT_BNB (%GAS_FEE_BNB) %SYMBOL" << hash << "1.00000000 (0.00042000) ETH";
        // Placeholders are case-sensitive: %amount stays as written.
        QTest::newRow("case kept") << "%amount %GAS_FEE" << hash << "%amount 0.00042000";
    }

    void labels()
    {
        QFETCH(QString, labelTemplate);
        QFETCH(QString, hash);
        QFETCH(QString, label);
        QCOMPARE(applyLabelTemplate(labelTemplate, QStringLiteral("1.00000000"), shortenMiddle(hash),
                                    QStringLiteral("0.00042000"), QStringLiteral("ETH")),
                 label);
    }

    // The method: the input's first 10 characters when it begins with "0x".
    void methods_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("method");
        QTest::newRow("selector") << "0xa9059cbb000000000000000000000000" << "0xa9059cbb";
        QTest::newRow("just the selector") << "0xa9059cbb" << "0xa9059cbb";
        // "0x" with nothing after it gives no method.
        QTest::newRow("plain transfer") << "0x" << "";
        QTest::newRow("no 0x") << "a9059cbb00" << "";
        QTest::newRow("upper-case X") << "0Xa9059cbb00" << "";
        // The 10th unit is the emoji's first half, so it is dropped and 9 characters remain.
        QTest::newRow("emoji parted by the cut") << QStringLiteral("0xa9059cb😀00") << "0xa9059cb";
        // "0xa9059c😀" is exactly 10 units, so the emoji is kept whole.
        QTest::newRow("emoji kept") << QStringLiteral("0xa9059c😀00") << QStringLiteral("0xa9059c😀");
    }

    void methods()
    {
        QFETCH(QString, input);
        QFETCH(QString, method);
        QCOMPARE(transactionMethod(input), method);
    }

    void preCount_data()
    {
        // Failure rows expect -1, the value the body gives the count before the call, and an error
        // text; successes leave the text empty.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("error");
        // Status 0 with an empty list means zero transactions, whatever the message says.
        QTest::newRow("no transactions found")
            << QByteArray(R"({"status":"0","message":"No transactions found","result":[]})") << true << qint64(0) << "";
        QTest::newRow("status 0, other message, empty list")
            << QByteArray(R"({"status":"0","message":"Whatever","result":[]})") << true << qint64(0) << "";
        // Status 0 with a text result fails and passes on the message.
        QTest::newRow("NOTOK") << QByteArray(R"({"status":"0","message":"NOTOK","result":"Invalid API Key"})") << false
                               << qint64(-1) << "NOTOK";
        QTest::newRow("list") << QByteArray(R"({"status":"1","message":"OK","result":[{},{},{}]})") << true << qint64(3) << "";
        // A text result is read as hexadecimal, with or without 0x and surrounding blanks: 0x1a is
        // 26.
        QTest::newRow("0x1a") << QByteArray(R"({"result":"0x1a"})") << true << qint64(26) << "";
        QTest::newRow("1a") << QByteArray(R"({"result":" 1a "})") << true << qint64(26) << "";
        // Digits alone are still hexadecimal: 0x25 is 37.
        QTest::newRow("25 is hexadecimal") << QByteArray(R"({"result":"25"})") << true << qint64(37) << "";
        QTest::newRow("0X alone") << QByteArray(R"({"result":"0X"})") << true << qint64(0) << "";
        QTest::newRow("empty text") << QByteArray(R"({"result":""})") << true << qint64(0) << "";
        // 0x100000005 is 2^32 + 5 = 4294967301, kept whole in 64 bits.
        QTest::newRow("beyond 32 bits") << QByteArray(R"({"result":"0x100000005"})") << true << qint64(4294967301LL) << "";
        // Non-hexadecimal digits and a minus sign, before or after 0x, are refused.
        QTest::newRow("zz") << QByteArray(R"({"result":"zz"})") << false << qint64(-1) << "Compteur invalide";
        QTest::newRow("negative") << QByteArray(R"({"result":"-1a"})") << false << qint64(-1) << "Compteur invalide";
        QTest::newRow("negative after 0x") << QByteArray(R"({"result":"0x-1a"})") << false << qint64(-1) << "Compteur invalide";
        // An error field fails the answer even beside a list: its trimmed message, a plain string
        // as it is, or a fixed text for anything else.
        QTest::newRow("error message") << QByteArray(R"({"error":{"message":"  rate limited "},"result":[]})") << false
                                       << qint64(-1) << "rate limited";
        QTest::newRow("error text") << QByteArray(R"({"error":"bad gateway"})") << false << qint64(-1) << "bad gateway";
        QTest::newRow("empty error object") << QByteArray(R"({"error":{}})") << false << qint64(-1) << "Erreur proxy";
        QTest::newRow("error number") << QByteArray(R"({"error":5})") << false << qint64(-1) << "Erreur proxy";
        // A result that is neither a list nor text, or no result at all, is refused.
        QTest::newRow("result object") << QByteArray(R"({"result":{}})") << false << qint64(-1) << "Réponse invalide";
        QTest::newRow("no result") << QByteArray(R"({"status":"1"})") << false << qint64(-1) << "Réponse invalide";
    }

    void preCount()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(qint64, count);
        QFETCH(QString, error);
        qint64 read = -1;
        QString text;
        QCOMPARE(readPreCountAnswer(object(answer), &read, &text), ok);
        QCOMPARE(read, count);
        QCOMPARE(text, error);
    }

    void balance_data()
    {
        // Success gives the trimmed digit string and no error; each failure leaves the balance
        // empty and gives a message.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("error");
        QTest::newRow("wei") << QByteArray(R"({"status":"1","message":"OK","result":" 1234567890123456789012 "})")
                             << "1234567890123456789012" << "";
        // NOTOK gets the refused-key wording followed by the result text.
        QTest::newRow("refusal") << QByteArray(R"({"status":"0","message":"NOTOK","result":"Invalid API Key"})") << ""
                                 << "Clé API refusée par le service — Invalid API Key";
        // Other refusals get a general prefix, with the result cut to 200 of its 300 characters.
        QTest::newRow("long refusal cut") << QByteArray("{\"result\":\"" + QByteArray(300, 'x') + "\"}") << ""
                                          << "Requête refusée par le service — " + QString(200, QLatin1Char('x'));
        // A negative number is treated as refusal text, not as a balance.
        QTest::newRow("negative") << QByteArray(R"({"result":"-5"})") << "" << "Requête refusée par le service — -5";
        QTest::newRow("empty") << QByteArray(R"({"result":""})") << "" << "Réponse invalide";
        QTest::newRow("a number") << QByteArray(R"({"result":5})") << "" << "Réponse invalide";
    }

    void balance()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, balance);
        QFETCH(QString, error);
        QString read;
        QString text;
        // The reader returns true exactly when no error text is expected.
        QCOMPARE(readBalanceAnswer(object(answer), &read, &text), error.isEmpty());
        QCOMPARE(read, balance);
        QCOMPARE(text, error);
    }

    void funder_data()
    {
        // findFunder returns the sender of the first transaction that counts, lower-cased, or
        // empty when none counts.
        QTest::addColumn<QByteArray>("transactions");
        QTest::addColumn<QString>("funder");
        const QByteArray a = kMixed.toLatin1();
        // Builds one transaction object; the contract address is empty unless given.
        auto tx = [](const char *from, const QByteArray &to, const char *value, const char *contract = "") {
            return "{\"from\":\"" + QByteArray(from) + "\",\"to\":\"" + to + "\",\"value\":\"" + value
                   + "\",\"contractAddress\":\"" + contract + "\"}";
        };
        const char *b = "0xBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
        const char *c = "0xcccccccccccccccccccccccccccccccccccccccc";
        const QByteArray cLower(c);
        // Senders are compared in lower case, and the first incoming transaction with value wins
        // over the later one.
        QTest::newRow("first incoming with value, lower-cased")
            << "[" + tx(b, a, "5") + "," + tx(c, a, "7") + "]" << QString::fromLatin1(b).toLower();
        QTest::newRow("zero value passed over") << "[" + tx(b, a, "0") + "," + tx(c, a, "7") + "]" << QString::fromLatin1(c);
        QTest::newRow("outgoing never counts") << "[" + tx(a.constData(), cLower, "9") + "]" << "";
        // An empty "to" with the address as contractAddress is a creation, which counts even with
        // value 0.
        QTest::newRow("contract creation even without value")
            << "[" + tx(b, "", "0", a.constData()) + "]" << QString::fromLatin1(b).toLower();
        // Only a value of "0" is passed over: an empty value or one of 23 digits counts.
        QTest::newRow("empty value counts") << "[" + tx(b, a, "") + "]" << QString::fromLatin1(b).toLower();
        QTest::newRow("value beyond 64 bits counts")
            << "[" + tx(b, a, "99999999999999999999999") + "]" << QString::fromLatin1(b).toLower();
        // A sender must be a valid address, otherwise the next transaction is tried.
        QTest::newRow("empty sender passed over") << "[" + tx("", a, "5") + "," + tx(c, a, "5") + "]" << QString::fromLatin1(c);
        QTest::newRow("sender that is no address passed over")
            << "[" + tx("0xc&apikey=%2", a, "5") + "," + tx(c, a, "5") + "]" << QString::fromLatin1(c);
        // Entries that are not objects are skipped.
        QTest::newRow("not an object") << "[1,\"x\"," + tx(c, a, "5") + "]" << QString::fromLatin1(c);
        // A reverted transaction moved no value and created nothing.
        QByteArray reverted = tx(b, a, "5");
        // Inserted just after the opening brace, so the object stays valid JSON.
        reverted.insert(1, "\"isError\":\"1\",\"txreceipt_status\":\"0\",");
        QTest::newRow("reverted incoming passed over") << "[" + reverted + "," + tx(c, a, "5") + "]" << QString::fromLatin1(c);
        QByteArray failedCreation = tx(b, "", "0", a.constData());
        // isError alone is enough to pass a creation over.
        failedCreation.insert(1, "\"isError\":\"1\",");
        QTest::newRow("reverted creation passed over") << "[" + failedCreation + "]" << "";
        QTest::newRow("empty list") << QByteArray("[]") << "";
    }

    void funder()
    {
        QFETCH(QByteArray, transactions);
        QFETCH(QString, funder);
        const QJsonDocument doc = QJsonDocument::fromJson(transactions);
        QVERIFY(doc.isArray());
        // The queried address comes with a leading blank and upper-case digits after a lower-case
        // 0x, so findFunder must trim it and compare regardless of case.
        QCOMPARE(findFunder(" " + kLower.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")), doc.array()), funder);
    }
};

KALVIO_TEST(TestEvmRules)
#include "tst_evmrules.moc"

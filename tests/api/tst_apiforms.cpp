/*
 * Checks the JSON objects the API builds for nodes, edges and medias, and how a fields query picks
 * which keys appear in them. Each test is data-driven: a _data slot fills the rows, then the test
 * slot builds the object with apiNodeObject, apiEdgeObject or apiMediaObject, using the set that
 * apiFieldSet reads from the row's field text. It compares the compact JSON text with an expected
 * string. Expected strings list keys alphabetically because QJsonObject keeps its keys sorted. An
 * empty field set stands for the whole form.
 */
#include "common/testregistry.h"

#include "api/apiforms.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

// Lets Node and Edge be QTest data columns read back with QFETCH.
Q_DECLARE_METATYPE(Node)
Q_DECLARE_METATYPE(Edge)

namespace {

// Compact output has no whitespace, so each expected string must match byte for byte, with keys in
// sorted order.
QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Builds the selection as a request would, from "fields=" plus the row's text; an empty item gives
// the empty set, which selects every field.
QSet<QString> fieldsOf(const QString &item)
{
    return apiFieldSet(QUrlQuery(QStringLiteral("fields=") + item));
}

// A fixed UTC instant, written in the forms with a trailing Z, as in 2024-05-01T10:15:00Z.
const QDateTime kStart(QDate(2024, 5, 1), QTime(10, 15, 0), Qt::UTC);

// Sets many fields away from their defaults so the whole-form row shows how each is written;
// fields it leaves alone still appear with their default values.
Node fullNode()
{
    Node n;
    n.id = QStringLiteral("n1");
    n.label = QStringLiteral("10.0.0.1");
    n.type = QStringLiteral("IP");
    n.shape = NodeShape::Square;
    // Opaque red; the form writes it alpha first, as #ffff0000.
    n.color = QColor(255, 0, 0);
    // Compact JSON writes 1.0 as the integer 1.
    n.size = 1.0;
    n.mediaPath = QStringLiteral("resources:/icons/ip.png");
    // The surrounding blanks survive into the form, so descriptions are not trimmed.
    n.description = QStringLiteral(" d ");
    n.validity.start = kStart;
    // A negative, fractional x shows that pos is written as plain numbers: {"x":-12.5,"y":3}.
    n.pos = QPointF(-12.5, 3);
    // Two keys equal once trimmed: the first counts, as for the attribute route; a blank key
    // is left out.
    n.attrs = {{QStringLiteral("r1"), QStringLiteral(" port "), QStringLiteral("80")},
               {QStringLiteral("r2"), QStringLiteral("port"), QStringLiteral("8080")},
               {QStringLiteral("r3"), QStringLiteral("  "), QStringLiteral("hidden")}};
    Media m;
    m.name = QStringLiteral("photo");
    // In the form this member is written under the key "path".
    m.file = QStringLiteral("nodes/n1/medias/photo.png");
    m.sha256 = QStringLiteral("ab");
    n.medias = {m};
    n.isGroup = true;
    n.groupMembers = {QStringLiteral("m1"), QStringLiteral("m2")};
    return n;
}

} // namespace

// The JSON forms of records, with the field selection.
class TestApiForms : public QObject
{
    Q_OBJECT

private slots:
    void fieldSet_data();
    void fieldSet();
    void nodeForm_data();
    void nodeForm();
    void edgeForm_data();
    void edgeForm();
    void mediaForm_data();
    void mediaForm();
};

void TestApiForms::fieldSet_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("absent") << "" << QStringList();
    QTest::newRow("commas only") << "fields=,,," << QStringList();
    QTest::newRow("two names") << "fields=id,label" << QStringList{"id", "label"};
    // The decoded blank stays in the name, so " label" is not "label"; it sorts before "id"
    // because a space sorts before letters.
    QTest::newRow("blank after the comma is kept") << "fields=id,%20label" << QStringList{" label", "id"};
    // Only the first fields item is read; the second is ignored.
    QTest::newRow("first item counts") << "fields=id&fields=label" << QStringList{"id"};
}

void TestApiForms::fieldSet()
{
    QFETCH(QString, query);
    QFETCH(QStringList, selected);
    // A set's values have no fixed order, so they are sorted before the comparison.
    QStringList got = apiFieldSet(QUrlQuery(query)).values();
    got.sort();
    QCOMPARE(got, selected);
    // wantsField is true for any name when the set is empty and otherwise only for a listed name;
    // in the blank row " label" does not match "label", so it is false.
    QCOMPARE(wantsField(apiFieldSet(QUrlQuery(query)), QStringLiteral("label")),
             selected.isEmpty() || selected.contains(QStringLiteral("label")));
}

void TestApiForms::nodeForm_data()
{
    QTest::addColumn<Node>("node");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("expected");

    // Only "port":"80" survives in attrs, as the rule in fullNode says. The media's file shows up
    // as path, with empty author, description and tags, but no date key because the media has no
    // date.
    QTest::newRow("whole form, keys sorted")
        << fullNode() << ""
        << R"({"anchored":false,"attrs":{"port":"80"},"color":"#ffff0000","description":" d ",)"
           R"("expanded":false,"groupMembers":["m1","m2"],"hypothesis":false,"id":"n1",)"
           R"("investigationPath":"","isGroup":true,"isInvestigationLink":false,"label":"10.0.0.1",)"
           R"("mediaPath":"resources:/icons/ip.png","medias":[{"author":"","description":"","name":"photo",)"
           R"("path":"nodes/n1/medias/photo.png","sha256":"ab","tags":""}],"parentGroup":"",)"
           R"("pos":{"x":-12.5,"y":3},"shape":"carré","showLabel":true,"size":1,"type":"IP",)"
           R"("validity":{"start":"2024-05-01T10:15:00Z"},"visible":true})";

    Node plain;
    plain.id = QStringLiteral("p");
    // A node with no validity dates still writes validity, as an empty object.
    QTest::newRow("no validity gives an empty object") << plain << "validity" << R"({"validity":{}})";
    QTest::newRow("one field") << fullNode() << "label" << R"({"label":"10.0.0.1"})";
    // Field names match case-sensitively; an unknown name gives an empty object, not the whole
    // form.
    QTest::newRow("name in other case selects nothing") << fullNode() << "Label" << R"({})";
    // A selected list field comes back whole; selection does not reach into its elements.
    QTest::newRow("nested array whole") << fullNode() << "groupMembers,id" << R"({"groupMembers":["m1","m2"],"id":"n1"})";

    Node shaped = plain;
    // The value 7 is cast past the named shapes; the form falls back to "cercle".
    shaped.shape = NodeShape(7);
    QTest::newRow("shape outside the enumeration") << shaped << "shape" << R"({"shape":"cercle"})";

    Node dated = plain;
    // An offset of 3600 seconds prints as +01:00, local time prints with no suffix, and UTC prints
    // Z, so each date keeps its own time kind.
    dated.validity.start = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone(3600));
    dated.validity.end = QDateTime(QDate(2024, 1, 3), QTime(0, 0, 0), Qt::LocalTime);
    QTest::newRow("dates keep their time kind")
        << dated << "validity" << R"({"validity":{"end":"2024-01-03T00:00:00","start":"2024-01-02T03:04:05+01:00"}})";

    Node withMedias = plain;
    Media dated1;
    dated1.name = QStringLiteral("a");
    dated1.date = kStart;
    withMedias.medias = {dated1};
    // A media date appears only when set. Selecting medias returns each media with all of its
    // keys.
    QTest::newRow("medias alone, each media whole")
        << withMedias << "medias"
        << R"({"medias":[{"author":"","date":"2024-05-01T10:15:00Z","description":"","name":"a","path":"","sha256":"","tags":""}]})";
}

void TestApiForms::nodeForm()
{
    QFETCH(Node, node);
    QFETCH(QString, fields);
    QFETCH(QString, expected);
    // For each row the field text becomes a set, the node becomes an object, and the object
    // becomes compact text.
    QCOMPARE(compact(apiNodeObject(node, fieldsOf(fields))), expected);
}

void TestApiForms::edgeForm_data()
{
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("expected");

    Edge e;
    e.id = QStringLiteral("e1");
    e.src = QStringLiteral("a");
    e.dst = QStringLiteral("b");
    e.direction = EdgeDirection::DirectedInverse;
    // Unlike node attrs, edge attribute keys keep their blanks (" ref "). Values keep their JSON
    // type: 3 stays a number, true a boolean, and the null-pointer variant becomes null.
    e.attrMap.insert(QStringLiteral(" ref "), QStringLiteral("x"));
    e.attrMap.insert(QStringLiteral("n"), 3);
    e.attrMap.insert(QStringLiteral("ok"), true);
    e.attrMap.insert(QStringLiteral("nul"), QVariant::fromValue(nullptr));
    // With no colour set, the form writes opaque black, #ff000000. width 1.8, showLabel and
    // visible come out without being set on e.
    QTest::newRow("whole form, no colour of its own")
        << e << ""
        << R"({"attrs":{" ref ":"x","n":3,"nul":null,"ok":true},"color":"#ff000000","description":"",)"
           R"("dir":"directed_inv","dst":"b","hypothesis":false,"id":"e1","label":"",)"
           R"("showLabel":true,"src":"a","type":"","validity":{},"visible":true,"width":1.8})";

    Edge coloured = e;
    // Alpha 128 is 0x80 and green 128 is 0x80, so the order alpha, red, green, blue gives
    // #80008000.
    coloured.color = QColor(0, 128, 0, 128);
    QTest::newRow("colour with alpha first") << coloured << "color" << R"({"color":"#80008000"})";
    Edge none = e;
    // The value 9 lies outside the named directions; the form falls back to "none", while
    // DirectedInverse prints as "directed_inv".
    none.direction = EdgeDirection(9);
    QTest::newRow("direction outside the enumeration") << none << "dir" << R"({"dir":"none"})";
}

void TestApiForms::edgeForm()
{
    QFETCH(Edge, edge);
    QFETCH(QString, fields);
    QFETCH(QString, expected);
    QCOMPARE(compact(apiEdgeObject(edge, fieldsOf(fields))), expected);
}

void TestApiForms::mediaForm_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("expected");
    // The media has no date, so there is no date key; node_id comes from the second argument of
    // apiMediaObject, not from the media.
    QTest::newRow("stand-alone, no date")
        << "" << R"({"author":"me","description":"","name":"r","node_id":"n","path":"p","sha256":"00","tags":"t"})";
    QTest::newRow("selected") << "node_id,sha256" << R"({"node_id":"n","sha256":"00"})";
}

void TestApiForms::mediaForm()
{
    QFETCH(QString, fields);
    QFETCH(QString, expected);
    Media m;
    m.name = QStringLiteral("r");
    m.file = QStringLiteral("p");
    m.tags = QStringLiteral("t");
    m.author = QStringLiteral("me");
    m.sha256 = QStringLiteral("00");
    QCOMPARE(compact(apiMediaObject(m, QStringLiteral("n"), fieldsOf(fields))), expected);
}

// Registers the class with the test runner; the moc include is needed because this .cpp declares a
// Q_OBJECT class.
KALVIO_TEST(TestApiForms)
#include "tst_apiforms.moc"

/*
 * Exercises applyProposedChanges, which takes a JSON array of change objects (each with a "kind"
 * such as add_node, update_edge or delete_relation) and applies them in order to a Graph. It
 * returns an outcome with one summary line per made change, a count of skipped changes, refusals
 * for unstorable texts and a changed flag. Each test builds a small graph with the shared
 * fixtures, applies a literal array parsed by changes(), then checks the graph and the outcome's
 * French texts; later changes see the graph as earlier ones left it. attributeText,
 * proposedChangesSummary and checkGraph are checked alongside, and two tests save the result
 * through the project store and load it back.
 */
#include "common/graphfixtures.h"
#include "common/projectstorefixture.h"
#include "common/testregistry.h"

#include "assistant/proposedchanges.h"
#include "model/graphcheck.h"
#include "model/sqlprojectstore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Parses a literal JSON text into the change array; text that is not a JSON array yields an empty
// array, so a malformed literal would apply no change rather than fail.
QJsonArray changes(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

QString valueOf(const QList<Attribute> &attrs, const QString &key)
{
    for (const Attribute &a : attrs) {
        if (a.key == key)
            return a.value;
    }
    return QStringLiteral("<none>");
}

// A group "G" at (100, 100) holding "m" (offset (10, 5)), related to "x"; "m" related to "x".
Graph groupGraph(bool expanded)
{
    Graph g;
    Node group = makeNode(QStringLiteral("G"), QPointF(100, 100));
    group.label = QStringLiteral("Groupe A");
    group.type = QStringLiteral("groupe");
    group.isGroup = true;
    group.expanded = expanded;
    group.groupMembers = {QStringLiteral("m")};
    addNode(g, group);
    // The member's own position (7, 7) differs from group position plus offset, (110, 105), so
    // groupsLetTheirMembersGo can tell which one a released member ends up with.
    Node member = makeNode(QStringLiteral("m"), QPointF(7, 7));
    member.parentGroup = QStringLiteral("G");
    member.groupOffset = QPointF(10, 5);
    addNode(g, member);
    addNode(g, makeNode(QStringLiteral("x")));
    // One relation from the group itself and one from its member; only mx is checked to survive
    // the group's removal.
    addEdge(g, makeEdge(QStringLiteral("gx"), QStringLiteral("G"), QStringLiteral("x")));
    addEdge(g, makeEdge(QStringLiteral("mx"), QStringLiteral("m"), QStringLiteral("x")));
    return g;
}

} // namespace

// Qt test object: each private slot is one test, and QTest runs each slot that has a matching
// _data slot once per row that the _data slot adds.
class TestProposedChanges : public QObject
{
    Q_OBJECT

private slots:
    void addsInOrderAndReplacements();
    void relationsToNothingAreStored();
    void nodePatches();
    void aPatchRepeatingAPairKeepsItOnce();
    void attributeTexts_data();
    void attributeTexts();
    void relationPatchKeepsMapOnlyAttributes();
    void deletions();
    void groupsLetTheirMembersGo_data();
    void groupsLetTheirMembersGo();
    void skippedChangesAreCounted();
    void changedAsWritten_data();
    void changedAsWritten();
    void unstorableTextsAreRefused();
    void proposalsMakeNoGroupCycle();
};

void TestProposedChanges::addsInOrderAndReplacements()
{
    Graph g;
    Node old = makeNode(QStringLiteral("n1"), QPointF(50, 60));
    old.label = QStringLiteral("ancien");
    // A media on the old n1 lets the test show that a replacement drops it rather than carrying it
    // over.
    old.medias = {Media{}};
    addNode(g, old);
    // Four changes in order: a node without id, a replacement of n1 by id, a new n2, then a
    // relation naming both, so the relation's summary line sees the labels they have after the
    // earlier changes.
    const ProposedChangesOutcome outcome = applyProposedChanges(g, changes(R"([
        {"kind":"add_node","node":{"label":"Nouveau","type":"IP","attributes":{"b":"2","a":1}}},
        {"kind":"add_node","node":{"id":"n1","label":"remplacé","type":"FQDN","description":"d"}},
        {"kind":"add_node","node":{"id":"n2","label":"deux"}},
        {"kind":"add_edge","edge":{"id":"e1","label":"lié","source":"n1","target":"n2","attributes":{"w":0.5}}}
    ])"));
    QCOMPARE(outcome.skipped, 0);
    QCOMPARE(g.nodes.size(), 3);
    QString fresh;
    for (const Node &n : std::as_const(g.nodes)) {
        if (n.label == QLatin1String("Nouveau"))
            fresh = n.id;
    }
    // An id was made up for the node given none: 36 characters and no leading brace, the length of
    // a UUID written without braces.
    QCOMPARE(fresh.size(), 36);
    QVERIFY(!fresh.startsWith(QLatin1Char('{')));
    const Node &added = g.nodes[fresh];
    QCOMPARE(added.attrs.size(), 2);
    QCOMPARE(added.attrs.at(0).key, QStringLiteral("a")); // key order
    // The JSON number 1 is stored as the text "1", not as a number.
    QCOMPARE(added.attrs.at(0).value, QStringLiteral("1"));
    const Node &replaced = g.nodes[QStringLiteral("n1")];
    QCOMPARE(replaced.label, QStringLiteral("remplacé"));
    // A replacement builds the node anew from the proposal: label and type come from it and the
    // old medias are gone.
    QVERIFY(replaced.medias.isEmpty());
    // Made without a position: at the origin, the replaced node too.
    QCOMPARE(replaced.pos, QPointF(0, 0));
    QCOMPARE(added.pos, QPointF(0, 0));
    const Edge &e = g.edges[QStringLiteral("e1")];
    // The relation's attribute is written both to its attrs list and to its attrMap, each as the
    // text "0.5".
    QCOMPARE(valueOf(e.attrs, QStringLiteral("w")), QStringLiteral("0.5"));
    QCOMPARE(e.attrMap.value(QStringLiteral("w")).toString(), QStringLiteral("0.5"));

    QCOMPARE(outcome.lines.size(), 4);
    QCOMPARE(outcome.lines.at(0), QStringLiteral("Ajouter nœud: [Nouveau] (type=IP, id=%1)\n  attributs : a=\"1\", b=\"2\"").arg(fresh));
    // The replacement line gives the old label and type before "par" and only the new label and
    // type after it; the empty "type=" shows n1's old type was empty.
    QCOMPARE(outcome.lines.at(1), QStringLiteral("Remplacer nœud: [ancien] (type=, id=n1) par [remplacé] (type=FQDN)"));
    // The line for n2 is not checked; the relation line gives each end's current label and id.
    QCOMPARE(outcome.lines.at(3),
             QStringLiteral("Ajouter relation: [lié] (type=, id=e1)\n  [remplacé] (n1) -> [deux] (n2)\n  attributs : w=\"0.5\""));
}

// A relation is stored whether or not its ends are nodes (after the earlier changes), and a
// save keeps it.
void TestProposedChanges::relationsToNothingAreStored()
{
    QTemporaryDir dir;
    Graph g;
    addLinkedPair(g);
    // bad points at a node that never exists; add_relation acts like add_edge and, with the id e
    // of the pair's relation, replaces it; deleting B then takes e with it; late names B after B
    // is gone.
    const ProposedChangesOutcome outcome = applyProposedChanges(g, changes(R"([
        {"kind":"add_edge","edge":{"id":"bad","source":"A","target":"nowhere"}},
        {"kind":"add_relation","edge":{"id":"e","label":"remplace","source":"B","target":"A"}},
        {"kind":"delete_node","id":"B"},
        {"kind":"add_edge","edge":{"id":"late","source":"A","target":"B"}}
    ])"));
    // None of the four is skipped: a missing end is no reason to skip a relation.
    QCOMPARE(outcome.skipped, 0);
    // An end that is not a node shows an empty label in brackets, followed by its id.
    QCOMPARE(outcome.lines.at(0), QStringLiteral("Ajouter relation: [] (type=, id=bad)\n  [A] (A) -> [] (nowhere)"));
    QVERIFY(outcome.lines.at(1).startsWith(QLatin1String("Remplacer relation: [remplace]")));
    QCOMPARE(g.edges.keys().size(), 2); // "e" went with B
    QCOMPARE(g.edges.value(QStringLiteral("bad")).dst, QStringLiteral("nowhere"));
    QCOMPARE(g.edges.value(QStringLiteral("late")).dst, QStringLiteral("B"));

    // Round trip through a saved project: the store must keep both dangling relations with their
    // ends as written.
    const QString db = saveTestProject(dir.path(), QStringLiteral("p"), g);
    QVERIFY(!db.isEmpty());
    const Graph loaded = loadTestProject(db);
    QCOMPARE(loaded.edges.value(QStringLiteral("bad")).dst, QStringLiteral("nowhere"));
    QCOMPARE(loaded.edges.value(QStringLiteral("late")).src, QStringLiteral("A"));
}

void TestProposedChanges::nodePatches()
{
    Graph g;
    Node n = makeNode(QStringLiteral("n"));
    n.label = QStringLiteral("avant");
    n.type = QStringLiteral("IP");
    // Two rows share dup and two share set, each with its own row id r1 to r5, to show how a patch
    // treats repeated keys.
    n.attrs = {{QStringLiteral("r1"), QStringLiteral("dup"), QStringLiteral("1")},
               {QStringLiteral("r2"), QStringLiteral("keep"), QStringLiteral("k")},
               {QStringLiteral("r3"), QStringLiteral("dup"), QStringLiteral("2")},
               {QStringLiteral("r4"), QStringLiteral("set"), QStringLiteral("a")},
               {QStringLiteral("r5"), QStringLiteral("set"), QStringLiteral("b")}};
    addNode(g, n);
    // In a patch a null label clears it, a null attribute removes every row of that key, and keys
    // compare case-sensitively, so Keep is a new key beside keep.
    const ProposedChangesOutcome outcome = applyProposedChanges(g, changes(R"([
        {"kind":"update_node","id":"n","patch":{"label":null,"description":"nouvelle",
            "attributes":{"dup":null,"set":"c","new":true,"Keep":"casse"}}}
    ])"));
    const Node &after = g.nodes[QStringLiteral("n")];
    QCOMPARE(after.label, QString());
    QCOMPARE(after.type, QStringLiteral("IP")); // not in the patch
    QCOMPARE(after.description, QStringLiteral("nouvelle"));
    // A row set keeps its identity; a new one has its own.
    QStringList rows;
    // Shows the id of a kept row (r…), "none" for an empty id and nothing otherwise, so each new
    // row must carry a non-empty id not starting with r.
    for (const Attribute &a : after.attrs)
        rows.append((a.id.startsWith(QLatin1Char('r')) ? a.id : a.id.isEmpty() ? QStringLiteral("none") : QString())
                    + QLatin1Char(':') + a.key + QLatin1Char('=') + a.value);
    // Both dup rows are gone, only the first set row takes c while r5 keeps b, and new rows follow
    // the kept ones in key order, Keep before new since uppercase sorts first.
    QCOMPARE(rows, (QStringList{QStringLiteral("r2:keep=k"), QStringLiteral("r4:set=c"), QStringLiteral("r5:set=b"),
                                QStringLiteral(":Keep=casse"), QStringLiteral(":new=true")}));
    QCOMPARE(outcome.lines.size(), 1);
    // The header uses the label from before the patch; each changed field shows old → new, and
    // attribute lines follow in code-point key order: Keep, dup, new, set.
    QCOMPARE(outcome.lines.first(), QStringLiteral("Mise à jour nœud: [avant] (id=n)\n"
                                                   "  label : \"avant\" → \"\"\n"
                                                   "  description : \"\" → \"nouvelle\"\n"
                                                   "  attribut \"Keep\" = \"casse\"\n"
                                                   "  attribut \"dup\" supprimé\n"
                                                   "  attribut \"new\" = \"true\"\n"
                                                   "  attribut \"set\" = \"c\""));
}

// The patch gives the first k the second one's value: the record holds the pair once, as its
// project will, the row set keeping its identity.
void TestProposedChanges::aPatchRepeatingAPairKeepsItOnce()
{
    Graph g;
    // Rows r1 k=1 and r3 k=2: setting k to 2 makes r1 equal to r3; the same rows go to a node and
    // to a relation.
    const QList<Attribute> rows{{QStringLiteral("r1"), QStringLiteral("k"), QStringLiteral("1")},
                                {QStringLiteral("r2"), QStringLiteral("w"), QStringLiteral("x")},
                                {QStringLiteral("r3"), QStringLiteral("k"), QStringLiteral("2")}};
    Node n = makeNode(QStringLiteral("n"));
    n.attrs = rows;
    addNode(g, n);
    addNode(g, makeNode(QStringLiteral("m")));
    Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("n"), QStringLiteral("m"));
    e.attrs = rows;
    // The relation's map holds k only once, with the first row's value.
    e.attrMap = {{QStringLiteral("k"), QStringLiteral("1")}, {QStringLiteral("w"), QStringLiteral("x")}};
    addEdge(g, e);
    applyProposedChanges(g, changes(R"([
        {"kind":"update_node","id":"n","patch":{"attributes":{"k":"2"}}},
        {"kind":"update_edge","id":"e","patch":{"attributes":{"k":"2"}}}
    ])"));
    // For node and relation alike r1 takes the new value, r3, which would now repeat k=2, is
    // dropped, and r2 stays.
    for (const QList<Attribute> &after : {g.nodes.value(QStringLiteral("n")).attrs, g.edges.value(QStringLiteral("e")).attrs}) {
        QStringList texts;
        for (const Attribute &a : after)
            texts << a.id + QLatin1Char(':') + a.key + QLatin1Char('=') + a.value;
        QCOMPARE(texts, QStringList({QStringLiteral("r1:k=2"), QStringLiteral("r2:w=x")}));
    }
    // The relation's attrMap follows its list.
    QCOMPARE(g.edges.value(QStringLiteral("e")).attrMap.value(QStringLiteral("k")).toString(), QStringLiteral("2"));
}

void TestProposedChanges::attributeTexts_data()
{
    // Each row is a JSON value as written and the text attributeText must make of it; arrays,
    // objects and null give the empty text.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("string") << QByteArray("\"x y\"") << QStringLiteral("x y");
    QTest::newRow("whole number") << QByteArray("42") << QStringLiteral("42");
    QTest::newRow("fraction") << QByteArray("0.5") << QStringLiteral("0.5");
    QTest::newRow("negative") << QByteArray("-1.25") << QStringLiteral("-1.25");
    // Whole numbers in full and fractions in plain decimals: never an exponent form.
    QTest::newRow("unix time") << QByteArray("1700000000") << QStringLiteral("1700000000");
    QTest::newRow("million") << QByteArray("1000000") << QStringLiteral("1000000");
    // This integer is above 2^53, where a double no longer holds every integer, yet the text must
    // keep all 19 digits.
    QTest::newRow("every digit of an integer") << QByteArray("1456789012345678901") << QStringLiteral("1456789012345678901");
    // A number written with an exponent is still printed as a plain whole number.
    QTest::newRow("written with an exponent") << QByteArray("1e6") << QStringLiteral("1000000");
    QTest::newRow("large negative") << QByteArray("-25000000") << QStringLiteral("-25000000");
    QTest::newRow("small fraction") << QByteArray("0.0001") << QStringLiteral("0.0001");
    QTest::newRow("many digits") << QByteArray("1234567.125") << QStringLiteral("1234567.125");
    // Negative zero prints as 0, without a sign.
    QTest::newRow("negative zero") << QByteArray("-0.0") << QStringLiteral("0");
    QTest::newRow("true") << QByteArray("true") << QStringLiteral("true");
    QTest::newRow("false") << QByteArray("false") << QStringLiteral("false");
    QTest::newRow("array") << QByteArray("[1]") << QString();
    QTest::newRow("object") << QByteArray("{\"a\":1}") << QString();
    QTest::newRow("null") << QByteArray("null") << QString();
}

void TestProposedChanges::attributeTexts()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    // The value is wrapped in an array so that a bare scalar is parsed as the array's one element.
    const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().first();
    QCOMPARE(attributeText(value), text);
    // In a new record a null is the empty text too.
    Graph g;
    // The same JSON goes through add_node as the value of attribute k, so the stored text must
    // match what attributeText gives.
    applyProposedChanges(g, changes(QByteArray(R"([{"kind":"add_node","node":{"id":"n","attributes":{"k":)" + json + "}}}]").constData()));
    QCOMPARE(valueOf(g.nodes[QStringLiteral("n")].attrs, QStringLiteral("k")), text);
}

void TestProposedChanges::relationPatchKeepsMapOnlyAttributes()
{
    QTemporaryDir dir;
    Graph g;
    addLinkedPair(g);
    Edge &e = g.edges[QStringLiteral("e")];
    // asn and note are put only in the map, asn as an integer, so the test shows the patch carries
    // map-only keys into the list.
    e.attrMap.insert(QStringLiteral("asn"), 13335);
    e.attrMap.insert(QStringLiteral("note"), QStringLiteral("x"));
    // The patch sets the type, changes note and adds poids; asn is not named in it.
    const ProposedChangesOutcome outcome = applyProposedChanges(g, changes(R"([
        {"kind":"update_edge","id":"e","patch":{"type":"annonce","attributes":{"note":"y","poids":3}}}
    ])"));
    QCOMPARE(outcome.skipped, 0);
    const Edge &patched = g.edges[QStringLiteral("e")];
    QCOMPARE(patched.type, QStringLiteral("annonce"));
    // asn was never in the patch, yet after it the list holds asn as the text 13335.
    QCOMPARE(valueOf(patched.attrs, QStringLiteral("asn")), QStringLiteral("13335"));
    QCOMPARE(valueOf(patched.attrs, QStringLiteral("note")), QStringLiteral("y"));
    QCOMPARE(patched.attrMap.value(QStringLiteral("note")).toString(), QStringLiteral("y"));
    // The number 3 is kept in the map as text.
    QCOMPARE(patched.attrMap.value(QStringLiteral("poids")).toString(), QStringLiteral("3"));

    // Through a save and a load every attribute is still there, in the list and the map.
    const QString db = saveTestProject(dir.path(), QStringLiteral("p"), g);
    QVERIFY(!db.isEmpty());
    // The store is opened directly so that loadGraph is called with the project's folder, and
    // nullptr as its last argument.
    auto store = openProjectStore<SqlProjectStore>(db);
    Graph loaded;
    QVERIFY(store->loadGraph(loaded, QFileInfo(db).absolutePath(), nullptr));
    const Edge &back = loaded.edges[QStringLiteral("e")];
    QCOMPARE(valueOf(back.attrs, QStringLiteral("asn")), QStringLiteral("13335"));
    QCOMPARE(valueOf(back.attrs, QStringLiteral("note")), QStringLiteral("y"));
    QCOMPARE(valueOf(back.attrs, QStringLiteral("poids")), QStringLiteral("3"));
    // Three map entries after the load: asn, note and poids.
    QCOMPARE(back.attrMap.size(), 3);

    // Removing a key removes it from both.
    applyProposedChanges(loaded, changes(R"([{"kind":"update_edge","id":"e","patch":{"attributes":{"asn":null}}}])"));
    QCOMPARE(valueOf(loaded.edges[QStringLiteral("e")].attrs, QStringLiteral("asn")), QStringLiteral("<none>"));
    QVERIFY(!loaded.edges[QStringLiteral("e")].attrMap.contains(QStringLiteral("asn")));
}

void TestProposedChanges::deletions()
{
    Graph g;
    addLinkedPair(g);
    // A's type IP must appear in the deletion line, taken from the graph and not from the
    // proposal.
    g.nodes[QStringLiteral("A")].type = QStringLiteral("IP");
    addNode(g, makeNode(QStringLiteral("C")));
    // A second relation, from B to C and labelled vers, deleted by its own change.
    addEdge(g, makeEdge(QStringLiteral("bc"), QStringLiteral("B"), QStringLiteral("C")));
    g.edges[QStringLiteral("bc")].label = QStringLiteral("vers");
    // The proposal's own label and type are not what the summary shows: the tab's are.
    const ProposedChangesOutcome outcome = applyProposedChanges(g, changes(R"([
        {"kind":"delete_node","id":"A","node":{"id":"B","label":"faux","type":"faux"}},
        {"kind":"delete_relation","edge":{"id":"bc"}}
    ])"));
    // B and C remain; A's relation e went with A and bc was deleted, so no relation is left.
    QCOMPARE(g.nodes.keys().size(), 2);
    QVERIFY(!g.nodes.contains(QStringLiteral("A")));
    QVERIFY(g.edges.isEmpty());
    // A node deletion lists each relation it takes, with that relation's label, type, id and both
    // ends.
    QCOMPARE(outcome.lines, (QStringList{
                                QStringLiteral("Suppression nœud: [A] (type=IP, id=A)\n"
                                               "  avec la relation [] (type=, id=e) : [A] (A) -> [B] (B)"),
                                QStringLiteral("Suppression relation: [vers] (type=, id=bc)\n  [B] (B) -> [C] (C)"),
                            }));
    // "node"."id" serves when "id" is empty.
    applyProposedChanges(g, changes(R"([{"kind":"delete_node","id":"","node":{"id":"C"}}])"));
    // C is removed through node.id, leaving only B.
    QCOMPARE(g.nodes.keys(), (QList<QString>{QStringLiteral("B")}));
}

void TestProposedChanges::groupsLetTheirMembersGo_data()
{
    // Each row: the change applied to groupGraph, whether the group starts expanded, and where the
    // member must end up.
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QPointF>("memberPos");
    // Collapsed: the member lands at group position plus offset, (100 + 10, 100 + 5) = (110, 105).
    QTest::newRow("collapsed group deleted") << QByteArray(R"({"kind":"delete_node","id":"G"})") << false
                                             << QPointF(110, 105);
    // Expanded: the member keeps its own position (7, 7).
    QTest::newRow("expanded group deleted") << QByteArray(R"({"kind":"delete_node","id":"G"})") << true << QPointF(7, 7);
    // Replacing G by a node without group keys releases the member as a deletion does.
    QTest::newRow("collapsed group replaced")
        << QByteArray(R"({"kind":"add_node","node":{"id":"G","label":"plus un groupe"}})") << false << QPointF(110, 105);
}

void TestProposedChanges::groupsLetTheirMembersGo()
{
    QFETCH(QByteArray, change);
    QFETCH(bool, expanded);
    QFETCH(QPointF, memberPos);
    Graph g = groupGraph(expanded);
    const ProposedChangesOutcome outcome = applyProposedChanges(g, changes(("[" + change + "]").constData()));
    const Node &member = g.nodes[QStringLiteral("m")];
    // A released member has no parent group and a zero offset.
    QCOMPARE(member.parentGroup, QString());
    QCOMPARE(member.groupOffset, QPointF(0, 0));
    QCOMPARE(member.pos, memberPos);
    // The member's own relation survives the group's removal or replacement.
    QVERIFY(g.edges.contains(QStringLiteral("mx")));
    // The first summary line says one member leaves the group.
    QVERIFY(outcome.lines.first().contains(QLatin1String("1 membre(s) en sortent")));
}

void TestProposedChanges::skippedChangesAreCounted()
{
    Graph g;
    addLinkedPair(g);
    // A copy to compare the ids with after the changes.
    const Graph before = g;
    // Nine changes, each skipped: not an object, a kind in the wrong case, a node with no fields,
    // an update of an unknown id, an update changing nothing, an update with an empty id,
    // deletions of unknown ids, and a relation with no fields.
    const ProposedChangesOutcome outcome = applyProposedChanges(g, changes(R"([
        "not an object",
        {"kind":"Add_Node","node":{"id":"z"}},
        {"kind":"add_node","node":{}},
        {"kind":"update_node","id":"missing","patch":{"label":"x"}},
        {"kind":"update_node","id":"A","patch":{"label":"A"}},
        {"kind":"update_edge","id":"","patch":{"label":"x"}},
        {"kind":"delete_node","id":"missing"},
        {"kind":"delete_edge","id":"missing"},
        {"kind":"add_edge","edge":{}}
    ])"));
    QCOMPARE(outcome.skipped, 9);
    QCOMPARE(g.nodes.keys(), before.nodes.keys());
    QCOMPARE(g.edges.keys(), before.edges.keys());
    // With no line made, the summary is the skipped count alone.
    QCOMPARE(proposedChangesSummary(outcome), QStringLiteral("9 changement(s) ignoré(s)"));
    ProposedChangesOutcome mixed;
    mixed.lines = {QStringLiteral("a"), QStringLiteral("b")};
    mixed.skipped = 1;
    // With both, the lines are joined by newlines, then a blank line, then the count.
    QCOMPARE(proposedChangesSummary(mixed), QStringLiteral("a\nb\n\n1 changement(s) ignoré(s)"));
}

// Whether the tab's items are rebuilt: an update of an existing record and a deletion that
// names an id count even when they change nothing; a change skipped before that does not.
void TestProposedChanges::changedAsWritten_data()
{
    // Each row applies one change to the A, B and e of addLinkedPair and gives the expected
    // changed flag.
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<bool>("changed");
    QTest::newRow("not an object") << QByteArray(R"("x")") << false;
    QTest::newRow("unknown kind") << QByteArray(R"({"kind":"Delete_Node","id":"A"})") << false;
    QTest::newRow("empty node") << QByteArray(R"({"kind":"add_node","node":{}})") << false;
    // A relation to an unknown node is made, so it counts as a change.
    QTest::newRow("relation to nothing") << QByteArray(R"({"kind":"add_edge","edge":{"source":"A","target":"z"}})")
                                         << true;
    QTest::newRow("update of an unknown node") << QByteArray(R"({"kind":"update_node","id":"z","patch":{"label":"x"}})")
                                               << false;
    QTest::newRow("update without id") << QByteArray(R"({"kind":"update_edge","id":"","patch":{"label":"x"}})") << false;
    // A deletion naming a label but no id is not made.
    QTest::newRow("deletion without id") << QByteArray(R"({"kind":"delete_node","node":{"label":"A"}})") << false;
    // Skipped in skippedChangesAreCounted, yet it still marks the outcome changed.
    QTest::newRow("node update changing nothing") << QByteArray(R"({"kind":"update_node","id":"A","patch":{"label":"A"}})")
                                                  << true;
    QTest::newRow("relation update without patch") << QByteArray(R"({"kind":"update_edge","id":"e"})") << true;
    // Also skipped there, and still counted as changed.
    QTest::newRow("absent node deleted") << QByteArray(R"({"kind":"delete_node","id":"z"})") << true;
    QTest::newRow("absent relation deleted") << QByteArray(R"({"kind":"delete_relation","edge":{"id":"z"}})") << true;
    QTest::newRow("node added") << QByteArray(R"({"kind":"add_node","node":{"id":"n"}})") << true;
}

void TestProposedChanges::changedAsWritten()
{
    QFETCH(QByteArray, change);
    QFETCH(bool, changed);
    Graph g;
    addLinkedPair(g);
    QCOMPARE(applyProposedChanges(g, changes(("[" + change + "]").constData())).changed, changed);
}

// The proposals never make a group contain itself: their kinds set no membership, whatever
// group keys a patch or a node holds.
// A change holding a text the project could not keep is left out whole, and the summary says
// which and why; the changes around it are made.
void TestProposedChanges::unstorableTextsAreRefused()
{
    Graph g;
    addNode(g, makeNode(QStringLiteral("n1")));
    // The first change holds a NUL character in a label, the second a lone high surrogate in an
    // attribute value; the third is plain.
    const ProposedChangesOutcome outcome = applyProposedChanges(g, changes(R"([
        {"kind":"add_node","node":{"id":"a","label":"nul\u0000x"}},
        {"kind":"update_node","id":"n1","patch":{"label":"ok","attributes":{"k":"a\ud800b"}}},
        {"kind":"add_node","node":{"id":"b","label":"bien"}}])"));
    // Both bad changes are left out whole: n1 keeps its label n1 although its patch also held the
    // valid label "ok".
    QCOMPARE(outcome.skipped, 2);
    QCOMPARE(g.nodes.size(), 2);
    QCOMPARE(g.nodes.value(QStringLiteral("b")).label, QStringLiteral("bien"));
    QCOMPARE(g.nodes.value(QStringLiteral("n1")).label, QStringLiteral("n1"));
    QCOMPARE(outcome.refusals.size(), 2);
    // Refusals number changes from 1 by their place in the array and name the field by its path
    // within the change.
    QVERIFY2(outcome.refusals.at(0).startsWith(QStringLiteral("Changement n° 1 ignoré : « node.label » refusé : le texte "
                                                              "contient un caractère nul")),
             qPrintable(outcome.refusals.at(0)));
    QVERIFY2(outcome.refusals.at(1).startsWith(QStringLiteral("Changement n° 2 ignoré : « patch.attributes.k » refusé")),
             qPrintable(outcome.refusals.at(1)));
    const QString summary = proposedChangesSummary(outcome);
    // In the summary the refusals come right after the skipped count line.
    QVERIFY(summary.contains(QStringLiteral("2 changement(s) ignoré(s)\n") + outcome.refusals.at(0)));
}

void TestProposedChanges::proposalsMakeNoGroupCycle()
{
    Graph g = groupGraph(false);
    // Each change tries to set group membership: m claims G as member, x replaces itself as a
    // group inside G, and G claims itself as member and m as parent.
    const ProposedChangesOutcome outcome = applyProposedChanges(g, changes(R"([
        {"kind":"update_node","id":"m","patch":{"isGroup":true,"groupMembers":["G"],"label":"m2"}},
        {"kind":"add_node","node":{"id":"x","isGroup":true,"groupMembers":["G"],"parentGroup":"G"}},
        {"kind":"update_node","id":"G","patch":{"groupMembers":["G"],"parentGroup":"m"}}
    ])"));
    // Two lines for three changes: the label of m and the replacement of x; the last patch holds
    // only group keys and makes no line.
    QCOMPARE(outcome.lines.size(), 2);
    // checkGraph returns no message, and every membership stays as groupGraph built it.
    QCOMPARE(checkGraph(g), QStringList());
    QCOMPARE(g.nodes.value(QStringLiteral("G")).groupMembers, QStringList{QStringLiteral("m")});
    QVERIFY(!g.nodes.value(QStringLiteral("m")).isGroup);
    QVERIFY(!g.nodes.value(QStringLiteral("x")).isGroup);
}

KALVIO_TEST(TestProposedChanges)
#include "tst_proposedchanges.moc"

/*
 * Tests the simple filter: computeFilterMatch, which picks the node and relation ids of a graph
 * that pass a FilterCriteria; matchesText's lowercase substring rule; the sorted lists of distinct
 * node and relation types; and FiltersDialog, which builds a FilterCriteria from its named fields
 * when Ok is pressed. Matching is checked on a small fixture graph, with the expected ids given as
 * sorted lists. A relation is kept only when both of its end nodes are kept.
 */
#include "canvas/canvasfixtures.h"
#include "common/dialoganswers.h"
#include "common/testregistry.h"

#include "analysis/filtersdialog.h"
#include "analysis/multicheckcombobox.h"
#include "analysis/simplefilter.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

// Registers FilterCriteria with the meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(FilterCriteria)

namespace {

// Midnight UTC gives exact instants to compare with bounds: day(2023, 6, 1) is both the end of old
// and a bound in the inclusive row.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

// n1 (IP, key "IP", from 2024-01-10 without end), xIpx (FQDN, no date), old (IP, first half of
// 2023), blank (no type, no date); relations between them, one of them dated 2020, one to a
// node that is not in the graph.
Graph fixture()
{
    Graph g;
    Node n1 = makeNode(QStringLiteral("n1"));
    n1.label = QStringLiteral("Serveur");
    n1.type = QStringLiteral("IP");
    // The attribute key "IP" lets the query "ip" find n1, and its value lets "10.0.0" find it.
    n1.attrs.append({QStringLiteral("a1"), QStringLiteral("IP"), QStringLiteral("10.0.0.1")});
    n1.validity.start = day(2024, 1, 10);
    addNode(g, n1);
    Node other = makeNode(QStringLiteral("xIpx"));
    other.label = QStringLiteral("autre");
    other.type = QStringLiteral("FQDN");
    addNode(g, other);
    Node old = makeNode(QStringLiteral("old"));
    old.label = QStringLiteral("ancien");
    old.type = QStringLiteral("IP");
    old.description = QStringLiteral("vu en 2023");
    old.validity.start = day(2023, 1, 1);
    old.validity.end = day(2023, 6, 1);
    addNode(g, old);
    Node blank = makeNode(QStringLiteral("blank"));
    blank.label = QString();
    addNode(g, blank);

    Edge e1 = makeEdge(QStringLiteral("e1"), QStringLiteral("n1"), QStringLiteral("xIpx"));
    e1.type = QStringLiteral("resolves");
    addEdge(g, e1);
    Edge e2 = makeEdge(QStringLiteral("e2"), QStringLiteral("n1"), QStringLiteral("old"));
    e2.type = QStringLiteral("contacts");
    addEdge(g, e2);
    Edge e3 = makeEdge(QStringLiteral("e3"), QStringLiteral("xIpx"), QStringLiteral("blank"));
    e3.type = QStringLiteral("resolves");
    e3.validity.start = day(2020, 1, 1);
    e3.validity.end = day(2020, 2, 1);
    addEdge(g, e3);
    // e4's target is not a node of the graph, so no criteria ever report it, not even the empty
    // ones.
    addEdge(g, makeEdge(QStringLiteral("e4"), QStringLiteral("n1"), QStringLiteral("ghost")));
    return g;
}

// A QSet has no order, so the ids are sorted before they are compared with the expected lists.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

} // namespace

class TestSimpleFilter : public QObject
{
    Q_OBJECT

private slots:
    void matching_data()
    {
        QTest::addColumn<FilterCriteria>("criteria");
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("edges");
        const QStringList allNodes{"blank", "n1", "old", "xIpx"};
        const QStringList allEdges{"e1", "e2", "e3"};

        QTest::newRow("no criteria") << FilterCriteria() << allNodes << allEdges;
        FilterCriteria c;
        c.textOn = true;
        // A query made only of blanks counts as no text test, and everything passes.
        c.query = QStringLiteral(" \t ");
        QTest::newRow("blank query") << c << allNodes << allEdges;
        c.query = QStringLiteral("ip");
        // old has type IP but does not match, so node types are not searched as text. e2 and e3
        // each lose one end node, which leaves e1.
        QTest::newRow("ip: key IP and id xIpx") << c << QStringList{"n1", "xIpx"} << QStringList{"e1"};
        c.query = QStringLiteral(" 2023 ");
        // The query is trimmed before matching and finds old's description; e2 drops because n1
        // does not match.
        QTest::newRow("description, query trimmed") << c << QStringList{"old"} << QStringList();
        c.query = QStringLiteral("10.0.0");
        QTest::newRow("attribute value") << c << QStringList{"n1"} << QStringList();

        FilterCriteria p;
        p.periodOn = true;
        p.periodStart = day(2024, 1, 1);
        p.periodEnd = day(2024, 12, 31);
        // n1 (from 2024-01-10, no end) overlaps 2024, and old (ended 2023) does not. The undated
        // blank and xIpx pass because includeUndetermined is on by default, and so does the
        // undated e1. e3 (2020) fails.
        QTest::newRow("period, undetermined in") << p << QStringList{"blank", "n1", "xIpx"} << QStringList{"e1"};
        p.includeUndetermined = false;
        QTest::newRow("period, undetermined out") << p << QStringList{"n1"} << QStringList();
        p.periodStart = day(2023, 6, 1);
        p.periodEnd = day(2023, 6, 1);
        // old's end equals both bounds, and the inclusive test keeps it.
        QTest::newRow("bounds inclusive") << p << QStringList{"old"} << QStringList();
        p.periodStart = day(2024, 12, 31);
        p.periodEnd = day(2024, 1, 1);
        // A start after the end is used as given, so nothing passes.
        QTest::newRow("reversed period not swapped") << p << QStringList() << QStringList();
        p.periodEnd.reset();
        // With only a start set, both dated nodes pass, even old, which ended before it. e3 is
        // dated but loses its end node blank.
        QTest::newRow("one bound: dated pass, undated by the box") << p << QStringList{"n1", "old"} << QStringList();

        FilterCriteria t;
        t.relationTypesOn = true;
        t.relationTypes = {QStringLiteral("contacts")};
        // The relation type test leaves every node in place.
        QTest::newRow("relation type") << t << allNodes << QStringList{"e2"};
        FilterCriteria n;
        n.nodeTypesOn = true;
        n.nodeTypes = {QStringLiteral("IP")};
        QTest::newRow("node type drops relations by an end") << n << QStringList{"n1", "old"} << QStringList{"e2"};
        n.nodeTypes = {QString(), QStringLiteral("FQDN"), QStringLiteral("IP")};
        // Checking every type, the empty one included, acts as no node type test.
        QTest::newRow("every node type is none") << n << allNodes << allEdges;
        n.nodeTypes = {QString()};
        QTest::newRow("empty type") << n << QStringList{"blank"} << QStringList();
        n.nodeTypes = {QStringLiteral("ip")};
        // Types compare exactly, so "ip" does not select "IP".
        QTest::newRow("types case-sensitive") << n << QStringList() << QStringList();
    }
    void matching()
    {
        QFETCH(FilterCriteria, criteria);
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, edges);
        const Graph g = fixture();
        const FilterMatch match = computeFilterMatch(&g, criteria);
        QCOMPARE(sorted(match.nodeIds), nodes);
        QCOMPARE(sorted(match.edgeIds), edges);
        // A null graph gives an empty match rather than failing.
        QVERIFY(computeFilterMatch(nullptr, criteria).nodeIds.isEmpty());
    }

    // Lower-casing, not case folding: the two differ outside plain Latin letters.
    void textIsSubstringOfLowerCase_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("passes");
        // The label and the query are both lowered; the query is also trimmed at its ends, then
        // searched as a substring.
        QTest::newRow("query lowered then trimmed") << "proxy" << "  PROX\t" << true;
        QTest::newRow("inner blanks kept") << "ab" << "a b" << false;
        // Lowering leaves the final sigma ς as it is, so it never equals σ.
        QTest::newRow("final sigma not folded to sigma") << QStringLiteral("ΛΟΓΟς") << QStringLiteral("σ") << false;
        QTest::newRow("Greek, upper query") << QStringLiteral("λογοσ") << QStringLiteral("ΛΟΓΟΣ") << true;
        // Lowering "İ" gives text that contains "i", so the query passes.
        QTest::newRow("dotted capital I lowers to i") << QStringLiteral("İ") << QStringLiteral("i") << true;
    }
    void textIsSubstringOfLowerCase()
    {
        QFETCH(QString, label);
        QFETCH(QString, query);
        QFETCH(bool, passes);
        Node n = makeNode(QStringLiteral("n"));
        n.label = label;
        QCOMPARE(matchesText(n, query), passes);
    }

    void typeLists()
    {
        Graph g = fixture();
        Node lower = makeNode(QStringLiteral("l"));
        lower.type = QStringLiteral("asn");
        addNode(g, lower);
        // The lists are deduplicated and sorted without regard to case ("asn" comes before
        // "FQDN"), and an empty type is listed. e4 has no type, which gives the empty relation
        // type.
        QCOMPARE(distinctNodeTypes(&g), (QStringList{"", "asn", "FQDN", "IP"}));
        QCOMPARE(distinctRelationTypes(&g), (QStringList{"", "contacts", "resolves"}));
        QVERIFY(distinctNodeTypes(nullptr).isEmpty());

        FiltersDialog dialog(&g, nullptr);
        auto *types = namedChild<MultiCheckComboBox>(&dialog, "nodeTypes");
        QCOMPARE(types->count(), 4);
        QCOMPARE(types->itemText(0), QString());
        // With nothing checked, the combo shows "Tous" and the node type test stays off.
        QCOMPARE(types->lineEdit()->text(), QStringLiteral("Tous"));
        QVERIFY(types->checkedItems().isEmpty());
    }

    void dialogReadsItsFields_data()
    {
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("greyOut");
        QTest::addColumn<double>("opacity");
        // With greying on, the slider's 45 becomes an opacity of 0.45. With it off, the opacity is
        // always 0.2.
        QTest::newRow("greying on") << true << true << 0.45;
        QTest::newRow("greying off: 0.2 whatever the slider") << false << false << 0.2;
    }
    void dialogReadsItsFields()
    {
        QFETCH(bool, grey);
        QFETCH(bool, greyOut);
        QFETCH(double, opacity);
        Graph g = fixture();
        FiltersDialog dialog(&g, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Filtres simples"));
        auto *slider = namedChild<QSlider>(&dialog, "opacity");
        auto *label = namedChild<QLabel>(&dialog, "opacityLabel");
        QCOMPARE(label->text(), QStringLiteral("Opacité des éléments grisés : 20 %"));
        slider->setValue(45);
        QCOMPARE(label->text(), QStringLiteral("Opacité des éléments grisés : 45 %"));
        namedChild<QCheckBox>(&dialog, "greyOut")->setChecked(grey);
        // The slider and its label are enabled only while greying is on.
        QCOMPARE(slider->isEnabled(), grey);
        QCOMPARE(label->isEnabled(), grey);

        namedChild<QCheckBox>(&dialog, "textOn")->setChecked(true);
        namedChild<QLineEdit>(&dialog, "query")->setText(QStringLiteral(" Ip "));
        namedChild<QCheckBox>(&dialog, "periodOn")->setChecked(true);
        namedChild<QDateTimeEdit>(&dialog, "periodEnd")->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 30)));
        namedChild<QCheckBox>(&dialog, "includeUndetermined")->setChecked(false);
        namedChild<MultiCheckComboBox>(&dialog, "relationTypes")->setCheckedItems({QStringLiteral("resolves")});
        pressButton(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const FilterCriteria &c = dialog.criteria();
        QVERIFY(c.textOn);
        // The dialog stores the query as typed; trimming happens only during matching.
        QCOMPARE(c.query, QStringLiteral(" Ip "));
        QVERIFY(c.periodOn);
        // periodStart was never edited, so it reads as the field's initial value of 2000-01-01
        // 00:00 once the period test is on.
        QCOMPARE(c.periodStart.value(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        QCOMPARE(c.periodEnd.value(), QDateTime(QDate(2024, 3, 1), QTime(12, 30)));
        QVERIFY(!c.includeUndetermined);
        // A type test is on only when at least one type is checked: no node type was checked, but
        // "resolves" was.
        QVERIFY(!c.nodeTypesOn);
        QVERIFY(c.relationTypesOn);
        QCOMPARE(sorted(c.relationTypes), QStringList{"resolves"});
        QCOMPARE(c.greyOut, greyOut);
        QCOMPARE(c.opacity, opacity);
    }

    // The period fields take the wheel as any date field does, focused or not.
    void dateFieldsTakeTheWheel()
    {
        // The dialog can be built with no graph.
        FiltersDialog dialog(nullptr, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const char *name : {"periodStart", "periodEnd"}) {
            auto *field = namedChild<QDateTimeEdit>(&dialog, name);
            // The fields start unfocused, so the wheel must change them without focus.
            QVERIFY(!field->hasFocus());
            const QDateTime before = field->dateTime();
            const QPointF at(field->width() / 2.0, field->height() / 2.0);
            // An angle delta of 120 is one notch upward.
            QWheelEvent event(at, field->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(field, &event);
            QVERIFY2(field->dateTime() != before, name);
            // Focus is cleared so the next field is also tested while unfocused.
            field->clearFocus();
        }
    }

    void unchangedDialogMatchesEverything()
    {
        Graph g = fixture();
        FiltersDialog dialog(&g, nullptr);
        // The period fields are read only while their test is on.
        namedChild<QDateTimeEdit>(&dialog, "periodEnd")->setDateTime(day(2000, 1, 2));
        pressButton(&dialog, QDialogButtonBox::Ok);
        const FilterCriteria &c = dialog.criteria();
        // The period test is off, so both bounds stay empty even though periodEnd was edited.
        QVERIFY(!c.periodOn && !c.periodStart && !c.periodEnd && c.includeUndetermined);
        QVERIFY(!c.textOn && c.greyOut);
        // By default greying is on with an opacity of 0.2.
        QCOMPARE(c.opacity, 0.2);
        const FilterMatch match = computeFilterMatch(&g, c);
        QCOMPARE(match.nodeIds.size(), g.nodes.size());
        // Every node and every relation with both ends in the graph pass; e4 does not.
        QCOMPARE(sorted(match.edgeIds), (QStringList{"e1", "e2", "e3"}));
    }
};

KALVIO_TEST(TestSimpleFilter)
#include "tst_simplefilter.moc"

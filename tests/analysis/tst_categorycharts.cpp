/*
 * Checks the five category chart dialogs against one small graph built to hit each counting rule:
 * trimmed types and keys, untyped and unkeyed categories, hidden and hypothesis items, a selection
 * limit, and the checked-category filter. Each data-driven row gives a source, an optional
 * selection of ids, a list of option steps and the expected bars. counts drives the dialog's named
 * widgets and reads the bars back through the chart fixtures. Other tests check the category lists
 * and label truncation per source, media tag extraction, switching between chart kinds, and a
 * dialog built without a graph.
 */
#include "common/testregistry.h"

#include "analysis/chartfixtures.h"
#include "canvas/canvasfixtures.h"

#include "analysis/dataanalysisedgeattrkeychartdialog.h"
#include "analysis/dataanalysisedgetypechartdialog.h"
#include "analysis/dataanalysismediatagchartdialog.h"
#include "analysis/dataanalysisnodeattrkeychartdialog.h"
#include "analysis/dataanalysisnodetypechartdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHorizontalBarSeries>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <memory>

// Lets CategorySource serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(CategorySource)

namespace {

// NodeTypes breaks out of the switch, so both it and any value not named in the switch reach the
// node type dialog after it; the function always returns a dialog.
std::unique_ptr<CategoryChartDialog> makeDialog(CategorySource source, Graph *graph, const QStringList &ids)
{
    switch (source) {
    case CategorySource::EdgeAttributeKeys:
        return std::make_unique<DataAnalysisEdgeAttrKeyChartDialog>(graph, ids);
    case CategorySource::EdgeTypes:
        return std::make_unique<DataAnalysisEdgeTypeChartDialog>(graph, ids);
    case CategorySource::MediaTags:
        return std::make_unique<DataAnalysisMediaTagChartDialog>(graph, ids);
    case CategorySource::NodeAttributeKeys:
        return std::make_unique<DataAnalysisNodeAttrKeyChartDialog>(graph, ids);
    case CategorySource::NodeTypes:
        break;
    }
    return std::make_unique<DataAnalysisNodeTypeChartDialog>(graph, ids);
}

// Builds an Attribute from a UTF-8 key and value, with its first field left empty.
Attribute attr(const char *key, const char *value)
{
    return {QString(), QString::fromUtf8(key), QString::fromUtf8(value)};
}

// Builds a Media with only its tags text set, which is the text extractMediaTags reads.
Media tagged(const char *tags)
{
    Media m;
    m.tags = QString::fromUtf8(tags);
    return m;
}

// Every category rule in one small graph (expected counts in the tests' rows).
Graph categoryGraph()
{
    // n1's " IP " and n2's "IP" both count as IP, so types are trimmed. n3 has no type, while n4
    // and n7 carry the literal text "<sans type>", which the list keeps as a separate category
    // showing the same text. n5 is the only hypothesis node and n6 the only hidden node.
    Graph g;
    Node n1 = makeNode(QStringLiteral("n1"));
    n1.type = QStringLiteral(" IP ");
    n1.attrs = {attr(" port ", "80"), attr("score", "1")};
    n1.medias = {tagged("#a #a")};
    Node n2 = makeNode(QStringLiteral("n2"));
    n2.type = QStringLiteral("IP");
    n2.attrs = {attr("port", "443")};
    n2.medias = {tagged("#a, #b")};
    Node n3 = makeNode(QStringLiteral("n3"));
    // A key made only of blanks; it is the one node key counted under "<sans clé>".
    n3.attrs = {attr("  ", "x")};
    Node n4 = makeNode(QStringLiteral("n4"));
    n4.type = QStringLiteral("<sans type>");
    Node n7 = makeNode(QStringLiteral("n7"));
    n7.type = QStringLiteral("<sans type>");
    Node n5 = makeNode(QStringLiteral("n5"));
    n5.type = QStringLiteral("URL");
    n5.hypothesis = true;
    n5.attrs = {attr("score", "3")};
    // The empty tags text adds no tag, so n5 contributes only #h.
    n5.medias = {tagged("#h"), tagged("")};
    Node n6 = makeNode(QStringLiteral("n6"));
    n6.type = QStringLiteral("HOST");
    n6.visible = false;
    n6.attrs = {attr("score", "4")};
    for (const Node &n : {n1, n2, n3, n4, n5, n6, n7})
        addNode(g, n);

    Edge e1 = makeEdge(QStringLiteral("e1"), QStringLiteral("n1"), QStringLiteral("n2"));
    e1.type = QStringLiteral("résout");
    e1.attrs = {attr("ttl", "60")};
    // The second attrMap key appears in no attrs entry. The relation attribute key rows never show
    // it, because only attrs is counted.
    e1.attrMap = {{QStringLiteral("ttl"), 60}, {QStringLiteral("seulement dans la table"), 1}};
    Edge e2 = makeEdge(QStringLiteral("e2"), QStringLiteral("n2"), QStringLiteral("n3"));
    // A blank type counts as untyped. e2's " ttl " trims to ttl, and its empty key counts under
    // "<sans clé>".
    e2.type = QStringLiteral("  ");
    e2.attrs = {attr(" ttl ", "30"), attr("", "z")};
    Edge e3 = makeEdge(QStringLiteral("e3"), QStringLiteral("n3"), QStringLiteral("n4"));
    e3.type = QStringLiteral("résout");
    e3.hypothesis = true;
    e3.attrs = {attr("poids", "2")};
    Edge e4 = makeEdge(QStringLiteral("e4"), QStringLiteral("n4"), QStringLiteral("n5"));
    e4.type = QStringLiteral("héberge");
    e4.visible = false;
    for (const Edge &e : {e1, e2, e3, e4})
        addEdge(g, e);
    return g;
}

// Leaves exactly the items whose value is in `values` checked.
void checkOnly(QListWidget *list, const QStringList &values)
{
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        // Matches on Qt::UserRole, not on the shown text, so the untyped category (empty data) and
        // the literal "<sans type>" can be checked apart even though both show "<sans type>".
        item->setCheckState(values.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList itemTexts(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    // Sorted so the comparison does not depend on the order in which the dialog lists its
    // categories.
    texts.sort();
    return texts;
}

} // namespace

class TestCategoryCharts : public QObject
{
    Q_OBJECT

private slots:
    // Steps: "-hypotheses", "-hidden", "+limit", "only:<value>[|<value>...]", "none".
    void counts_data()
    {
        QTest::addColumn<CategorySource>("source");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        const auto nodeTypes = CategorySource::NodeTypes;
        // The expected "<sans type>=3" covers n3 together with n4 and n7: the two categories that
        // the "only:" rows below count apart as 1 and 2.
        QTest::newRow("node types") << nodeTypes << QStringList() << QStringList()
                                    << QStringList{"<sans type>=3", "HOST=1", "IP=2", "URL=1"};
        // Dropping hypotheses removes URL, whose only node is n5. The -hidden row below removes
        // HOST the same way, through n6.
        QTest::newRow("node types without hypotheses")
            << nodeTypes << QStringList() << QStringList{"-hypotheses"}
            << QStringList{"<sans type>=3", "HOST=1", "IP=2"};
        QTest::newRow("node types without hidden nodes")
            << nodeTypes << QStringList() << QStringList{"-hidden"} << QStringList{"<sans type>=3", "IP=2", "URL=1"};
        // "only:" leaves an empty value, which checks the category with empty data: n3's.
        QTest::newRow("only the untyped nodes") << nodeTypes << QStringList() << QStringList{"only:"}
                                                << QStringList{"<sans type>=1"};
        QTest::newRow("only the type written <sans type>")
            << nodeTypes << QStringList() << QStringList{"only:<sans type>"} << QStringList{"<sans type>=2"};
        QTest::newRow("two categories") << nodeTypes << QStringList() << QStringList{"only:IP|URL"}
                                        << QStringList{"IP=2", "URL=1"};
        // With every category unchecked, the chart counts all categories rather than none.
        QTest::newRow("no category checked counts all")
            << nodeTypes << QStringList() << QStringList{"none"}
            << QStringList{"<sans type>=3", "HOST=1", "IP=2", "URL=1"};
        // The limit counts only the selected ids: n1 and n2 give IP=2, and n5 gives URL=1.
        QTest::newRow("limited to three nodes")
            << nodeTypes << QStringList{"n1", "n2", "n5"} << QStringList{"+limit"} << QStringList{"IP=2", "URL=1"};
        QTest::newRow("limited, nothing checked")
            << nodeTypes << QStringList{"n1", "n5"} << QStringList{"+limit", "none"} << QStringList{"IP=1", "URL=1"};
        // HOST is checked, but n6 is outside the selection, and the expected result has no bar for
        // HOST.
        QTest::newRow("limited and filtered")
            << nodeTypes << QStringList{"n1", "n5"} << QStringList{"+limit", "only:URL|HOST"} << QStringList{"URL=1"};

        // port=2 comes from " port " and "port". score=3 comes from n1, n5 and n6, and falls to
        // n1's alone once hidden and hypothesis nodes are dropped.
        QTest::newRow("node attribute keys")
            << CategorySource::NodeAttributeKeys << QStringList() << QStringList()
            << QStringList{"<sans clé>=1", "port=2", "score=3"};
        QTest::newRow("node attribute keys, no hidden")
            << CategorySource::NodeAttributeKeys << QStringList() << QStringList{"-hidden", "-hypotheses"}
            << QStringList{"<sans clé>=1", "port=2", "score=1"};

        // Tags are counted per occurrence. n1's "#a #a" gives #a=2, and n2's "#a, #b" gives "#a,"
        // and "#b", with the comma kept in its tag.
        QTest::newRow("media tags") << CategorySource::MediaTags << QStringList() << QStringList()
                                    << QStringList{"#a=2", "#a,=1", "#b=1", "#h=1"};
        QTest::newRow("media tags without hypotheses")
            << CategorySource::MediaTags << QStringList() << QStringList{"-hypotheses"}
            << QStringList{"#a=2", "#a,=1", "#b=1"};
        QTest::newRow("media tags of one node")
            << CategorySource::MediaTags << QStringList{"n2"} << QStringList{"+limit"} << QStringList{"#a,=1", "#b=1"};

        // e2's blank type makes the untyped bar, and e1 with e3 make résout=2. Dropping e3 (the
        // hypothesis) and e4 (hidden) gives the next row.
        QTest::newRow("relation types") << CategorySource::EdgeTypes << QStringList() << QStringList()
                                        << QStringList{"<sans type>=1", "héberge=1", "résout=2"};
        QTest::newRow("relation types, no hypotheses, no hidden")
            << CategorySource::EdgeTypes << QStringList() << QStringList{"-hypotheses", "-hidden"}
            << QStringList{"<sans type>=1", "résout=1"};
        // e4 is hidden yet still counted, because the hidden box stays checked.
        QTest::newRow("relation types of a selection")
            << CategorySource::EdgeTypes << QStringList{"e2", "e4"} << QStringList{"+limit"}
            << QStringList{"<sans type>=1", "héberge=1"};

        // The attribute map is not read.
        QTest::newRow("relation attribute keys")
            << CategorySource::EdgeAttributeKeys << QStringList() << QStringList()
            << QStringList{"<sans clé>=1", "poids=1", "ttl=2"};
        // With e1 alone, only ttl from its attrs is counted; its second attrMap key is not.
        QTest::newRow("relation attribute keys, one relation")
            << CategorySource::EdgeAttributeKeys << QStringList{"e1"} << QStringList{"+limit"} << QStringList{"ttl=1"};
    }

    void counts()
    {
        QFETCH(CategorySource, source);
        QFETCH(QStringList, selection);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        Graph g = categoryGraph();
        std::unique_ptr<CategoryChartDialog> d = makeDialog(source, &g, selection);
        auto *list = namedChild<QListWidget>(d.get(), "categoryList");
        for (const QString &step : std::as_const(steps)) {
            // Steps run in row order. Any step that is not one of the first four names is taken as
            // "only:": mid(5) drops those five characters, then the rest is split on '|'.
            if (step == QLatin1String("-hypotheses"))
                namedChild<QCheckBox>(d.get(), "hypothesesBox")->setChecked(false);
            else if (step == QLatin1String("-hidden"))
                namedChild<QCheckBox>(d.get(), "hiddenBox")->setChecked(false);
            else if (step == QLatin1String("+limit"))
                namedChild<QCheckBox>(d.get(), "limitBox")->setChecked(true);
            else if (step == QLatin1String("none"))
                checkOnly(list, {});
            else
                checkOnly(list, step.mid(5).split(QLatin1Char('|')));
        }
        // The bars are compared as "label=value" strings, with each label as the chart shows it.
        QCOMPARE(bars(shownChart(d.get())), expected);
    }

    // The list shows every category of the graph, whatever the options; the vertical bars
    // keep long category texts whole except for relation types.
    void categoryLists_data()
    {
        QTest::addColumn<CategorySource>("source");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("hiddenOption");
        QTest::addColumn<bool>("fullLabels");
        QTest::newRow("node types") << CategorySource::NodeTypes
                                    << QStringList{"<sans type>", "<sans type>", "HOST", "IP", "URL"} << true << true;
        QTest::newRow("node keys") << CategorySource::NodeAttributeKeys
                                   << QStringList{"<sans clé>", "port", "score"} << true << true;
        QTest::newRow("media tags") << CategorySource::MediaTags << QStringList{"#a", "#a,", "#b", "#h"} << false << true;
        QTest::newRow("relation types") << CategorySource::EdgeTypes
                                        << QStringList{"<sans type>", "héberge", "résout"} << true << false;
        QTest::newRow("relation keys") << CategorySource::EdgeAttributeKeys
                                       << QStringList{"<sans clé>", "poids", "ttl"} << true << true;
    }

    void categoryLists()
    {
        QFETCH(CategorySource, source);
        QFETCH(QStringList, texts);
        QFETCH(bool, hiddenOption);
        QFETCH(bool, fullLabels);
        Graph g = categoryGraph();
        std::unique_ptr<CategoryChartDialog> d = makeDialog(source, &g, {});
        auto *list = namedChild<QListWidget>(d.get(), "categoryList");
        // Node types list "<sans type>" twice: once for the untyped category and once for the type
        // written that way.
        QCOMPARE(itemTexts(list), texts);
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->item(i)->checkState(), Qt::Checked);
        // No selection: the limit box cannot be used.
        QVERIFY(!namedChild<QCheckBox>(d.get(), "limitBox")->isEnabled());
        // Media tags are the only source whose dialog has no hiddenBox.
        QCOMPARE(d->findChild<QCheckBox *>(QStringLiteral("hiddenBox")) != nullptr, hiddenOption);
        // Relation types are the only source whose category axis truncates its labels.
        QCOMPARE(categoryAxis(shownChart(d.get()))->truncateLabels(), !fullLabels);
    }

    void extractTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tags");
        // Per these rows, a tag starts at the last '#' of a run, even inside a word. It ends at
        // whitespace or at the next '#', keeps commas and case, and a lone '#' gives no tag.
        QTest::newRow("twice") << "#a #a" << QStringList{"#a", "#a"};
        QTest::newRow("comma belongs to the tag") << "#a, #a" << QStringList{"#a,", "#a"};
        QTest::newRow("inside a word") << "x#b" << QStringList{"#b"};
        QTest::newRow("two hashes") << "##c" << QStringList{"#c"};
        QTest::newRow("glued") << "#d#e" << QStringList{"#d", "#e"};
        QTest::newRow("lone hash") << "# f #" << QStringList();
        QTest::newRow("tab and newline") << "#g\t#h\n#i" << QStringList{"#g", "#h", "#i"};
        QTest::newRow("no-break space trimmed") << QStringLiteral("#j\u00a0 #k") << QStringList{"#j", "#k"};
        QTest::newRow("case kept") << "#Tag #tag" << QStringList{"#Tag", "#tag"};
    }

    void extractTags()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tags);
        QCOMPARE(extractMediaTags(text), tags);
    }

    // The combo's data decides the kind: 0 bars, 2 horizontal bars, 1 pie, 3 donut.
    void chartKinds()
    {
        Graph g = categoryGraph();
        DataAnalysisNodeTypeChartDialog d(&g, {});
        auto *kind = namedChild<QComboBox>(&d, "chartType");
        // The dialog opens showing vertical bars.
        QCOMPARE(kind->currentText(), QStringLiteral("Histogramme"));
        QVERIFY(barSeries(shownChart(&d)) && !qobject_cast<QHorizontalBarSeries *>(barSeries(shownChart(&d))));
        // The QPointer becomes null once the chart it watches is deleted, which shows that
        // changing the kind replaces the chart.
        QPointer<QChart> previous = shownChart(&d);
        // Index 1 gives horizontal bars and index 2 the pie, so the combo's index and its item
        // data differ.
        kind->setCurrentIndex(1);
        QVERIFY(previous.isNull());
        QVERIFY(qobject_cast<QHorizontalBarSeries *>(barSeries(shownChart(&d))));
        kind->setCurrentIndex(2);
        // Each pie slice is labelled "name (count)", with the same counts as the bars.
        QCOMPARE(sliceLabels(shownChart(&d)),
                 (QStringList{"<sans type> (3)", "HOST (1)", "IP (2)", "URL (1)"}));
        // The plain pie has no hole; the donut at index 3 has a hole size of 0.4.
        QCOMPARE(pieSeries(shownChart(&d))->holeSize(), 0.0);
        kind->setCurrentIndex(3);
        QCOMPARE(pieSeries(shownChart(&d))->holeSize(), 0.4);
    }

    void withoutGraph()
    {
        // Without a graph the dialog still builds, with an empty category list and no series.
        DataAnalysisMediaTagChartDialog d(nullptr, {QStringLiteral("n1")});
        QCOMPARE(namedChild<QListWidget>(&d, "categoryList")->count(), 0);
        QVERIFY(pieSeries(shownChart(&d)) == nullptr && barSeries(shownChart(&d)) == nullptr);
        // Turning the limit on, with ids but no graph, still draws no bars.
        namedChild<QCheckBox>(&d, "limitBox")->setChecked(true);
        QVERIFY(barSeries(shownChart(&d)) == nullptr);
    }
};

KALVIO_TEST(TestCategoryCharts)
#include "tst_categorycharts.moc"

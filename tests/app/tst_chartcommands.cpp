/*
 * Qt Test cases for the main window's chart and statistics commands and for the bar chart dialog
 * they open. Each test builds a graph on the current tab, either through ChartWindow or
 * statisticsGraph, then calls connectSceneItems so the scene holds items for that graph. It then
 * triggers a menu action or invokes a slot by name. A DialogAnswers object catches each dialog as
 * it is executed: its onExec callback reads the chart, table or pixels and returns the dialog
 * result, and execTitles records the titles. Helpers turn the shown chart or table into sums and
 * "label=value" strings to compare with expected data.
 */
#include "common/testregistry.h"
#include "mainwindowfixtures.h"

#include "analysis/chartfixtures.h"

#include "canvas/edgeitem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

#include <numeric>

namespace {

// Builds an attribute whose first field is left empty, taking UTF-8 key and value so accented keys
// survive.
Attribute attr(const char *key, const char *value)
{
    return {QString(), QString::fromUtf8(key), QString::fromUtf8(value)};
}

// A media carrying only the given tags string; the default gives an untagged media, so only the
// count of medias matters.
Media media(const QString &tags = QString())
{
    Media m;
    m.tags = tags;
    return m;
}

// Nodes n1 and n2 (type IP, scores 1 and 2, a tagged media each) joined both ways by the
// relations e1 and e2 (type "résout", attribute ttl); n1 and e1 selected.
struct ChartWindow
{
    MainWindow w;
    ChartWindow()
    {
        Graph &g = w.currentTab()->graph;
        for (int i = 1; i <= 2; ++i) {
            Node n = makeNode(QStringLiteral("n%1").arg(i), QPointF(200 * i, 0));
            n.type = QStringLiteral("IP");
            n.attrs = {{QString(), QStringLiteral("score"), QString::number(i)}};
            n.medias = {media(QStringLiteral("#t%1").arg(i))};
            addNode(g, n);
            // For i = 1 this makes e1 from n1 to n2, and for i = 2 it makes e2 from n2 to n1,
            // since 3 - i picks the other node.
            Edge e = makeEdge(QStringLiteral("e%1").arg(i), QStringLiteral("n%1").arg(i),
                              QStringLiteral("n%1").arg(3 - i));
            e.type = QStringLiteral("résout");
            e.attrs = {attr("ttl", "60")};
            addEdge(g, e);
        }
        // Scene items exist only after this call, so the selections below must come after it.
        w.connectSceneItems();
        w.currentScene()->nodeItem(QStringLiteral("n1"))->setSelected(true);
        w.currentScene()->edgeItem(QStringLiteral("e1"))->setSelected(true);
    }
};

// Sums every bar of the chart, so a test can check the whole counted quantity whatever the bar
// order; an empty chart gives 0.
double total(QChart *chart)
{
    const QList<double> values = barValues(chart);
    return std::accumulate(values.begin(), values.end(), 0.0);
}

// What a statistics window shows in its table, "label=value" per row.
QStringList tableRows(QDialog *dialog)
{
    // Column 0 holds the label and column 1 the value; each row is assumed to have both items.
    auto *table = namedChild<QTableWidget>(dialog, "barTable");
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows.append(table->item(r, 0)->text() + QLatin1Char('=') + table->item(r, 1)->text());
    return rows;
}

// Graphs of the statistics rows.
Graph statisticsGraph(const QString &name)
{
    Graph g;
    // Returns a pointer to the node as stored in the graph, so a caller can set medias, validity
    // or label on it directly; each caller uses it at once.
    auto node = [&g](const char *id, const char *type = "") {
        Node n = makeNode(QString::fromUtf8(id));
        n.type = QString::fromUtf8(type);
        addNode(g, n);
        return &g.nodes[n.id];
    };
    // Relations are named r1, r2 and so on in creation order, through this shared counter.
    int edges = 0;
    auto edge = [&](const char *src, const char *dst, EdgeDirection dir = EdgeDirection::Directed,
                    const char *label = "") {
        Edge e = makeEdge(QStringLiteral("r%1").arg(++edges), QString::fromUtf8(src), QString::fromUtf8(dst), dir);
        e.label = QString::fromUtf8(label);
        addEdge(g, e);
    };
    // In "loops", A and B link each other and C links itself; the expected rows count C's
    // self-loop twice, giving three nodes of degree 2 and components {A, B} and {C}.
    if (name == QLatin1String("loops")) {
        node("A");
        node("B");
        node("C");
        edge("A", "B");
        edge("B", "A");
        edge("C", "C");
    } else if (name == QLatin1String("dangling")) {
        node("A");
        edge("A", "X");
    } else if (name == QLatin1String("types")) {
        node("1", "IP");
        node("2", "IP");
        node("3", "ip");
        node("4", "IP ");
        node("5");
    } else if (name == QLatin1String("directions")) {
        node("A");
        edge("A", "A", EdgeDirection::Directed, "b");
        edge("A", "A", EdgeDirection::Undirected, "a");
        edge("A", "A", EdgeDirection::DirectedInverse, "b");
        edge("A", "A", EdgeDirection::None);
    } else if (name == QLatin1String("medias")) {
        node("none");
        node("two")->medias = {media(), media()};
        node("ten")->medias = QList<Media>(10, media());
    } else if (name == QLatin1String("years")) {
        node("a")->validity.start = QDateTime(QDate(1999, 5, 1), QTime(0, 0), QTimeZone::utc());
        node("b")->validity.start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
        node("c")->validity.start = QDateTime(QDate(2024, 12, 31), QTime(23, 0), QTimeZone::utc());
        node("d")->validity.end = QDateTime(QDate(2010, 1, 1), QTime(0, 0), QTimeZone::utc());
        node("e");
    } else if (name == QLatin1String("star")) {
        // A hub of degree 78 and twelve nodes s1 to s12 of degrees 1 to 12.
        node("hub")->label = QStringLiteral("Pivot");
        // Node si gets one directed relation from the hub and i - 1 undirected ones to it, so its
        // degree is i and the hub's is 1 + 2 + ... + 12 = 78.
        for (int i = 1; i <= 12; ++i) {
            const QByteArray id = "s" + QByteArray::number(i);
            node(id.constData());
            edge("hub", id.constData());
            for (int k = 1; k < i; ++k)
                edge(id.constData(), "hub", EdgeDirection::Undirected);
        }
    }
    // A name with no branch, such as "empty", gives a graph with no node.
    return g;
}

} // namespace

class TestChartCommands : public QObject
{
    Q_OBJECT

private slots:
    // Each entry opens its dialog on the selected nodes (relations) of the current tab, and
    // each opening starts from the defaults.
    void visualisationEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialogClass");
        QTest::addColumn<double>("all");
        QTest::addColumn<double>("selected");
        // With n1 and e1 selected, the numeric chart sums scores 1 + 2 = 3 for all nodes and 1 for
        // n1 alone; the other charts count one key, tag or type per element, giving 2 and 1.
        QTest::newRow("numeric") << "Attributs numériques" << "DataAnalysisNodeAttrNumChartDialog" << 3.0 << 1.0;
        QTest::newRow("node keys") << "Attributs des noeuds" << "DataAnalysisNodeAttrKeyChartDialog" << 2.0 << 1.0;
        QTest::newRow("relation keys") << "Attributs des relations" << "DataAnalysisEdgeAttrKeyChartDialog" << 2.0
                                       << 1.0;
        QTest::newRow("media tags") << "Tags des médias" << "DataAnalysisMediaTagChartDialog" << 2.0 << 1.0;
        QTest::newRow("node types") << "Type de noeuds" << "DataAnalysisNodeTypeChartDialog" << 2.0 << 1.0;
        QTest::newRow("relation types") << "Type de relations" << "DataAnalysisEdgeTypeChartDialog" << 2.0 << 1.0;
    }

    void visualisationEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, dialogClass);
        QFETCH(double, all);
        QFETCH(double, selected);
        ChartWindow cw;
        DialogAnswers answers;
        int openings = 0;
        answers.onExec = [&](QDialog *d) {
            ++openings;
            // QCOMPARE and QVERIFY return void on failure, so they run in this inner lambda while
            // the outer one still returns the dialog result.
            [&] {
                QCOMPARE(QString::fromLatin1(d->metaObject()->className()), dialogClass);
                QCOMPARE(d->parentWidget(), &cw.w);
                auto *kind = namedChild<QComboBox>(d, "chartType");
                auto *limit = namedChild<QCheckBox>(d, "limitBox");
                QCOMPARE(kind->currentIndex(), 0);
                QVERIFY(limit->isEnabled());
                QVERIFY(!limit->isChecked());
                QCOMPARE(total(shownChart(d)), all);
                // Checking the limit box and changing the chart type before accepting lets the
                // second opening prove these settings are not kept.
                limit->setChecked(true);
                QCOMPARE(total(shownChart(d)), selected);
                kind->setCurrentIndex(2);
            }();
            return int(QDialog::Accepted);
        };
        QAction *action = menuEntry(cw.w, {QStringLiteral("&Outils"), QStringLiteral("Visualisation des données"), entry});
        QVERIFY(action && action->isEnabled());
        // Triggered twice so the defaults are checked on a fresh opening each time.
        action->trigger();
        action->trigger();
        QCOMPARE(openings, 2);
    }

    // The node dialogs see no selected relation and the relation dialogs no selected node.
    void selectionOfTheOtherKind()
    {
        ChartWindow cw;
        // Only e1 stays selected, so limitBox is expected to be enabled only where the dialog's
        // kind has a selection.
        cw.w.currentScene()->nodeItem(QStringLiteral("n1"))->setSelected(false);
        DialogAnswers answers;
        QStringList enabled;
        answers.onExec = [&](QDialog *d) {
            if (namedChild<QCheckBox>(d, "limitBox")->isEnabled())
                enabled.append(QString::fromLatin1(d->metaObject()->className()));
            return int(QDialog::Accepted);
        };
        for (QAction *a : menuEntry(cw.w, {QStringLiteral("&Outils"), QStringLiteral("Visualisation des données")})
                              ->menu()
                              ->actions())
            a->trigger();
        // Six entries in the submenu, one dialog executed for each.
        QCOMPARE(answers.execTitles.size(), 6);
        QCOMPARE(enabled, (QStringList{"DataAnalysisEdgeAttrKeyChartDialog", "DataAnalysisEdgeTypeChartDialog"}));
    }

    // Without a tab the chart and statistics commands open nothing.
    void nothingWithoutTab()
    {
        MainWindow w;
        QVERIFY(w.removeTabAt(0));
        QVERIFY(!w.currentTab());
        DialogAnswers answers;
        // Every command in both menu tables is called through its member pointer on a window with
        // no tab.
        for (const auto *commands : {&MainWindow::dataVisualisationCommands(), &MainWindow::statisticsCommands()}) {
            for (const MainWindow::MenuCommand &command : *commands)
                (w.*command.slot)();
        }
        // invokeMethod returns true only if the slot exists, so this also checks the names.
        for (const char *slot : {"showStatsNodeTypes", "showStatsEdgeDirs", "showStatsDegree", "showStatsTimeline",
                                 "showStatsComponents", "showStatsMedias"})
            QVERIFY(QMetaObject::invokeMethod(&w, slot));
        QVERIFY(answers.execTitles.isEmpty());
    }

    void statistics_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("graph");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rows");
        auto row = [](const char *slot, const char *graph, const char *title, const QStringList &rows) {
            QTest::addRow("%s %s", slot, graph) << QString::fromLatin1(slot) << QString::fromLatin1(graph)
                                                 << QString::fromUtf8(title) << rows;
        };
        row("showStatsDegree", "loops", "Distribution des degrés", {"2=3"});
        row("showStatsComponents", "loops", "Taille des composantes", {"C1=2", "C2=1"});
        row("chartDegreeDistribution", "loops", "Distribution des degrés", {"2=3"});
        row("chartDegreeDistribution", "dangling", "Distribution des degrés", {"1=2"});
        // Nodes without a relation are not counted.
        row("chartDegreeDistribution", "medias", "Distribution des degrés", {});
        row("showStatsDegree", "dangling", "Distribution des degrés", {"1=1"});
        row("showStatsComponents", "dangling", "Taille des composantes", {"C1=2"});
        row("chartNodesPerType", "types", "Nœuds par type", {"=1", "IP=2", "IP =1", "ip=1"});
        row("showStatsNodeTypes", "types", "Types de nœuds", {"IP=2", "(vide)=1", "IP =1", "ip=1"});
        row("chartEdgesPerLabel", "directions", "Relations par label", {"=1", "a=1", "b=2"});
        row("showStatsEdgeDirs", "directions", "Directions des relations",
            {"Dirigées=1", "Non dirigées=1", "Sans direction=2"});
        row("chartMediasPerNode", "medias", "Médias par nœud", {"0=1", "10=1", "2=1"});
        row("showStatsMedias", "medias", "Médias par nœud (total 12 fichiers)",
            {"0 fichier(s)=1", "2 fichier(s)=1", "10 fichier(s)=1"});
        row("showStatsTimeline", "years", "Nœuds par année (date début)", {"1999=1", "2024=2"});
        row("showStatsDegree", "star", "Distribution des degrés",
            {"1=1", "2=1", "3=1", "4=1", "5=1", "6=1", "7=1", "8=1", "9=1", "10=1", "11=1", "12=1", "78=1"});
        row("chartTopDegree", "star", "Top 10 par degré",
            {"Pivot=78", "s12=12", "s11=11", "s10=10", "s9=9", "s8=8", "s7=7", "s6=6", "s5=5", "s4=4"});
        for (const char *slot : {"chartNodesPerType", "chartEdgesPerLabel", "chartDegreeDistribution",
                                 "chartMediasPerNode", "chartTopDegree", "showStatsNodeTypes", "showStatsDegree",
                                 "showStatsTimeline", "showStatsComponents"})
            row(slot, "empty", "", {});
        row("showStatsEdgeDirs", "empty", "Directions des relations",
            {"Dirigées=0", "Non dirigées=0", "Sans direction=0"});
        row("showStatsMedias", "empty", "Médias par nœud (total 0 fichiers)", {});
    }

    void statistics()
    {
        QFETCH(QString, slot);
        QFETCH(QString, graph);
        QFETCH(QString, title);
        QFETCH(QStringList, rows);
        MainWindow w;
        w.currentTab()->graph = statisticsGraph(graph);
        w.connectSceneItems();
        DialogAnswers answers;
        QStringList shown;
        answers.onExec = [&](QDialog *d) {
            shown = tableRows(d);
            // Rejected is returned because the test only reads the table while the dialog is open.
            return int(QDialog::Rejected);
        };
        QVERIFY(QMetaObject::invokeMethod(&w, slot.toLatin1().constData()));
        QCOMPARE(answers.execTitles.size(), 1);
        // An empty expected title, as in the "empty" rows, means the title is not compared.
        if (!title.isEmpty())
            QCOMPARE(answers.execTitles.first(), title);
        QCOMPARE(shown, rows);
    }

    // The tallest bar spans the plot from y = 19 to the axis at h - 61; values in 'g' 6.
    void barWindow()
    {
        DialogAnswers answers;
        QImage picture;
        QStringList rows;
        QPalette palette;
        answers.onExec = [&](QDialog *d) {
            d->show();
            QWidget *chart = namedChild<QWidget>(d, "barChart");
            palette = chart->palette();
            picture = chart->grab().toImage();
            rows = tableRows(d);
            return int(QDialog::Rejected);
        };
        showBarChartDialog(nullptr, QStringLiteral("Titre"),
                           {{QStringLiteral("a"), 1234567}, {QStringLiteral("b"), 617283.5}, {QStringLiteral("c"), 3}},
                           QStringLiteral("x"), QStringLiteral("y"));
        QCOMPARE(answers.execTitles, QStringList{"Titre"});
        // Values use six significant digits: 1234567 becomes "1.23457e+06" and 617283.5 becomes
        // "617284".
        QCOMPARE(rows, (QStringList{"a=1.23457e+06", "b=617284", "c=3"}));
        const int w = picture.width();
        const int h = picture.height();
        QVERIFY(w >= 420 && h >= 260);
        const QColor bar = palette.color(QPalette::Highlight);
        const QColor base = palette.color(QPalette::Base);
        // The plot runs from x = 60 to w - 20, giving 80 pixels of margin; for w = 420 each of the
        // three slots is about 113.3 wide, so bar a is probed at x = 116 and bar b at x = 230.
        const double slot = (w - 80) / 3.0;
        const int first = int(60 + slot * 0.5);
        QCOMPARE(picture.pixelColor(first, 19), bar);
        QCOMPARE(picture.pixelColor(first, h - 62), bar);
        // The row just above y = 19 must be background, so the tallest bar ends exactly at the
        // plot top.
        QCOMPARE(picture.pixelColor(first, 18), base);
        // Half the value, half the height.
        const int second = int(60 + slot * 1.5);
        // The plot height is h - 80, from 19 to h - 61; for h = 260 half of it is 90, so halfTop =
        // 199 - 90 = 109, and y = 110 must be bar while y = 24 must not.
        const int halfTop = int(h - 61 - (h - 80) / 2.0);
        QCOMPARE(picture.pixelColor(second, halfTop + 1), bar);
        QCOMPARE(picture.pixelColor(second, h - 62), bar);
        QCOMPARE(picture.pixelColor(second, 24), base);
    }

    // A label wider than its slot is drawn whole, centred under its bar: it runs out to both
    // edges of the chart, past its neighbours' slots.
    void longLabelsDrawnWhole()
    {
        DialogAnswers answers;
        QImage picture;
        QColor base;
        int fontHeight = 0;
        answers.onExec = [&](QDialog *d) {
            d->show();
            QWidget *chart = namedChild<QWidget>(d, "barChart");
            base = chart->palette().color(QPalette::Base);
            fontHeight = chart->fontMetrics().height();
            picture = chart->grab().toImage();
            return int(QDialog::Rejected);
        };
        const QString wide = QString(300, QLatin1Char('W'));
        // The two neighbours have empty labels, so any ink in the label band comes from the wide
        // one.
        showBarChartDialog(nullptr, QStringLiteral("Long"), {{QString(), 1}, {wide, 1}, {QString(), 1}},
                           QString(), QString());
        const int bottom = picture.height() - 61;
        auto inkBetween = [&](int x0, int x1) {
            // The label band starts three pixels below the axis at h - 61 and spans one font
            // height.
            for (int y = bottom + 3; y <= bottom + fontHeight + 2; ++y) {
                for (int x = x0; x < x1; ++x) {
                    if (picture.pixelColor(x, y) != base)
                        return true;
                }
            }
            return false;
        };
        // Ink in the left margin (x below 60) and in the right margin (the last 20 pixels) shows
        // the label runs past the plot on both sides.
        QVERIFY(inkBetween(0, 60));
        QVERIFY(inkBetween(picture.width() - 20, picture.width()));
    }

    // No bar and the notice in the middle, for no data and for zeros only.
    void barWindowWithoutData_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("empty") << QList<double>();
        QTest::newRow("zeros") << QList<double>{0, 0};
    }

    void barWindowWithoutData()
    {
        QFETCH(QList<double>, values);
        QList<QPair<QString, double>> data;
        for (double v : values)
            data.append({QStringLiteral("c"), v});
        DialogAnswers answers;
        QImage picture;
        QPalette palette;
        int tableRowCount = -1;
        answers.onExec = [&](QDialog *d) {
            d->show();
            QWidget *chart = namedChild<QWidget>(d, "barChart");
            palette = chart->palette();
            picture = chart->grab().toImage();
            tableRowCount = namedChild<QTableWidget>(d, "barTable")->rowCount();
            return int(QDialog::Rejected);
        };
        showBarChartDialog(nullptr, QStringLiteral("Vide"), data, QString(), QString());
        // The table still lists the zero values, even though no bar is drawn for them.
        QCOMPARE(tableRowCount, int(values.size()));
        const QColor bar = palette.color(QPalette::Highlight);
        const QColor base = palette.color(QPalette::Base);
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // No pixel may use the Highlight colour that bars are drawn in.
                QVERIFY(c != bar);
                // The probed box is 120 by 20 pixels around the centre of the chart.
                const bool middle = qAbs(x - picture.width() / 2) < 60 && qAbs(y - picture.height() / 2) < 10;
                ink += middle && c != base;
            }
        }
        // "Aucune donnée" written across the middle.
        QVERIFY(ink > 40);
    }
};

// Q_OBJECT is declared in this .cpp file, so the moc output included after this line is needed for
// the slots.
KALVIO_TEST(TestChartCommands)
#include "tst_chartcommands.moc"

/*
 * Tests the "Filtres simples" tool of the main window on small graphs. A helper fills a graph and
 * builds its scene items, FilterAnswers scripts the filter dialog and the group question through
 * the onExec hook of DialogAnswers, and runFilters triggers the menu entry. Each test then reads
 * the status bar message and, through shownOpacity, the visibility and opacity of each item.
 * Retained items stay at full opacity while the others are dimmed to the slider value or hidden. A
 * later recomputation of the scene's time and type filters must bring back the scene's own hiding,
 * and the group case checks the question and how each answer is applied.
 */
#include "mainwindowfixtures.h"

#include "common/testregistry.h"

#include "analysis/filtersdialog.h"
#include "analysis/grouprevealdialog.h"
#include "canvas/edgeitem.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

// a, b, c in a row joined a-b and b-c; "b" alone holds an "x".
void abcGraph(MainWindow &w, TabContext *tab)
{
    fillGraph(tab->graph, {{"a", QPointF(0, 0)}, {"b", QPointF(150, 0)}, {"c", QPointF(300, 0)}});
    tab->graph.nodes[QStringLiteral("b")].label = QStringLiteral("box");
    addEdge(tab->graph, makeEdge(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("b")));
    addEdge(tab->graph, makeEdge(QStringLiteral("bc"), QStringLiteral("b"), QStringLiteral("c")));
    // Scene items are made from the graph here, so this call must follow every added node and edge
    // before any item lookup.
    w.connectSceneItems(tab);
}

// Answers the filter dialog with a text query (none: the dialog unchanged), greying and the
// slider, and the group question with the button named `groupAnswer` (empty: "Annuler").
struct FilterAnswers : DialogAnswers
{
    // A null query leaves the dialog's text criterion as it opens; any other value switches the
    // criterion on with this text.
    QString query;
    bool grey = true;
    // The slider is in percent of opacity: 30 gives the 0.3 checked in dimOrHide.
    int slider = 30;
    // Object name of the button to click in the group question; empty means "cancel".
    QString groupAnswer;
    QString groupNames;
    // Set once the group question has been shown, so tests can check whether it came up.
    bool asked = false;

    FilterAnswers()
    {
        onExec = [this](QDialog *d) {
            if (qobject_cast<FiltersDialog *>(d)) {
                // isNull, not isEmpty, so an empty but non-null query still turns the text
                // criterion on.
                if (!query.isNull()) {
                    namedChild<QCheckBox>(d, "textOn")->setChecked(true);
                    namedChild<QLineEdit>(d, "query")->setText(query);
                }
                namedChild<QSlider>(d, "opacity")->setValue(slider);
                namedChild<QCheckBox>(d, "greyOut")->setChecked(grey);
                pressButton(d, QDialogButtonBox::Ok);
            } else if (qobject_cast<GroupRevealDialog *>(d)) {
                asked = true;
                // The names label is read only if present, leaving groupNames empty otherwise.
                if (auto *names = d->findChild<QLabel *>(QStringLiteral("groupNames")))
                    groupNames = names->text();
                const QString button = groupAnswer.isEmpty() ? QStringLiteral("cancel") : groupAnswer;
                namedChild<QPushButton>(d, qPrintable(button))->click();
            }
            // The dialog's result after the click is handed back to the code that executed it, as
            // if the user had closed it.
            return d->result();
        };
    }
};

void runFilters(MainWindow &w)
{
    QAction *entry = menuEntry(w, QStringLiteral("&Outils>Filtres simples"));
    // The entry must exist and be enabled before it is triggered.
    QVERIFY(entry && entry->isEnabled());
    entry->trigger();
}

// Opacity of a shown item, -1 for a hidden one.
double shownOpacity(const QGraphicsItem *item)
{
    // -1 keeps hidden items apart from any opacity within one comparison.
    return item->isVisible() ? item->opacity() : -1.0;
}

} // namespace

class TestSimpleFilters : public QObject
{
    Q_OBJECT

private slots:
    void cancelChangesNothing()
    {
        MainWindow w;
        TabContext *tab = w.currentTab();
        abcGraph(w, tab);
        DialogAnswers answers; // rejects every dialog
        w.statusBar()->clearMessage();
        runFilters(w);
        // Only the filter dialog was executed; rejecting it leaves no status message and every
        // node at full opacity.
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Filtres simples")});
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
        for (const char *id : {"a", "b", "c"})
            QCOMPARE(shownOpacity(tab->scene->nodeItem(QLatin1String(id))), 1.0);
    }

    void dimOrHide_data()
    {
        QTest::addColumn<bool>("grey");
        QTest::addColumn<double>("back");
        // Greying dims the others to the slider's 0.3.
        QTest::newRow("dim") << true << 0.3;
        // Without greying the others are hidden instead.
        QTest::newRow("hide at full opacity") << false << -1.0;
    }
    void dimOrHide()
    {
        QFETCH(bool, grey);
        QFETCH(double, back);
        MainWindow w;
        TabContext *tab = w.currentTab();
        abcGraph(w, tab);
        FilterAnswers answers;
        answers.query = QStringLiteral("B");
        answers.grey = grey;
        runFilters(w);
        // The graph has no groups, so the group question never comes up.
        QVERIFY(!answers.asked);
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Filtres appliqués — 1 nœuds / 0 relations retenus"));
        GraphScene *scene = tab->scene;
        QCOMPARE(shownOpacity(scene->nodeItem(QStringLiteral("b"))), 1.0);
        for (const char *id : {"a", "c"})
            QCOMPARE(shownOpacity(scene->nodeItem(QLatin1String(id))), back);
        for (const char *id : {"ab", "bc"})
            QCOMPARE(shownOpacity(scene->edgeItem(QLatin1String(id))), back);
        if (!grey) {
            // Hidden items keep full strength, so the scene's own recomputation shows them whole.
            QCOMPARE(scene->nodeItem(QStringLiteral("a"))->opacity(), 1.0);
            // Recomputation makes the hidden items visible again, at the full opacity they kept.
            scene->applyTimeAndTypeFilter();
            QCOMPARE(shownOpacity(scene->nodeItem(QStringLiteral("a"))), 1.0);
        }

        // Again with no criteria: everything is back.
        answers.query = QString();
        // This run's dialog has no text criterion, and the result shows that none is carried over
        // from the previous run.
        runFilters(w);
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Filtres appliqués — 3 nœuds / 2 relations retenus"));
        for (const char *id : {"a", "b", "c"})
            QCOMPARE(shownOpacity(scene->nodeItem(QLatin1String(id))), 1.0);
        QCOMPARE(shownOpacity(scene->edgeItem(QStringLiteral("ab"))), 1.0);
    }

    void nothingMatchingDimsEverything()
    {
        MainWindow w;
        TabContext *tab = w.currentTab();
        abcGraph(w, tab);
        FilterAnswers answers;
        answers.query = QStringLiteral("zzz");
        // Nothing matches "zzz", so every item is dimmed to the slider's 0.1.
        answers.slider = 10;
        runFilters(w);
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Filtres appliqués — 0 nœuds / 0 relations retenus"));
        for (const char *id : {"a", "b", "c"})
            QCOMPARE(shownOpacity(tab->scene->nodeItem(QLatin1String(id))), 0.1);
        QCOMPARE(shownOpacity(tab->scene->edgeItem(QStringLiteral("bc"))), 0.1);
    }

    // The filter sets every item's visibility, also of those the scene hides by type, time or
    // visible flag; the scene's next recomputation hides them again and keeps their opacity.
    void sceneFiltersComeBackOnRecomputation_data()
    {
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QString>("query");
        QTest::addColumn<double>("others");
        // Only the node "shown" matches, so the three scene-hidden nodes and the edge are dimmed
        // to 0.3.
        QTest::newRow("dimmed") << true << "shown" << 0.3;
        // A null query retains every item and greying is off, so all are made visible at 1.0.
        QTest::newRow("all matching, greying off") << false << QString() << 1.0;
    }
    void sceneFiltersComeBackOnRecomputation()
    {
        QFETCH(bool, grey);
        QFETCH(QString, query);
        QFETCH(double, others);
        MainWindow w;
        TabContext *tab = w.currentTab();
        fillGraph(tab->graph, {{"shown", QPointF(0, 0)}, {"typed", QPointF(100, 0)},
                               {"flag", QPointF(200, 0)}, {"dated", QPointF(300, 0)}});
        // Three ways the scene hides a node: a hidden type, a false visible flag, and a validity
        // ending before the time range below.
        tab->graph.nodes[QStringLiteral("typed")].type = QStringLiteral("IP");
        tab->graph.nodes[QStringLiteral("flag")].visible = false;
        tab->graph.nodes[QStringLiteral("dated")].validity.end = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        addEdge(tab->graph, makeEdge(QStringLiteral("e"), QStringLiteral("shown"), QStringLiteral("typed")));
        w.connectSceneItems(tab);
        GraphScene *scene = tab->scene;
        scene->setNodeTypeVisible(QStringLiteral("IP"), false);
        scene->setTimeRange(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC),
                            QDateTime(QDate(2024, 12, 31), QTime(0, 0), Qt::UTC));
        const char *hiddenByScene[] = {"typed", "flag", "dated"};
        for (const char *id : hiddenByScene)
            QVERIFY2(!scene->nodeItem(QLatin1String(id))->isVisible(), id);

        FilterAnswers answers;
        answers.grey = grey;
        answers.query = query;
        runFilters(w);
        QCOMPARE(shownOpacity(scene->nodeItem(QStringLiteral("shown"))), 1.0);
        for (const char *id : hiddenByScene)
            QCOMPARE(shownOpacity(scene->nodeItem(QLatin1String(id))), others);
        QCOMPARE(shownOpacity(scene->edgeItem(QStringLiteral("e"))), others);

        // The scene's own filters win again: the three nodes are hidden but keep the opacity the
        // filter gave them.
        scene->applyTimeAndTypeFilter();
        QCOMPARE(shownOpacity(scene->nodeItem(QStringLiteral("shown"))), 1.0);
        for (const char *id : hiddenByScene) {
            QVERIFY2(!scene->nodeItem(QLatin1String(id))->isVisible(), id);
            QCOMPARE(scene->nodeItem(QLatin1String(id))->opacity(), others);
        }
        // Edge e goes hidden because its end "typed" is hidden.
        QVERIFY(!scene->edgeItem(QStringLiteral("e"))->isVisible());
    }

    void groups_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("group");
        QTest::addColumn<double>("openMember");
        // Only "showGroup" shows the groups fully and dims the open member; every other answer,
        // cancel included, keeps the member and dims the group.
        QTest::newRow("show the group") << "showGroup" << 1.0 << 0.2;
        QTest::newRow("only the node") << "showNode" << 0.2 << 1.0;
        QTest::newRow("ungroup reads as only the node") << "ungroup" << 0.2 << 1.0;
        QTest::newRow("cancel reads as only the node") << QString() << 0.2 << 1.0;
    }
    void groups()
    {
        QFETCH(QString, button);
        QFETCH(double, group);
        QFETCH(double, openMember);
        MainWindow w;
        TabContext *tab = w.currentTab();
        Graph &g = tab->graph;
        // Eleven groups "g00" to "g10" holding a member "hit…" each; g00 is open and labelled.
        for (int i = 0; i <= 10; ++i) {
            // Two digits, zero padded: "g00" to "g10".
            const QString gid = QStringLiteral("g%1").arg(i, 2, 10, QLatin1Char('0'));
            Node grp = makeNode(gid, QPointF(200 * i, 0));
            grp.isGroup = true;
            grp.label = i == 0 ? QStringLiteral("  Zeta ") : QString();
            grp.expanded = i == 0;
            Node member = makeNode(QStringLiteral("hit") + gid, QPointF(200 * i, 100));
            member.parentGroup = gid;
            grp.groupMembers = {member.id};
            addNode(g, grp);
            addNode(g, member);
        }
        w.connectSceneItems(tab);
        // Only the open group's member has a scene item; members of closed groups have none.
        QVERIFY(tab->scene->nodeItem(QStringLiteral("hitg00")));
        QVERIFY(!tab->scene->nodeItem(QStringLiteral("hitg01")));

        FilterAnswers answers;
        answers.query = QStringLiteral("hit");
        answers.slider = 20;
        answers.groupAnswer = button;
        runFilters(w);
        QVERIFY(answers.asked);
        // Eleven groups are concerned; the label names ten, g01 to g10, and counts the one left
        // over.
        QCOMPARE(answers.groupNames,
                 QStringLiteral("Groupes concernés : g01, g02, g03, g04, g05, g06, g07, g08, g09, "
                                "g10, … et 1 autres"));
        // The eleven retained nodes are the "hit" members, one per group.
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Filtres appliqués — 11 nœuds / 0 relations retenus"));
        QCOMPARE(shownOpacity(tab->scene->nodeItem(QStringLiteral("g00"))), group);
        QCOMPARE(shownOpacity(tab->scene->nodeItem(QStringLiteral("g05"))), group);
        // hitg00 is the member of the open group, the only member with an item to check.
        QCOMPARE(shownOpacity(tab->scene->nodeItem(QStringLiteral("hitg00"))), openMember);
    }
};

KALVIO_TEST(TestSimpleFilters)
#include "tst_simplefilters.moc"

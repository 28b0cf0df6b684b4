/*
 * Runs the main window's timeline commands on graphs of dated nodes and checks what the scene, the
 * view, the status bar and the timeline bar show afterwards. Each test builds its graph with
 * datedGraph and then issues a command (layoutTimeline, showTimeline, editTimeline,
 * clearTimeFilter, hideTimeline), emits a scene signal or clicks the bar's play button. The editor
 * dialog is answered by the callback set on ProjectAnswers' next member, which receives the dialog
 * and returns its exec result. The SceneCheck member is begun in init and ended in cleanup around
 * every test function.
 */
#include "projectfixtures.h"

#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "analysis/timelineeditdialog.h"
#include "analysis/timelinewidget.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>

namespace {

// Midnight UTC on the given day of January 2024, so comparisons with the scene's axis ends are
// exact; a day outside 1 to 31 gives an invalid date.
QDateTime jan(int day)
{
    return QDateTime(QDate(2024, 1, day), QTime(0, 0), Qt::UTC);
}

// Nodes spread wide enough for the view to centre anywhere near the axis, starting on the
// given days of January 2024 (0: no start, only an end).
void datedGraph(MainWindow &w, TabContext *tab, const QList<int> &days)
{
    // i names the nodes n0, n1, … and places them: x = -1500 + 2000 × i gives -1500, 500, 2500,
    // and y alternates -300 for even i and 300 for odd i.
    int i = 0;
    for (int day : days) {
        Node n = makeNode(QStringLiteral("n%1").arg(i), QPointF(-1500 + 2000 * i, 600 * (i % 2) - 300));
        // A zero day leaves the start unset and gives the node only an end on 28 January, which
        // the end-dates-only cases rely on.
        if (day)
            n.validity.start = jan(day);
        else
            n.validity.end = jan(28);
        addNode(tab->graph, n);
        ++i;
    }
    // Called once the graph holds every node; tests that add a node later call it again.
    w.connectSceneItems(tab);
}

// The scene point under the middle of the viewport, where the view is centred.
QPointF viewCentre(GraphView *view)
{
    return view->mapToScene(view->viewport()->rect().center());
}

} // namespace

class TestTimelineCommands : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    // begin and end bracket every test function, so each test's scene rebuilds are checked.
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void showLaysTheAxisUnderTheGraph();
    void nothingToShow_data();
    void nothingToShow();
    void hideAndClearFilter();
    void editAppliesTheDialogsValues();
    void editWithoutDatesOrCancelled();
    void doubleClickOnTheAxisOpensTheEditor();
    void playOnlySwitchesTheTimeMode();
};

void TestTimelineCommands::showLaysTheAxisUnderTheGraph()
{
    MainWindow w;
    w.resize(600, 500);
    w.show();
    TabContext *tab = w.currentTab();
    datedGraph(w, tab, {11, 1, 21});
    const QPointF before = tab->graph.nodes.value(QStringLiteral("n0")).pos;
    // Clearing the bar first shows that layoutTimeline posts no message of its own, unlike
    // showTimeline below.
    w.statusBar()->clearMessage();
    w.layoutTimeline();
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
    GraphScene *scene = tab->scene;
    QVERIFY(scene->timelineVisible());
    // Days 11, 1 and 21 give an axis from the earliest start, 1 January, to the latest, 21
    // January.
    QCOMPARE(scene->axisStart(), jan(1));
    QCOMPARE(scene->axisEnd(), jan(21));
    QCOMPARE(scene->pixelsPerDay(), 40.0);
    QCOMPARE(scene->axisY(), -80.0);
    // The mean start is 11 January: ten days at 40 per day.
    const QPointF centre = viewCentre(tab->view);
    // A one-unit tolerance allows for rounding in mapping the viewport centre; the failure message
    // prints the centre found.
    QVERIFY2(qAbs(centre.x() - 400) <= 1 && qAbs(centre.y() + 80) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    // No node moves.
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("n0")).pos, before);

    w.showTimeline();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Timeline affichée"));
}

void TestTimelineCommands::nothingToShow_data()
{
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<QString>("status");
    // An empty graph posts no message at all, while nodes with only end dates post the no-date
    // message.
    QTest::newRow("empty graph") << QList<int>() << QString();
    QTest::newRow("end dates only") << QList<int>{0, 0}
                                    << QStringLiteral("Timeline: aucune date — aucun déplacement ni axe affiché");
}

void TestTimelineCommands::nothingToShow()
{
    QFETCH(QList<int>, days);
    QFETCH(QString, status);
    MainWindow w;
    TabContext *tab = w.currentTab();
    datedGraph(w, tab, days);
    w.statusBar()->clearMessage();
    // Nothing was shown, so nothing claims it was.
    w.showTimeline();
    QVERIFY(!tab->scene->timelineVisible());
    // Compared with the row's status, so the empty-graph row also proves that nothing was posted.
    QCOMPARE(w.statusBar()->currentMessage(), status);
}

void TestTimelineCommands::hideAndClearFilter()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    datedGraph(w, tab, {1, 21});
    w.showTimeline();
    // A range a year before every start hides n0, which starts on 1 January 2024.
    tab->scene->setTimeRange(jan(1).addYears(-1), jan(2).addYears(-1));
    QCOMPARE(tab->scene->nodeItem(QStringLiteral("n0"))->isVisible(), false);

    // Clearing the filter turns the time mode Off and shows n0 again but leaves the axis up; only
    // hideTimeline removes it.
    w.clearTimeFilter();
    QCOMPARE(tab->scene->timeMode(), int(GraphScene::Off));
    QVERIFY(tab->scene->nodeItem(QStringLiteral("n0"))->isVisible());
    QVERIFY(tab->scene->timelineVisible());
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Filtre temporel désactivé"));

    w.hideTimeline();
    QVERIFY(!tab->scene->timelineVisible());
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Timeline masquée"));
}

void TestTimelineCommands::editAppliesTheDialogsValues()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    datedGraph(w, tab, {1, 21});
    GraphScene *scene = tab->scene;
    ProjectAnswers answers;
    // Records the dialog's initial values in the order pixels per day, link width, thickness, day
    // font size, link style index, so a single comparison checks all five.
    QList<double> opened;
    answers.next = [&opened](QDialog *dlg) {
        auto *d = qobject_cast<TimelineEditDialog *>(dlg);
        // Any dialog other than the timeline editor is rejected untouched.
        if (!d)
            return int(QDialog::Rejected);
        opened = {d->pixelsPerDaySpin->value(), d->linkWidthSpin->value(), d->thicknessSpin->value(),
                  double(d->dayFontSizeSpin->value()), double(d->linkStyleCombo->currentIndex())};
        d->pixelsPerDaySpin->setValue(10.0);
        d->linkWidthSpin->setValue(2.5);
        d->linkStyleCombo->setCurrentIndex(d->linkStyleCombo->findData(int(Qt::SolidLine)));
        d->thicknessSpin->setValue(0.5);
        d->dayFontSizeSpin->setValue(8);
        d->axisColor = QColor(Qt::green); // as the colour chooser leaves it
        d->linkColor = QColor(Qt::magenta);
        return int(QDialog::Accepted);
    };
    w.editTimeline();
    // One title in execTitles shows that exactly one dialog was run.
    QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Editer la timeline")});
    // Opened on the scene's own values (dashed connectors by default).
    QCOMPARE(opened, (QList<double>{40.0, 1.0, 3.0, 15.0, 1.0}));
    QVERIFY(scene->timelineVisible());
    QCOMPARE(scene->axisStart(), jan(1));
    QCOMPARE(scene->axisEnd(), jan(21));
    // The axis span and its y stay as laid out, while the scale takes the dialog's 10 per day.
    QCOMPARE(scene->pixelsPerDay(), 10.0);
    QCOMPARE(scene->axisY(), -80.0);
    QCOMPARE(scene->axisColor(), QColor(Qt::green));
    QCOMPARE(scene->timelineThickness(), 0.5);
    QCOMPARE(scene->dayFontSize(), 8);
    QCOMPARE(scene->linkWidth(), 2.5);
    QCOMPARE(scene->linkColor(), QColor(Qt::magenta));
    QCOMPARE(scene->linkStyle(), int(Qt::SolidLine));

    // Showing again lays out at 40 per day and keeps the look.
    w.showTimeline();
    QCOMPARE(scene->pixelsPerDay(), 40.0);
    QCOMPARE(scene->axisColor(), QColor(Qt::green));
    QCOMPARE(scene->dayFontSize(), 8);
    QCOMPARE(scene->linkStyle(), int(Qt::SolidLine));
}

void TestTimelineCommands::editWithoutDatesOrCancelled()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    // A single end-only node: editTimeline finds no date and shows a message box instead of the
    // editor, leaving the axis hidden.
    datedGraph(w, tab, {0});
    ProjectAnswers answers;
    w.editTimeline();
    QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Timeline")});
    QCOMPARE(answers.boxTexts, QStringList{QStringLiteral("Aucune date trouvée dans les nœuds.")});
    QVERIFY(!tab->scene->timelineVisible());

    // A node starting on 3 January gives the editor a date to open on.
    addNode(tab->graph, [] {
        Node n = makeNode(QStringLiteral("dated"), QPointF(40, 40));
        n.validity.start = jan(3);
        return n;
    }());
    w.connectSceneItems(tab);
    // The callback changes the scale but rejects, so the checks below show that a cancelled edit
    // keeps 40 per day and shows no axis.
    answers.next = [](QDialog *dlg) {
        if (auto *d = qobject_cast<TimelineEditDialog *>(dlg))
            d->pixelsPerDaySpin->setValue(99.0);
        return int(QDialog::Rejected);
    };
    w.editTimeline();
    QVERIFY(!tab->scene->timelineVisible());
    QCOMPARE(tab->scene->pixelsPerDay(), 40.0);
}

void TestTimelineCommands::doubleClickOnTheAxisOpensTheEditor()
{
    MainWindow w;
    TabContext *first = w.currentTab();
    datedGraph(w, first, {1, 5});
    // Two tabs with different dates; the second becomes current.
    w.addNewTab();
    TabContext *second = w.currentTab();
    datedGraph(w, second, {2, 9});
    ProjectAnswers answers;
    answers.next = [](QDialog *dlg) {
        if (auto *d = qobject_cast<TimelineEditDialog *>(dlg))
            d->pixelsPerDaySpin->setValue(20.0);
        return int(QDialog::Accepted);
    };
    // The second tab's scene gets 20 per day and an axis from its own earliest date, 2 January,
    // while the first tab still shows no axis.
    emit second->scene->timelineCustomizationRequested();
    QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Editer la timeline")});
    QCOMPARE(second->scene->pixelsPerDay(), 20.0);
    QCOMPARE(second->scene->axisStart(), jan(2));
    QVERIFY(!first->scene->timelineVisible());
}

// Playing switches the scene in front to the instant and back; the bar's period stays as the
// bar holds it, even over a graph whose dates all lie outside it.
void TestTimelineCommands::playOnlySwitchesTheTimeMode()
{
    MainWindow w;
    TabContext *behind = w.currentTab();
    // The tab behind holds one node dated 3 January; it stays in Range mode because play acts only
    // on the tab in front.
    datedGraph(w, behind, {3});
    w.addNewTab();
    TabContext *tab = w.currentTab();
    // Day 0 gives the middle node only an end date.
    datedGraph(w, tab, {11, 0, 21});
    TimelineWidget *bar = w.timelineWidget();
    const QDateTime start = bar->periodStart();
    const QDateTime end = bar->periodEnd();
    // The bar's period begins after 28 January, past every date in both graphs.
    QVERIFY(start > jan(28));

    auto *play = bar->findChild<QPushButton *>(QStringLiteral("playButton"));
    // The first click starts playing: the front scene goes to Instant, the one behind keeps Range,
    // and the period does not move.
    play->click();
    QVERIFY(bar->isPlaying());
    QCOMPARE(tab->scene->timeMode(), int(GraphScene::Instant));
    QCOMPARE(behind->scene->timeMode(), int(GraphScene::Range));
    QCOMPARE(bar->periodStart(), start);
    QCOMPARE(bar->periodEnd(), end);
    // The second click stops playing and returns the front scene to Range, again with the period
    // unchanged.
    play->click();
    QVERIFY(!bar->isPlaying());
    QCOMPARE(tab->scene->timeMode(), int(GraphScene::Range));
    QCOMPARE(bar->periodStart(), start);
    QCOMPARE(bar->periodEnd(), end);
}

KALVIO_TEST(TestTimelineCommands)
#include "tst_timelinecommands.moc"

/*
 * Tests the progress window that force-directed layout commands show once a run outlasts the
 * layout progress delay. ProgressFixture sets that delay to 0 so the window shows at once, on a
 * chain of 20 nodes. ProgressWatch, an application-wide event filter, records each
 * ComponentProgressDialog as it shows, and can press Cancel or close the window at once or after a
 * number of event-loop passes. A completed run must move the nodes, keep the scene items in step
 * and leave a status message. A cancelled run must put positions, items and selection back and
 * release the graph so its tab can be closed.
 */
#include "projectfixtures.h"

#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "components/componentprogressdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <climits>

using ComponentUtils::ComponentProgressDialog;

namespace {

// Watches the progress windows shown while alive. With `cancelAfterTicks` at 0 it presses
// Cancel as soon as the window shows; above 0, once the run has let events through that many
// times since (a zero timer ticks once per pass), as a user would between two iterations.
// With `close`, the window is closed instead of cancelled.
class ProgressWatch : public QObject
{
public:
    // The default of -1 makes the watch record only, never cancelling.
    explicit ProgressWatch(int cancelAfterTicks = -1, bool close = false)
        : cancelAfter_(cancelAfterTicks)
        , close_(close)
    {
        // Filtering on the application sees the Show of dialogs created during the run, before
        // their pointers are known.
        qApp->installEventFilter(this);
        ticker_.setInterval(0);
        QObject::connect(&ticker_, &QTimer::timeout, this, [this] {
            // Ticks count only once a dialog has shown; with cancelAfter_ at 3, Cancel is pressed
            // on the third tick.
            if (!dialog_ || ++ticks_ < cancelAfter_)
                return;
            ticker_.stop();
            cancel();
        });
    }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    int shown = 0;
    bool modal = false;
    const Graph *held = nullptr;
    QString title;
    // The status line just before Cancel was pressed.
    QString statusAtCancel;

protected:
    // Always returns false, so the Show goes through to the dialog unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<ComponentProgressDialog *>(watched);
        if (!dialog || event->type() != QEvent::Show)
            return false;
        ++shown;
        dialog_ = dialog;
        modal = dialog->windowModality() == Qt::ApplicationModal;
        // Compared by tests with the tab's graph to prove the window holds the graph being laid
        // out.
        held = dialog->heldGraph();
        title = dialog->windowTitle();
        if (cancelAfter_ == 0)
            cancel();
        else if (cancelAfter_ > 0)
            ticker_.start();
        return false;
    }

private:
    void cancel()
    {
        // The status text is read before cancelling, while the window still shows it.
        statusAtCancel = dialog_->statusLabel->text();
        if (close_)
            dialog_->reject();
        else
            dialog_->cancelButton->click();
    }

    int cancelAfter_;
    bool close_;
    int ticks_ = 0;
    QTimer ticker_;
    // A QPointer turns null once the dialog is destroyed, which stops the ticker lambda from
    // reaching a dead window.
    QPointer<ComponentProgressDialog> dialog_;
};

enum Command { Fast, Compact, Spaced, Custom };

void runLayoutCommand(MainWindow &w, int command)
{
    switch (command) {
    case Fast:
        w.layoutForceDirected();
        break;
    case Compact:
        w.layoutForceCompact();
        break;
    case Spaced:
        w.layoutForceSpaced();
        break;
    default:
        // Custom runs the general layout with explicit parameters rather than one of the three
        // presets.
        w.forceLayout(0.75, 0.02, 0.005, 1.0, 60);
        break;
    }
}

// A chain of nodes spread along a line, none at the origin.
void chainGraph(Graph &g, int n)
{
    for (int i = 0; i < n; ++i)
        addNode(g, makeNode(QStringLiteral("n%1").arg(i), QPointF(37.0 * i + 5, (i % 3) * 11.0 + 3)));
    // Relation e(i) links n(i-1) to n(i), making n - 1 relations.
    for (int i = 1; i < n; ++i)
        addEdge(g, makeEdge(QStringLiteral("e%1").arg(i), QStringLiteral("n%1").arg(i - 1),
                            QStringLiteral("n%1").arg(i)));
}

QHash<QString, QPointF> itemPositions(GraphScene *scene)
{
    QHash<QString, QPointF> out;
    // Keyed like nodePositions, so the two can be compared directly.
    for (const QString &id : scene->nodeIds())
        out.insert(id, scene->nodeItem(id)->pos());
    return out;
}

// A window whose layouts show their progress window at once, on a chain of 20 nodes.
struct ProgressFixture
{
    MainWindow w;
    TabContext *tab = nullptr;
    ProgressFixture()
    {
        // A delay of 0 shows the progress window as soon as a run starts.
        w.setLayoutProgressDelay(0);
        tab = w.currentTab();
        chainGraph(tab->graph, 20);
    }
};

} // namespace

class TestLayoutProgress : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void quickRunShowsNoWindow();
    void completedRun_data();
    void completedRun();
    void cancelledRun_data();
    void cancelledRun();
};

void TestLayoutProgress::quickRunShowsNoWindow()
{
    MainWindow w;
    // The default delay is 1000.
    QCOMPARE(w.layoutProgressDelay(), 1000);
    w.setLayoutProgressDelay(INT_MAX); // no run is that long: timing plays no part here
    TabContext *tab = w.currentTab();
    chainGraph(tab->graph, 12);
    w.connectSceneItems(tab);
    const auto before = nodePositions(tab->graph);

    // Would cancel at once if a window showed; none showing and the positions having changed prove
    // the run went through without a window.
    ProgressWatch watch(0);
    w.layoutForceDirected();
    QCOMPARE(watch.shown, 0);
    QVERIFY(nodePositions(tab->graph) != before);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Layout force-directed appliqué"));
}

void TestLayoutProgress::completedRun_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("status");
    QTest::newRow("fast") << int(Fast) << QStringLiteral("Layout force-directed appliqué");
    QTest::newRow("compact") << int(Compact) << QStringLiteral("Layout force (compact) appliqué");
    QTest::newRow("spaced") << int(Spaced) << QStringLiteral("Layout force (spacé) appliqué");
    // The custom run leaves no status message; the bar is cleared before the run, so it stays
    // empty.
    QTest::newRow("custom") << int(Custom) << QString();
}

void TestLayoutProgress::completedRun()
{
    QFETCH(int, command);
    QFETCH(QString, status);

    ProgressFixture f;
    MainWindow &w = f.w;
    TabContext *tab = f.tab;
    w.connectSceneItems(tab);
    // Cleared so that the empty status of the custom row is meaningful.
    w.statusBar()->clearMessage();
    const auto before = nodePositions(tab->graph);

    ProgressWatch watch;
    runLayoutCommand(w, command);
    QCOMPARE(watch.shown, 1);
    QCOMPARE(watch.title, QStringLiteral("Réorganisation"));
    QVERIFY(watch.modal);
    QCOMPARE(watch.held, &tab->graph);
    // The progress window is gone once the run returns.
    QVERIFY(w.findChildren<ComponentProgressDialog *>().isEmpty());

    const auto after = nodePositions(tab->graph);
    QVERIFY(after != before);
    // The scene items were moved to the graph's new positions.
    QCOMPARE(itemPositions(tab->scene), after);
    QCOMPARE(w.statusBar()->currentMessage(), status);
}

void TestLayoutProgress::cancelledRun_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("close");
    QTest::newRow("fast, at once") << int(Fast) << 0 << false;
    QTest::newRow("fast, mid-run") << int(Fast) << 3 << false;
    QTest::newRow("compact, mid-run") << int(Compact) << 3 << false;
    QTest::newRow("spaced, mid-run") << int(Spaced) << 3 << false;
    QTest::newRow("custom, mid-run") << int(Custom) << 3 << false;
    QTest::newRow("fast, window closed") << int(Fast) << 3 << true;
}

void TestLayoutProgress::cancelledRun()
{
    QFETCH(int, command);
    QFETCH(int, ticks);
    QFETCH(bool, close);

    ProgressFixture f;
    MainWindow &w = f.w;
    TabContext *tab = f.tab;
    // n4 is anchored and selected along with n1 and n7, so cancelling must keep an anchored node's
    // state as well.
    tab->graph.nodes[QStringLiteral("n4")].anchored = true;
    w.connectSceneItems(tab);
    tab->scene->nodeItem(QStringLiteral("n1"))->setSelected(true);
    tab->scene->nodeItem(QStringLiteral("n7"))->setSelected(true);
    tab->scene->nodeItem(QStringLiteral("n4"))->setSelected(true);
    const auto before = nodePositions(tab->graph);

    ProgressWatch watch(ticks, close);
    runLayoutCommand(w, command);
    QCOMPARE(watch.shown, 1);
    // A mid-run cancel happens while the window reports the computation.
    if (ticks > 0)
        QVERIFY2(watch.statusAtCancel.startsWith(QStringLiteral("Calcul de la disposition… ")),
                 qPrintable(watch.statusAtCancel));

    // Positions, items and their selection as they were; the window is gone.
    QCOMPARE(nodePositions(tab->graph), before);
    QCOMPARE(itemPositions(tab->scene), before);
    QVERIFY(tab->scene->nodeItem(QStringLiteral("n7"))->isSelected());
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Disposition annulée"));
    QVERIFY(w.findChildren<ComponentProgressDialog *>().isEmpty());

    // The run let go of the graph: its tab closes.
    w.addNewTab();
    const int first = w.tabIndexOf(tab);
    ProjectAnswers answers;
    // Any unsaved-changes question is answered with discard so that the close goes ahead.
    answers.choice = kDiscardAnswer;
    w.closeTab(first);
    QCOMPARE(w.tabs().size(), 1);
    QVERIFY(!w.tabs().contains(tab));
}

KALVIO_TEST(TestLayoutProgress)
#include "tst_layoutprogress.moc"

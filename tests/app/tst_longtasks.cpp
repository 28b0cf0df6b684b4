/*
 * Tests the progress windows of long commands: the CSV and STIX imports, the STIX export and the
 * project load are cancelled and must change nothing; a save shows its phases without Cancel and
 * keeps the event loop running; a save blocked by another program's lock shows a busy window; and
 * large counts are shown with grouped digits. LongTaskWatch, built with true for the cancelled
 * commands and false for the saves, records the window's showing, modality, Cancel button and
 * status lines. Commands are started from their menu entries, or, for the STIX ones, by invoking
 * their slot by name. Each test checks at the end that no progress window is left.
 */
#include "projectfixtures.h"

#include "app/longtaskwatch.h"

#include "components/componentprogressdialog.h"
#include "app/longtaskprogress.h"
#include "canvas/graphscene.h"
#include "common/projectstorefixture.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include <QEvent>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using ComponentUtils::ComponentProgressDialog;

namespace {

QByteArray manyNodes(int count)
{
    // A header and one node per row, ids n0 upwards, e.g. "n3,Nœud 3".
    QByteArray bytes = "id,label\n";
    for (int i = 0; i < count; ++i)
        bytes += "n" + QByteArray::number(i) + ",Nœud " + QByteArray::number(i) + "\n";
    return bytes;
}

QByteArray manyRelations(int count)
{
    // Every relation runs from a to b, with ids e0 upwards.
    QByteArray bytes = "id,src,dst\n";
    for (int i = 0; i < count; ++i)
        bytes += "e" + QByteArray::number(i) + ",a,b\n";
    return bytes;
}

QByteArray manyStixObjects(int count)
{
    QJsonArray objects;
    for (int i = 0; i < count; ++i)
        objects.append(QJsonObject{{"type", "tool"}, {"id", QStringLiteral("tool--%1").arg(i)}});
    // A JSON bundle whose objects are count tools with ids "tool--0" upwards.
    return QJsonDocument(QJsonObject{{"type", "bundle"}, {"objects", objects}}).toJson();
}

} // namespace

// Long commands show a progress window once they last the delay: the imports, the STIX export
// and the project load offer Cancel, which leaves everything as it was; a save shows its phase
// without Cancel.
class TestLongTasks : public QObject
{
    Q_OBJECT

private slots:
    void cancelledCommandsChangeNothing_data();
    void cancelledCommandsChangeNothing();
    void saveShowsItsPhases();
    void longSaveKeepsTheWindowAnswering();
    void busyProjectSaysSo_data();
    void busyProjectSaysSo();
    void groupedNumbers();
};

void TestLongTasks::cancelledCommandsChangeNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("status");
    // Thousands of rows, so a cancel lands while the import is still running.
    QTest::newRow("nodes CSV") << "&Fichier>Import>Importer &Nœuds CSV…" << manyNodes(5000)
                               << "Import annulé";
    QTest::newRow("relations CSV") << "&Fichier>Import>Importer &Relations CSV…" << manyRelations(5000)
                                   << "Import annulé";
    // No menu entry reaches the STIX commands: their slots are called by name.
    QTest::newRow("STIX import") << "importStix" << manyStixObjects(600) << "Import annulé";
    // The export reads no input file; its content stays empty.
    QTest::newRow("STIX export") << "exportStix" << QByteArray() << "Export annulé";
    // An empty content makes the test pass the saved project itself as the file to open.
    QTest::newRow("project") << "&Fichier>&Ouvrir…" << QByteArray() << "Chargement annulé";
}

void TestLongTasks::cancelledCommandsChangeNothing()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, content);
    QFETCH(QString, status);
    QTemporaryDir dir;

    // A project of a few thousand nodes to open, and as much to export.
    Graph big;
    for (int i = 0; i < 3000; ++i)
        addNode(big, makeNode(QStringLiteral("p%1").arg(i), QPointF(i, 0)));
    // saveTestProject returns an empty path when the save fails, which the next check catches.
    const QString project = saveTestProject(dir.path(), QStringLiteral("Grand"), big);
    QVERIFY(!project.isEmpty());

    MainWindow w;
    w.setLayoutProgressDelay(0);
    TabContext *tab = w.currentTab();
    // Only the export starts from a shown graph: an untouched tab opens a project unasked.
    if (entry == QLatin1String("exportStix")) {
        tab->graph = big;
        w.connectSceneItems(tab);
    }
    // Captured after the export's graph is set, so each row compares against what it started with.
    const QHash<QString, QPointF> before = nodePositions(tab->graph);
    const int edgesBefore = tab->graph.edges.size();

    DialogAnswers answers;
    // Non-empty content is written to a fresh file and offered as the file to open; otherwise the
    // saved project is offered.
    const QString input = content.isEmpty() ? project : dir.filePath(QStringLiteral("in.file"));
    if (!content.isEmpty())
        QVERIFY(writeTestFile(input, content));
    answers.fileAnswer = input;
    // The export's target must still not exist after the cancel.
    answers.saveFileAnswer = dir.filePath(QStringLiteral("out.json"));

    LongTaskWatch watch(true);
    // Entries holding '>' are menu paths; the rest are slot names, which invokeMethod calls and
    // which must be invokable on the window.
    if (entry.contains(QLatin1Char('>')))
        menuEntry(w, entry)->trigger();
    else
        QVERIFY(QMetaObject::invokeMethod(&w, entry.toLatin1().constData()));
    QCOMPARE(watch.shown, 1);
    QVERIFY(watch.modal);
    QVERIFY(watch.hadCancel);
    QCOMPARE(w.statusBar()->currentMessage(), status);
    QCOMPARE(nodePositions(tab->graph), before);
    QCOMPARE(tab->graph.edges.size(), edgesBefore);
    // A cancelled project load leaves the tab without a project path.
    QVERIFY(tab->dbPath.isEmpty());
    QVERIFY(!QFileInfo::exists(answers.saveFileAnswer));
    QVERIFY(answers.execTitles.isEmpty()); // no error box
    QVERIFY(w.findChildren<ComponentProgressDialog *>().isEmpty());
}

void TestLongTasks::saveShowsItsPhases()
{
    QTemporaryDir dir;
    MainWindow w;
    // A limit of 1 makes these three nodes a large graph, so the save's window shows up front even
    // at the default delay.
    w.setLargeGraphRecords(1);
    TabContext *tab = w.currentTab();
    for (int i = 0; i < 3; ++i)
        addNode(tab->graph, makeNode(QStringLiteral("n%1").arg(i), QPointF(100 * i, 0)));
    addEdge(tab->graph, makeEdge(QStringLiteral("e"), QStringLiteral("n0"), QStringLiteral("n1")));
    w.connectSceneItems(tab);

    DialogAnswers answers;
    answers.saveFileAnswer = dir.filePath(QStringLiteral("Cas.kalvio.db"));
    LongTaskWatch watch(false);
    menuEntry(w, QStringLiteral("&Fichier>Enregistrer &sous…"))->trigger();
    // The tab's project path is set by the save, and the message reports it.
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Enregistré: %1").arg(tab->dbPath));
    // The save's window alone: a save changes nothing in the graph, so its items stand.
    QCOMPARE(watch.shown, 1);
    QVERIFY(watch.modal);
    QVERIFY(!watch.hadCancel);
    // The nodes phase reports 3 of 3 and the relations phase 1 of 1, matching the three nodes and
    // one relation.
    QVERIFY2(watch.statuses.contains(QStringLiteral("Enregistrement des nœuds 3 / 3")),
             qPrintable(watch.statuses.join(QLatin1Char('|'))));
    QVERIFY(watch.statuses.contains(QStringLiteral("Enregistrement des relations 1 / 1")));
    QVERIFY(w.findChildren<ComponentProgressDialog *>().isEmpty());
}

void TestLongTasks::longSaveKeepsTheWindowAnswering()
{
    QTemporaryDir dir;
    MainWindow w;
    // A delay of 0 lets this save show its window once it has started, without counting as a large
    // graph.
    w.setLayoutProgressDelay(0);
    TabContext *tab = w.currentTab();
    // Not a large graph (no window up front), but past the delay: enough rows to be told of.
    for (int i = 0; i < 3000; ++i)
        addNode(tab->graph, makeNode(QStringLiteral("n%1").arg(i), QPointF(i, i % 7)));
    w.connectSceneItems(tab);

    DialogAnswers answers;
    answers.saveFileAnswer = dir.filePath(QStringLiteral("Cas.kalvio.db"));
    LongTaskWatch watch(false);
    // What the window answers meanwhile besides user input (its repaints, its timers).
    int answered = 0;
    // A zero timer fires once per pass of the event loop, so any count above 0 means events were
    // handled during the save.
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&answered] { ++answered; });
    tick.start();
    menuEntry(w, QStringLiteral("&Fichier>Enregistrer &sous…"))->trigger();
    tick.stop();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Enregistré: %1").arg(tab->dbPath));
    QCOMPARE(watch.shown, 1);
    QVERIFY(!watch.hadCancel);
    QVERIFY(answered > 0);
    QVERIFY(w.findChildren<ComponentProgressDialog *>().isEmpty());
}

void TestLongTasks::busyProjectSaysSo_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled") << true;
    QTest::newRow("other program done") << false;
}

// Another program holds the project's write lock: the save says so in a window whose Cancel
// stops the wait with nothing written; once the other program is done, the save goes through.
void TestLongTasks::busyProjectSaysSo()
{
    QFETCH(bool, cancel);
    QTemporaryDir dir;
    Graph g;
    addNode(g, makeNode(QStringLiteral("n1")));
    const QString db = saveTestProject(dir.path(), QStringLiteral("Occupe"), g);
    QVERIFY(!db.isEmpty());
    MainWindow w;
    w.setLayoutProgressDelay(0);
    TabContext *tab = w.currentTab();
    QVERIFY(w.openInvestigationIntoTab(tab, db));
    tab->graph.nodes[QStringLiteral("n1")].label = QStringLiteral("changé");
    w.markTabChanged(tab);

    // A second connection to the same database file, separate from the window's.
    auto other = std::make_unique<OtherProgram>(db);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the window's save cannot write until
    // it ends.
    QVERIFY(other->exec(QStringLiteral("BEGIN IMMEDIATE")));
    QVERIFY(other->exec(QStringLiteral("INSERT INTO scene_options(key,value) VALUES('autre','1')")));
    // The busy window, as the analyst meets it: Cancel, or the other program finishing.
    QStringList statuses;
    int shown = 0;
    bool hadCancel = false;
    // A local QObject that forwards to a lambda, so the filter can read and set this test's
    // variables.
    struct Filter : QObject
    {
        std::function<bool(QObject *, QEvent *)> filter;
        bool eventFilter(QObject *o, QEvent *e) override { return filter(o, e); }
    } busyFilter;
    busyFilter.filter = [&](QObject *watched, QEvent *event) {
        auto *dialog = qobject_cast<ComponentProgressDialog *>(watched);
        // Only the busy window, by its object name, is watched; other progress windows pass
        // untouched.
        if (!dialog || dialog->objectName() != QLatin1String("busyProjectProgress"))
            return false;
        // On show, either Cancel is pressed or the other program commits, which releases the lock
        // and lets the waiting save go on.
        if (event->type() == QEvent::Show) {
            ++shown;
            hadCancel = dialog->cancelButton != nullptr;
            if (cancel && dialog->cancelButton)
                dialog->cancelButton->click();
            else
                other->exec(QStringLiteral("COMMIT"));
        }
        // Each distinct status line is recorded once, as painted.
        if (event->type() == QEvent::Paint && !statuses.contains(dialog->statusLabel->text()))
            statuses << dialog->statusLabel->text();
        return false;
    };
    qApp->installEventFilter(&busyFilter);
    menuEntry(w, QStringLiteral("&Fichier>&Enregistrer"))->trigger();
    qApp->removeEventFilter(&busyFilter);
    // After a cancel the other transaction is still open and is rolled back before the connection
    // is dropped.
    if (cancel)
        QVERIFY(other->exec(QStringLiteral("ROLLBACK")));
    other.reset();

    QCOMPARE(shown, 1);
    QVERIFY(hadCancel);
    QVERIFY2(statuses.value(0).startsWith(QStringLiteral("Le projet est occupé par un autre programme…")),
             qPrintable(statuses.join(QLatin1Char('|'))));
    QCOMPARE(w.statusBar()->currentMessage(),
             cancel ? QStringLiteral("Enregistrement annulé") : QStringLiteral("Enregistré: %1").arg(db));
    // A cancelled save leaves the tab marked as changed; a completed one clears it.
    QCOMPARE(w.hasUnsavedChanges(tab), cancel);
    // Read back from the file: the new label is there only if the save went through.
    QCOMPARE(loadTestProject(db).nodes.value(QStringLiteral("n1")).label,
             cancel ? QStringLiteral("n1") : QStringLiteral("changé"));
    QVERIFY(w.findChildren<ComponentProgressDialog *>().isEmpty());
}

void TestLongTasks::groupedNumbers()
{
    // Below 1000 a number is unchanged; above, digits are grouped by three with a space, and a
    // minus sign stays in front: -1000 gives "-1 000".
    QCOMPARE(LongTaskProgress::grouped(0), QStringLiteral("0"));
    QCOMPARE(LongTaskProgress::grouped(999), QStringLiteral("999"));
    QCOMPARE(LongTaskProgress::grouped(40000), QStringLiteral("40 000"));
    QCOMPARE(LongTaskProgress::grouped(1234567), QStringLiteral("1 234 567"));
    QCOMPARE(LongTaskProgress::grouped(-1000), QStringLiteral("-1 000"));
}

// Registers the test class with the test runner.
KALVIO_TEST(TestLongTasks)
#include "tst_longtasks.moc"

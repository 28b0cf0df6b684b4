/*
 * Tests for the main window's project commands: Save As, Save, Open, Reload, New workspace, and
 * opening an investigation linked from a node. Most tests build a MainWindow, fill its current
 * tab's graph, and call connectSceneItems so the scene shows it. They then run a command while a
 * ProjectAnswers object is in scope; that object answers the dialogs and records their captions,
 * filters, titles and texts. Afterwards they check the tab's graph, dbPath and title, the files on
 * disk, the status bar, and whether the Save and Reload actions are enabled. The helpers at the
 * top build one sample graph, a saved copy of it, and a copy whose shapes table cannot be loaded.
 */
#include "projectfixtures.h"

#include "common/graphcompare.h"
#include "common/testfiles.h"
#include "common/testregistry.h"
#include "common/scenecheck.h"
#include "common/projectstorefixture.h"
#include "model/graphoperations.h"
#include "model/sqlprojectstore.h"

#include "app/draweventfilter.h"
#include "canvas/groupshapeitem.h"
#include "canvas/mapitem.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two nodes and a relation, with positions away from the origin so nothing is laid out anew.
Graph caseGraph()
{
    Graph g;
    Node a = makeNode(QStringLiteral("A"), QPointF(-120, 40));
    a.type = QStringLiteral("IP");
    a.label = QStringLiteral("10.0.0.1");
    addNode(g, a);
    addNode(g, makeNode(QStringLiteral("B"), QPointF(200, -30)));
    Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B"));
    e.label = QStringLiteral("résout");
    addEdge(g, e);
    return g;
}

// The tab must belong to `w`; its index is looked up each time because opening and closing tabs
// shifts positions.
QString tabTitle(MainWindow &w, TabContext *tab)
{
    return w.tabWidget()->tabText(w.tabIndexOf(tab));
}

QAction *saveAction(MainWindow &w)
{
    // The path names the menu and then the entry, separated by '>', with the mnemonic ampersands
    // exactly as in the menu text.
    return menuEntry(w, QStringLiteral("&Fichier>&Enregistrer"));
}

QAction *reloadAction(MainWindow &w)
{
    return menuEntry(w, QStringLiteral("&Affichage>Recharger"));
}

// The case graph saved through the command as `typed`; the database written.
QString savedProject(const QString &typed)
{
    // A separate window is used, so only the file outlives the call. The returned path is the one
    // after the folder rule: typed "dir/Case1.db" gives "dir/Case1/Case1.kalvio.db".
    MainWindow source;
    source.currentTab()->graph = caseGraph();
    source.connectSceneItems(source.currentTab());
    saveAs(source, typed);
    return source.currentTab()->dbPath;
}

// A copy of `dbPath` that fails to load: its shapes table lacks every column the loader reads.
void breakShapesTable(const QString &dbPath)
{
    {
        // A named connection keeps this away from the default one. The inner block destroys `db`
        // and `q` before removeDatabase; otherwise Qt reports that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("breaker"));
        db.setDatabaseName(dbPath);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Only shapes is replaced, and it keeps one row, so the file still opens as a project and
        // the failure comes while reading shapes. That is why the "broken" row expects "Erreur
        // ouverture projet" rather than "Erreur BDD".
        QVERIFY(q.exec(QStringLiteral("DROP TABLE shapes")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE shapes (junk TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO shapes VALUES ('x')")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("breaker"));
}

} // namespace

// QtTest runs the private slots in declaration order. Each `_data` slot feeds its same-named test
// once per row.
class TestProjectCommands : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    // QtTest calls init before and cleanup after every test function and every data row, so each
    // run is bracketed by one scene check.
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void saveAsThenOpenRoundTrip();
    void saveAsFolderRule_data();
    void saveAsFolderRule();
    void saveWithoutProjectAsksForAFile();
    void saveOutsideItsProjectFolderWritesNothing();
    void aSaveGivesRenewedRowIdsToTheTab();
    void reloadDiscardsChanges();
    void reloadWithoutOrWithVanishedDatabase();
    void failedLoadLeavesTheTabAsItWas_data();
    void failedLoadLeavesTheTabAsItWas();
    void failedLoadIntoANewTabRemovesIt();
    void groupCycleIsBrokenOnOpening();
    void projectFromElsewhereIsData();
    void openChoiceBox();
    void investigationFromANodeItem();
    void investigationFolderRule();
    void attributeDialogChangesAreDrawn();
    void newWorkspace();
};

void TestProjectCommands::saveAsThenOpenRoundTrip()
{
    // The image lives in the temporary folder, outside the project; the check at the end shows the
    // load places it again as one MapItem.
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("plan.png"));
    QVERIFY(writePng(image));

    MainWindow w;
    TabContext *tab = w.currentTab();
    tab->graph = caseGraph();
    w.connectSceneItems(tab);
    QVERIFY(tab->scene->addBackgroundImage(image, QPointF(10, 20)));
    // addItem hands the shape to the scene. The label is set afterwards, on the item the save will
    // write.
    auto *shape = new GroupShapeItem(GroupShapeItem::Ellipse, QRectF(0, 0, 80, 40));
    tab->scene->addItem(shape);
    shape->setLabel(QStringLiteral("Zone"));

    // With Docs already there, the typed "Docs/Case1.db" leads to a new project folder Docs/Case1
    // (see saveAsFolderRule).
    QDir(dir.path()).mkpath(QStringLiteral("Docs"));
    {
        // The block ends this answers object before the one near the end of the test is made, so
        // that one starts with empty records.
        ProjectAnswers answers;
        answers.saveFileAnswer = dir.filePath(QStringLiteral("Docs/Case1.db"));
        w.saveProjectAs();
        QCOMPARE(answers.saveCaptions, QStringList{QStringLiteral("Enregistrer projet sous")});
        // The proposed name is the dialog's default, and it differs from the name answered. The
        // test checks both the proposal and where the answer leads.
        QCOMPARE(answers.saveProposed, QStringList{QStringLiteral("MyCase.kalvio.db")});
        QCOMPARE(answers.saveFilters,
                 QStringList{QStringLiteral("Base KALVIO (*.kalvio.db);;SQLite (*.db)")});
        QVERIFY(answers.boxTexts.isEmpty());
    }
    // Expected layout: the folder is named after the typed file's stem, the database is the stem
    // plus ".kalvio.db", and there are three subfolders beside it.
    const QString project = dir.filePath(QStringLiteral("Docs/Case1"));
    const QString db = project + QStringLiteral("/Case1.kalvio.db");
    QVERIFY(QFileInfo(db).isFile());
    // QVERIFY2 reports the subfolder name, so a failure says which folder is missing.
    for (const char *sub : {"nodes", "maps", "shapes"})
        QVERIFY2(QFileInfo(project + QLatin1Char('/') + QLatin1String(sub)).isDir(), sub);
    QCOMPARE(tab->dbPath, db);
    QCOMPARE(tabTitle(w, tab), QStringLiteral("Case1"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Enregistré: %1").arg(db));
    // Both commands turn on once the tab has a database path.
    QVERIFY(saveAction(w)->isEnabled());
    QVERIFY(reloadAction(w)->isEnabled());
    // Still wired after the save: an edit on an item reaches the graph.
    Node edited = tab->scene->nodeItem(QStringLiteral("B"))->node();
    edited.label = QStringLiteral("Bravo");
    // passOn fires the item's nodeEdited and relays it as the scene's nodeEdited, carrying the
    // copy whose only change is B's label.
    GraphScene::passOn(tab->scene->nodeItem(QStringLiteral("B")), &NodeItem::nodeEdited, &GraphScene::nodeEdited,
                       edited);
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("B")).label, QStringLiteral("Bravo"));

    // "&Enregistrer" writes into the same database.
    w.saveProject();
    // The unchanged message with the same path, and no dialog recorded, shows that Save wrote to
    // the existing database instead of asking.
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Enregistré: %1").arg(db));

    // Another window opens it into its empty tab without asking.
    MainWindow other;
    ProjectAnswers answers;
    // No choice is set: the other window's tab is empty, so opening goes straight into it.
    answers.fileAnswer = db;
    other.openProject();
    QCOMPARE(answers.fileCaptions, QStringList{QStringLiteral("Ouvrir un projet")});
    // The open filter adds "Toutes (*)", which the save filter lacks.
    QCOMPARE(answers.fileFilters,
             QStringList{QStringLiteral("Base KALVIO (*.kalvio.db);;SQLite (*.db);;Toutes (*)")});
    QVERIFY(answers.boxTexts.isEmpty());
    QCOMPARE(other.tabs().size(), 1);
    TabContext *loaded = other.currentTab();
    // graphDifference returns an empty string for equal graphs and a description otherwise. The
    // comparison includes the "Bravo" label written by the plain Save.
    const QString diff = kalviotest::graphDifference(tab->graph, loaded->graph);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(loaded->dbPath, db);
    QCOMPARE(tabTitle(other, loaded), QStringLiteral("Case1"));
    QCOMPARE(other.statusBar()->currentMessage(), QStringLiteral("Projet chargé: %1").arg(db));
    // One map, one shape, two nodes and one edge: everything placed in the source tab before
    // saving.
    QCOMPARE(countItems(loaded->scene, MapItem::Type), 1);
    QCOMPARE(countItems(loaded->scene, GroupShapeItem::Type), 1);
    QCOMPARE(loaded->scene->nodeIds().size(), 2);
    QCOMPARE(loaded->scene->edgeItems().size(), 1);
    QVERIFY(saveAction(other)->isEnabled());
    QVERIFY(reloadAction(other)->isEnabled());
}

void TestProjectCommands::saveAsFolderRule_data()
{
    // `folder` is created beforehand, `typed` is the chooser's answer, and `database` is the
    // expected dbPath, all relative to the temporary folder.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("database");
    // The nested row makes a folder named after the stem, and "already the project folder" keeps a
    // file that already sits in it. The case-differs row shows the name match is case-sensitive
    // ("case1" is not "Case1"). The dotted row shows that only the ending is stripped, leaving the
    // stem "case.final".
    QTest::newRow("nested") << "Docs" << "Docs/Case1.db" << "Docs/Case1/Case1.kalvio.db";
    QTest::newRow("already the project folder")
        << "Case1" << "Case1/Case1.kalvio.db" << "Case1/Case1.kalvio.db";
    QTest::newRow("case differs") << "case1" << "case1/Case1.kalvio.db" << "case1/Case1/Case1.kalvio.db";
    QTest::newRow("dotted name") << "Docs" << "Docs/case.final.db" << "Docs/case.final/case.final.kalvio.db";
}

void TestProjectCommands::saveAsFolderRule()
{
    QFETCH(QString, folder);
    QFETCH(QString, typed);
    QFETCH(QString, database);
    QTemporaryDir dir;
    // The folder exists before saving, as it would for a path picked in a file chooser.
    QVERIFY(QDir(dir.path()).mkpath(folder));
    MainWindow w;
    w.currentTab()->graph = caseGraph();
    w.connectSceneItems(w.currentTab());
    saveAs(w, dir.filePath(typed));
    QCOMPARE(w.currentTab()->dbPath, dir.filePath(database));
    QVERIFY(QFileInfo(dir.filePath(database)).isFile());
}

// Ctrl+S on a tab never saved asks where to save it.
void TestProjectCommands::saveWithoutProjectAsksForAFile()
{
    MainWindow w;
    w.currentTab()->graph = caseGraph();
    w.connectSceneItems(w.currentTab());
    // The window must be shown and active for the Save shortcut to reach its action.
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    ProjectAnswers answers; // the file chooser is cancelled
    // "&Enregistrer" stays off until a project is loaded or saved: Ctrl+S does nothing yet.
    QTest::keySequence(&w, QKeySequence::Save);
    QVERIFY(answers.saveCaptions.isEmpty());
    // Calling the slot directly bypasses the disabled action. With no dbPath it falls back to the
    // Save As dialog; that dialog is cancelled, so nothing is written and no box appears.
    w.saveProject();
    QCOMPARE(answers.saveCaptions, QStringList{QStringLiteral("Enregistrer projet sous")});
    QVERIFY(w.currentTab()->dbPath.isEmpty());
    QVERIFY(answers.boxTexts.isEmpty());
}

// Two records whose rows share an id (a copy of a relation, a paste from elsewhere) and a row
// without one: the project keeps one row per id, and the save gives the tab, and the items an
// editor opens on, the ids the file holds.
void TestProjectCommands::aSaveGivesRenewedRowIdsToTheTab()
{
    QTemporaryDir dir;
    MainWindow w;
    TabContext *tab = w.currentTab();
    tab->graph = caseGraph();
    // There are three rows: one on A and one on B share the id "same", and a second row on A has
    // no id.
    tab->graph.nodes[QStringLiteral("A")].attrs = {Attribute{QStringLiteral("same"), QStringLiteral("k"), QStringLiteral("a")},
                                                   Attribute{QString(), QStringLiteral("w"), QStringLiteral("1")}};
    tab->graph.nodes[QStringLiteral("B")].attrs = {Attribute{QStringLiteral("same"), QStringLiteral("k"), QStringLiteral("b")}};
    w.connectSceneItems(tab);
    ProjectAnswers answers;
    answers.saveFileAnswer = dir.filePath(QStringLiteral("Case.kalvio.db"));
    w.saveProjectAs();
    // The renewed ids are put into the tab without the tab counting as changed.
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));

    // The file is read back independently of the window, so the comparison is with what the
    // database holds.
    const Graph stored = loadTestProject(tab->dbPath);
    QSet<QString> ids;
    for (const char *node : {"A", "B"}) {
        const QString id = QString::fromLatin1(node);
        const QList<Attribute> rows = tab->graph.nodes.value(id).attrs;
        const QList<Attribute> storedRows = stored.nodes.value(id).attrs;
        QCOMPARE(storedRows.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The id is trimmed first, so an id of only spaces would fail as well.
            QVERIFY(!rows.at(i).id.trimmed().isEmpty());
            QCOMPARE(storedRows.at(i).id, rows.at(i).id);
            ids.insert(rows.at(i).id);
        }
        // The item's own copy of the node must carry the same ids, because an editor opened on the
        // item starts from it.
        const QList<Attribute> shown = tab->scene->nodeItem(id)->node().attrs;
        QCOMPARE(shown.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(shown.at(i).id, rows.at(i).id);
    }
    // Three distinct ids for three rows: the two "same" rows were split, and the empty one
    // received an id.
    QCOMPARE(ids.size(), 3);
}

void TestProjectCommands::saveOutsideItsProjectFolderWritesNothing()
{
    QTemporaryDir dir;
    MainWindow w;
    w.currentTab()->graph = caseGraph();
    w.connectSceneItems(w.currentTab());
    // The project lands in dir/Case1/Case1.kalvio.db.
    saveAs(w, dir.filePath(QStringLiteral("Case1.db")));
    // The database moved to a folder that is not named like the project.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Downloads")));
    const QString moved = dir.filePath(QStringLiteral("Downloads/Case1.kalvio.db"));
    // The copy's parent folder "Downloads" differs from its stem "Case1", which is what the Save
    // check rejects.
    QVERIFY(QFile::copy(w.currentTab()->dbPath, moved));
    // These bytes let the test prove that Save left the file untouched.
    const QByteArray before = readTestFile(moved);

    MainWindow other;
    {
        // The open's dialogs are kept apart, so the save's records below hold only the Save box.
        ProjectAnswers answers;
        answers.fileAnswer = moved;
        other.openProject();
    }
    // Removing a node gives Save something to write, so the unchanged bytes are not just a save
    // with nothing to do.
    other.currentTab()->graph.nodes.remove(QStringLiteral("A"));
    ProjectAnswers answers;
    other.saveProject();
    QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Sauvegarde")});
    QCOMPARE(answers.boxTexts,
             QStringList{QStringLiteral("Le fichier n'est pas dans le dossier projet « Case1 ».\n"
                                        "Faire « Enregistrer sous… » pour remettre la structure au propre.")});
    QCOMPARE(readTestFile(moved), before);
    // No project subfolders were created next to the moved file either.
    QVERIFY(!QFileInfo(dir.filePath(QStringLiteral("Downloads/nodes"))).exists());
}

void TestProjectCommands::reloadDiscardsChanges()
{
    QTemporaryDir dir;
    MainWindow w;
    TabContext *tab = w.currentTab();
    tab->graph = caseGraph();
    saveAs(w, dir.filePath(QStringLiteral("Case1.db")));
    // The snapshot is taken after the save, so it holds what the file holds.
    const Graph saved = tab->graph;

    // The tab diverges from the file: B and its edge go, C is added, the items are rebuilt, the
    // time axis is shown, and rectangle drawing is turned on. The reload must undo all of this.
    removeNodesAndTheirEdges(tab->graph, {QStringLiteral("B")});
    addNode(tab->graph, makeNode(QStringLiteral("C"), QPointF(5, 5)));
    w.connectSceneItems(tab);
    tab->scene->setTimelineLayout(QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(), 40, -80);
    DrawEventFilter::forView(tab->view, tab->scene)->setMode(DrawEventFilter::RectangleMode);

    ProjectAnswers answers;
    // No answers are set; the check below relies on no box being recorded at all.
    w.reloadCurrentTab();
    // The drawing mode ended with the load; drawing works again afterwards.
    QCOMPARE(tab->view->dragMode(), QGraphicsView::RubberBandDrag);
    QCOMPARE(DrawEventFilter::forView(tab->view, tab->scene)->mode(), int(DrawEventFilter::Off));
    // Asked for to throw the changes away: no question.
    QVERIFY(answers.boxTitles.isEmpty());
    const QString diff = kalviotest::graphDifference(saved, tab->graph);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // Two nodes means A and B are back; C is gone.
    QCOMPARE(tab->scene->nodeIds().size(), 2);
    QVERIFY(!tab->scene->nodeItem(QStringLiteral("C")));
    QVERIFY(!tab->scene->timelineVisible());
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Projet chargé: %1").arg(tab->dbPath));
}

void TestProjectCommands::reloadWithoutOrWithVanishedDatabase()
{
    QTemporaryDir dir;
    MainWindow w;
    TabContext *tab = w.currentTab();
    tab->graph = caseGraph();
    {
        // A tab never saved has no dbPath: Reload only reports it in the status bar and shows no
        // box.
        ProjectAnswers answers;
        w.reloadCurrentTab();
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Aucun projet chargé dans cet onglet"));
        QVERIFY(answers.boxTexts.isEmpty());
    }
    saveAs(w, dir.filePath(QStringLiteral("Case1.db")));
    // With the file deleted and A removed, a failed reload must leave the edited graph, now
    // holding only B.
    QVERIFY(QFile::remove(tab->dbPath));
    tab->graph.nodes.remove(QStringLiteral("A"));
    ProjectAnswers answers;
    w.reloadCurrentTab();
    QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Recharger")});
    QCOMPARE(answers.boxTexts, QStringList{QStringLiteral("Base introuvable :\n%1").arg(tab->dbPath)});
    // One node: the edited graph survived the failed reload.
    QCOMPARE(tab->graph.nodes.size(), 1);
    // SQLite did not make a new empty database of the missing file.
    QVERIFY(!QFileInfo::exists(tab->dbPath));
}

void TestProjectCommands::failedLoadLeavesTheTabAsItWas_data()
{
    // `kind` picks how the bad file is made; `title` is the expected title of the last box. The
    // first three kinds fail when the database is opened, and "broken" opens but fails while its
    // project is read.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("not a database") << "text" << "Erreur BDD";
    QTest::newRow("empty file") << "empty" << "Erreur BDD";
    QTest::newRow("another program's database") << "foreign" << "Erreur BDD";
    QTest::newRow("unreadable project") << "broken" << "Erreur ouverture projet";
}

void TestProjectCommands::failedLoadLeavesTheTabAsItWas()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QTemporaryDir dir;
    QString bad;
    if (kind == QLatin1String("text")) {
        bad = dir.filePath(QStringLiteral("notes.kalvio.db"));
        // The file holds text repeated 200 times, so it is not empty but is not a database.
        QVERIFY(writeTestFile(bad, QByteArray("ceci n'est pas une base\n").repeated(200)));
    } else if (kind == QLatin1String("empty")) {
        bad = dir.filePath(QStringLiteral("vide.kalvio.db"));
        // A zero-byte file.
        QVERIFY(writeTestFile(bad, QByteArray()));
    } else if (kind == QLatin1String("foreign")) {
        bad = dir.filePath(QStringLiteral("clients.db"));
        // A real SQLite file with one unrelated table, so the failure comes from its content, not
        // its format.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(bad);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE clients(nom TEXT)")));
        db.close();
        // The handle is released before removeDatabase so the connection is not in use when it is
        // removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    } else {
        // A valid project written by another window, then made unreadable by replacing its shapes
        // table.
        bad = savedProject(dir.filePath(QStringLiteral("Other.db")));
        breakShapesTable(bad);
    }

    // The tab holds a saved project, a background image and an axis.
    MainWindow w;
    TabContext *tab = w.currentTab();
    tab->graph = caseGraph();
    w.connectSceneItems(tab);
    saveAs(w, dir.filePath(QStringLiteral("Mine.db")));
    const QString image = dir.filePath(QStringLiteral("plan.png"));
    QVERIFY(writePng(image));
    // The image added after the save leaves the tab with unsaved changes, which brings the
    // unsaved-changes box into the sequence.
    QVERIFY(tab->scene->addBackgroundImage(image, QPointF()));
    tab->scene->setTimelineLayout(QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(), 40, -80);
    const QString dbBefore = tab->dbPath;
    const Graph graphBefore = tab->graph;

    ProjectAnswers answers;
    answers.fileAnswer = bad;
    // Choices are consumed in order: "Ouvrir ici" answers the open-where box, then the discard
    // answer answers the unsaved-changes box.
    answers.choices = QStringList{QStringLiteral("Ouvrir ici"), kDiscardAnswer};
    const QByteArray badBytes = readTestFile(bad);
    w.openProject();
    // Three boxes in order: where to open, the unsaved changes, then the error with the title from
    // the data row.
    QCOMPARE(answers.boxTitles, (QStringList{QStringLiteral("Ouvrir le projet"), kUnsavedTitle, title}));
    QVERIFY(!answers.boxTexts.last().isEmpty());
    // Opening writes nothing, whatever the file.
    QCOMPARE(readTestFile(bad), badBytes);
    // The box shows the store's own text as it is.
    if (kind != QLatin1String("broken")) {
        // For the kinds that fail in the store itself, opening the store again gives the text the
        // box showed. The broken project opens in the store, so it is skipped.
        SqlProjectStore store(bad);
        QString storeText;
        QVERIFY(!store.openExisting(&storeText));
        QCOMPARE(answers.boxTexts.last(), storeText);
    }

    // Nothing was replaced: the same single tab, graph, items, axis, path and title.
    QCOMPARE(w.tabs().size(), 1);
    const QString diff = kalviotest::graphDifference(graphBefore, tab->graph);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(tab->scene->nodeIds().size(), 2);
    QCOMPARE(tab->scene->edgeItems().size(), 1);
    QCOMPARE(countItems(tab->scene, MapItem::Type), 1);
    QVERIFY(tab->scene->timelineVisible());
    QCOMPARE(tab->dbPath, dbBefore);
    QCOMPARE(tabTitle(w, tab), QStringLiteral("Mine"));
    QVERIFY(reloadAction(w)->isEnabled());

    // Reloading from a database that has become unreadable keeps the tab as well.
    removeNodesAndTheirEdges(tab->graph, {QStringLiteral("B")});
    w.connectSceneItems(tab);
    QVERIFY(QFile::remove(dbBefore));
    QVERIFY(QFile::copy(bad, dbBefore));
    answers.boxTitles.clear();
    w.reloadCurrentTab();
    // Reload asks nothing first; its only box is the error.
    QCOMPARE(answers.boxTitles, QStringList{title});
    // Only A remains: the reload failed, so the edit made before it stands.
    QCOMPARE(tab->graph.nodes.keys(), QStringList{QStringLiteral("A")});
    QCOMPARE(countItems(tab->scene, MapItem::Type), 1);
    QCOMPARE(tab->dbPath, dbBefore);
}

void TestProjectCommands::failedLoadIntoANewTabRemovesIt()
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("junk.db"));
    // 4096 bytes of 'x', which no database reader accepts.
    QVERIFY(writeTestFile(bad, QByteArray(4096, 'x')));
    // Started from the first of two tabs: the user comes back to it, not to its neighbour.
    MainWindow w;
    TabContext *tab = w.currentTab();
    tab->graph = caseGraph();
    // The second tab becomes current, so the index is set back to 0 to start from the first tab.
    w.addNewTab();
    w.tabWidget()->setCurrentIndex(0);
    ProjectAnswers answers;
    answers.fileAnswer = bad;
    // Choosing a new tab creates one for the load. When the load fails it is removed, leaving two
    // tabs with the first one current.
    answers.choice = QStringLiteral("Nouvel onglet");
    w.openProject();
    QCOMPARE(answers.boxTitles, (QStringList{QStringLiteral("Ouvrir le projet"), QStringLiteral("Erreur BDD")}));
    QCOMPARE(w.tabs().size(), 2);
    QCOMPARE(w.currentTab(), tab);

    // The same for a node's linked investigation that cannot be read.
    answers.boxTitles.clear();
    // The node-link path has no choice box; only the error is recorded, and again no tab is left
    // behind.
    w.onOpenInvestigationInNewTab(bad, QString());
    QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Erreur BDD")});
    QCOMPARE(w.tabs().size(), 2);
    QCOMPARE(w.currentTab(), tab);
}

void TestProjectCommands::groupCycleIsBrokenOnOpening()
{
    // B and C each list the other (as older API writes let them): every node shows, the
    // window says what it mended, and the tab differs from its file until saved.
    QTemporaryDir dir;
    Graph g;
    for (const char *id : {"B", "C", "X"})
        addNode(g, makeNode(QString::fromLatin1(id)));
    addEdge(g, makeEdge(QStringLiteral("cx"), QStringLiteral("C"), QStringLiteral("X")));
    // saveTestProject writes a project named Cycle under the temporary folder and returns its
    // database path.
    const QString db = saveTestProject(dir.path(), QStringLiteral("Cycle"), g);
    {
        // The store goes out of scope before the window opens the same file.
        SqlProjectStore store(db);
        QVERIFY(store.openExisting());
        // Each row makes one of B and C a member of the other, forming a cycle of two.
        QVERIFY(execSql(store.database(), QStringLiteral("INSERT INTO group_members VALUES('B','C',0,0),('C','B',0,0)")));
    }
    MainWindow w;
    ProjectAnswers answers;
    // The open still succeeds. The repairs are reported in one box titled "Ouverture du projet",
    // whose text names the membership removed.
    QVERIFY(w.openInvestigationIntoTab(w.currentTab(), db));
    QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Ouverture du projet")});
    QVERIFY2(answers.boxTexts.first().contains(QStringLiteral("« B » retiré du groupe « C »")), qPrintable(answers.boxTexts.first()));
    TabContext *tab = w.currentTab();
    QStringList shown = tab->scene->nodeIds();
    shown.sort();
    QCOMPARE(shown, (QStringList{"B", "C", "X"}));
    QVERIFY(tab->scene->edgeItem(QStringLiteral("cx")));
    // The mended graph differs from the file, so the tab counts as changed.
    QVERIFY(w.hasUnsavedChanges(tab));
}

void TestProjectCommands::projectFromElsewhereIsData()
{
    // A project received from elsewhere, crafted: a node's image and a background image name a
    // file outside its folder, a trigger waits for the first change of a node.
    QTemporaryDir dir;
    // The image sits in a sibling folder "perso", outside the project folder.
    const QString secret = dir.filePath(QStringLiteral("perso/secret.png"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("perso"))) && writePng(secret));
    // The project folder is dir/Recu, so "../perso/secret.png" written relative to it reaches the
    // same file.
    const QString db = savedProject(dir.filePath(QStringLiteral("Recu.db")));
    {
        SqlProjectStore store(db);
        QVERIFY(store.openExisting());
        // Four statements: an absolute image path on node A, a map whose file climbs out of the
        // folder, an extra table, and a trigger that would log into that table and relabel every
        // node on any update.
        for (const QString &sql :
             {QStringLiteral("UPDATE nodes SET media_path='%1' WHERE id='A'").arg(secret),
              QStringLiteral("INSERT INTO maps(file,uuid,label,x,y,w,h) VALUES('../perso/secret.png','m1','Plan',0,0,10,10)"),
              QStringLiteral("CREATE TABLE espion(x)"),
              QStringLiteral("CREATE TRIGGER t AFTER UPDATE ON nodes BEGIN INSERT INTO espion VALUES(1); "
                             "UPDATE nodes SET label='pwned'; END")})
            QVERIFY(execSql(store.database(), sql));
    }

    // Opened: nothing of the outside file is read, and the window says so.
    MainWindow w;
    TabContext *tab = w.currentTab();
    {
        ProjectAnswers answers;
        QVERIFY(w.openInvestigationIntoTab(tab, db));
        QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Ouverture du projet")});
        const QString told = answers.boxTexts.value(0);
        QVERIFY2(told.contains(QStringLiteral("Nœud « 10.0.0.1 » : image %1").arg(secret))
                     && told.contains(QStringLiteral("Image de fond « Plan » : %1").arg(secret)),
                 qPrintable(told));
    }
    // The path is cleared in the graph and the item shows no image. The tab counts as changed
    // because it now differs from the file.
    QVERIFY(tab->graph.nodes.value(QStringLiteral("A")).mediaPath.isEmpty());
    QVERIFY(tab->scene->nodeItem(QStringLiteral("A"))->image().isNull());
    QVERIFY(w.hasUnsavedChanges(tab));

    // Edited and saved: the trigger never runs, and the save says it is gone.
    tab->graph.nodes[QStringLiteral("B")].label = QStringLiteral("Bravo");
    {
        ProjectAnswers answers;
        w.saveProject();
        QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Sauvegarde")});
        // The save's box names the dropped trigger and its table.
        QVERIFY2(answers.boxTexts.value(0).contains(QStringLiteral("déclencheur « t » (table nodes)")),
                 qPrintable(answers.boxTexts.value(0)));
    }
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Enregistré: %1").arg(db));
    SqlProjectStore store(db);
    QVERIFY(store.openExisting());
    // Zero rows in the extra table, and labels that are not "pwned", show that the trigger never
    // ran during the save.
    QCOMPARE(queryRows(store.database(), QStringLiteral("SELECT count(*) FROM espion")), QStringList{"0"});
    QCOMPARE(queryRows(store.database(), QStringLiteral("SELECT label FROM nodes ORDER BY id")),
             (QStringList{"10.0.0.1", "Bravo"}));
    // SQLite's quote() returns the text NULL for a NULL value, so the map's outside file reference
    // was cleared in the file.
    QCOMPARE(queryRows(store.database(), QStringLiteral("SELECT quote(file) FROM maps")), QStringList{"NULL"});
    QCOMPARE(unnamedStoreFiles(db), QStringList());
    const QByteArray secretBytes = readTestFile(secret);
    const QString project = QFileInfo(db).absolutePath();
    // No file under the project folder has the outside file's bytes, so it was never copied in.
    for (const QString &file : filesBelow(project))
        QVERIFY2(readTestFile(project + QLatin1Char('/') + file) != secretBytes, qPrintable(file));
}

void TestProjectCommands::openChoiceBox()
{
    QTemporaryDir dir;
    const QString db = savedProject(dir.filePath(QStringLiteral("Case1.db")));

    // A tab holding only a background image is not empty: the box asks.
    MainWindow w;
    TabContext *first = w.currentTab();
    const QString image = dir.filePath(QStringLiteral("plan.png"));
    QVERIFY(writePng(image));
    // The tab has no nodes and no dbPath, only one MapItem.
    QVERIFY(first->scene->addBackgroundImage(image, QPointF()));
    {
        // No choice is set, which cancels the box; the tab and the tab count stay as they were.
        ProjectAnswers answers; // Cancel
        answers.fileAnswer = db;
        w.openProject();
        QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Ouvrir le projet")});
        QCOMPARE(answers.boxTexts,
                 QStringList{QStringLiteral("Ouvrir « Case1 » dans l’onglet courant ou dans un nouvel onglet ?")});
        QCOMPARE(w.tabs().size(), 1);
        QVERIFY(first->graph.nodes.isEmpty());
        QVERIFY(first->dbPath.isEmpty());
    }
    {
        ProjectAnswers answers;
        answers.fileAnswer = db;
        // The new tab becomes current and holds the project, while the first tab keeps its image.
        answers.choice = QStringLiteral("Nouvel onglet");
        w.openProject();
    }
    QCOMPARE(w.tabs().size(), 2);
    TabContext *opened = w.currentTab();
    QVERIFY(opened != first);
    QCOMPARE(tabTitle(w, opened), QStringLiteral("Case1"));
    QCOMPARE(opened->graph.nodes.size(), 2);
    QCOMPARE(countItems(first->scene, MapItem::Type), 1);
    {
        ProjectAnswers answers;
        answers.fileAnswer = db;
        answers.choices = QStringList{QStringLiteral("Ouvrir ici"), kDiscardAnswer};
        // Back on the first tab, "Ouvrir ici" loads into it, and the discard answer drops the
        // unsaved image.
        w.tabWidget()->setCurrentIndex(w.tabIndexOf(first));
        w.openProject();
        // The image was never saved.
        QCOMPARE(answers.boxTitles, (QStringList{QStringLiteral("Ouvrir le projet"), kUnsavedTitle}));
    }
    QCOMPARE(w.tabs().size(), 2);
    QCOMPARE(first->graph.nodes.size(), 2);
    QCOMPARE(countItems(first->scene, MapItem::Type), 0); // replaced by the project's (none)
    QCOMPARE(first->dbPath, db);
}

void TestProjectCommands::investigationFromANodeItem()
{
    QTemporaryDir dir;
    const QString db = savedProject(dir.filePath(QStringLiteral("Linked.db")));

    MainWindow w;
    TabContext *tab = w.currentTab();
    // L links to the saved project; M is a plain node used for the missing-link case.
    Node link = makeNode(QStringLiteral("L"), QPointF(30, 30));
    link.isInvestigationLink = true;
    link.investigationPath = db;
    addNode(tab->graph, link);
    addNode(tab->graph, makeNode(QStringLiteral("M"), QPointF(-30, 30)));
    w.connectSceneItems(tab);

    ProjectAnswers answers;
    // The request from L's item carries the database path and the node id "L". It opens a second
    // tab without any box.
    GraphScene::passOn(tab->scene->nodeItem(QStringLiteral("L")), &NodeItem::openInvestigationInNewTabRequested,
                       &GraphScene::openInvestigationInNewTabRequested, db, QStringLiteral("L"));
    QVERIFY(answers.boxTexts.isEmpty());
    QCOMPARE(w.tabs().size(), 2);
    TabContext *opened = w.currentTab();
    QCOMPARE(tabTitle(w, opened), QStringLiteral("Linked"));
    QCOMPARE(opened->graph.nodes.size(), 2);
    QCOMPARE(opened->dbPath, db);
    QCOMPARE(w.statusBar()->currentMessage(),
             QStringLiteral("Investigation ouverte dans un nouvel onglet: Linked"));

    // A link to nothing: the box names the database looked for and the new tab goes again.
    const QString missing = dir.filePath(QStringLiteral("Gone"));
    // The link names a folder that does not exist. The box shows the database looked for inside
    // it, the folder name plus ".db", and the tab made for it is removed, so there are still two
    // tabs.
    GraphScene::passOn(tab->scene->nodeItem(QStringLiteral("M")), &NodeItem::openInvestigationInNewTabRequested,
                       &GraphScene::openInvestigationInNewTabRequested, missing, QString());
    QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Erreur BDD")});
    QCOMPARE(answers.boxTexts,
             QStringList{QStringLiteral("Base introuvable:\n%1").arg(dir.filePath(QStringLiteral("Gone/Gone.db")))});
    QCOMPARE(w.tabs().size(), 2);
}

void TestProjectCommands::investigationFolderRule()
{
    QTemporaryDir dir;
    // The project sits in dir/Case1/Case1.kalvio.db.
    const QString kalvioDb = savedProject(dir.filePath(QStringLiteral("Case1.db")));

    MainWindow w;
    // Given as its folder, the project is found inside it.
    QVERIFY(w.openInvestigationIntoTab(w.currentTab(), dir.filePath(QStringLiteral("Case1"))));
    QCOMPARE(w.currentTab()->dbPath, kalvioDb);
    // Without the ".kalvio.db" file the plain ".db" one is taken.
    const QString plain = dir.filePath(QStringLiteral("Case1/Case1.db"));
    // After the rename only Case1.db remains, and the same folder now resolves to it.
    QVERIFY(QFile::rename(kalvioDb, plain));
    QVERIFY(w.openInvestigationIntoTab(w.currentTab(), dir.filePath(QStringLiteral("Case1"))));
    QCOMPARE(w.currentTab()->dbPath, plain);
    // A null tab is refused with false.
    QVERIFY(!w.openInvestigationIntoTab(nullptr, plain));
}

void TestProjectCommands::attributeDialogChangesAreDrawn()
{
    // The node item asks for a rebuild once its attribute dialog wrote into the graph; the
    // record is the item's own, even with another tab in front.
    MainWindow w;
    TabContext *tab = w.currentTab();
    tab->graph = caseGraph();
    w.connectSceneItems(tab);
    // The new tab becomes current, so the rebuild below has to find the first tab through the item
    // rather than through the current tab.
    w.addNewTab();
    // The node is added to the graph only; no item exists for it until a rebuild.
    addNode(tab->graph, makeNode(QStringLiteral("new"), QPointF(70, 70)));
    // QPointer turns null when the item is deleted, which the rebuild does when it replaces every
    // item of that scene.
    QPointer<NodeItem> sender = tab->scene->nodeItem(QStringLiteral("A"));
    GraphScene::passOn(sender.data(), &NodeItem::itemsRebuildRequested, &GraphScene::itemsRebuildRequested);
    QVERIFY(sender.isNull());
    // The new node has an item in the first tab's scene, while the current tab's graph stays
    // empty.
    QVERIFY(tab->scene->nodeItem(QStringLiteral("new")));
    QVERIFY(w.currentTab()->graph.nodes.isEmpty());
}

void TestProjectCommands::newWorkspace()
{
    QTemporaryDir dir;
    MainWindow w;
    w.currentTab()->graph = caseGraph();
    w.connectSceneItems(w.currentTab());
    // The saved tab enables Save; the two tabs added after it bring the count to three.
    saveAs(w, dir.filePath(QStringLiteral("Case1.db")));
    QVERIFY(saveAction(w)->isEnabled());
    w.addNewTab();
    w.addNewTab();
    QCOMPARE(w.tabs().size(), 3);
    // New workspace leaves a single empty tab titled "Graphe 1", with Save and Reload turned off.
    w.newProject();
    QCOMPARE(w.tabs().size(), 1);
    QCOMPARE(w.tabWidget()->tabText(0), QStringLiteral("Graphe 1"));
    QVERIFY(w.currentTab()->graph.nodes.isEmpty());
    QVERIFY(!saveAction(w)->isEnabled());
    QVERIFY(!reloadAction(w)->isEnabled());
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Nouveau workspace"));
}

// The .moc include that follows supplies the meta-object code for this class, which is declared
// with Q_OBJECT inside this .cpp file.
KALVIO_TEST(TestProjectCommands)
#include "tst_projectcommands.moc"

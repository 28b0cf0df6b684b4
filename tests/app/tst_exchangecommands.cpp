/*
 * Drives the window's exchange commands: CSV node and relation import and export, and STIX import
 * and export. They run either through menu entries or through slots invoked by name.
 * ProjectAnswers feeds paths to the file and save choosers and answers to boxes, and records the
 * captions, filters, proposals and texts it was asked with. After each command the tests check the
 * status message, the graph, the scene items and the tab's change counter. A repeated import adds
 * nothing and changes no counter, a failure shows one error box and leaves graph and status as
 * they were, and a cancelled chooser does nothing. Pictures named outside a CSV's folder are taken
 * only after the user agrees in a box.
 */
#include "projectfixtures.h"

#include "canvas/nodeitem.h"
#include "common/testfiles.h"
#include "common/testregistry.h"
#include "common/scenecheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineF>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two nodes, n1 and n2, with label and type columns.
const QByteArray kNodesCsv = "id,label,type\nn1,Alpha,IP\nn2,Beta,FQDN\n";
// One relation r1 from n1 to n2; in a fresh tab neither end exists.
const QByteArray kEdgesCsv = "id,src,dst,label\nr1,n1,n2,résout\n";

// Runs a slot of the window by name.
void run(MainWindow &w, const char *slot)
{
    // invokeMethod by name reaches only slots and invokable methods and returns false for an
    // unknown name. A failing QVERIFY here returns from this helper, not from the calling test,
    // which goes on with the failure recorded.
    QVERIFY(QMetaObject::invokeMethod(&w, slot));
}

} // namespace

class TestExchangeCommands : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void csvImports_data();
    void csvImports();
    void importPlacesNewNodesBeside();
    void csvPicturesOutsideTheFilesFolderAsked_data();
    void csvPicturesOutsideTheFilesFolderAsked();
    void importFailures_data();
    void importFailures();
    void cancelledChoosersChangeNothing();
    void csvExports();
    void exportFailures();
    void stixRoundTrip();
};

void TestExchangeCommands::csvImports_data()
{
    // Per row: the menu path, the bytes of the file, the expected chooser caption, and the status
    // texts after the first and the second import of the same file.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The nodes file adds n1 and n2, so the first status counts 2 added of 2 and the second 0 of
    // 2.
    QTest::newRow("nodes") << "&Fichier>Import>Importer &Nœuds CSV…" << kNodesCsv << "Importer nodes.csv"
                           << "Nœuds importés: 2 (total 2)" << "Nœuds importés: 0 (total 2)";
    // In a fresh tab the relations file adds only r1: 1 of 1 first, then 0 of 1.
    QTest::newRow("relations") << "&Fichier>Import>Importer &Relations CSV…" << kEdgesCsv << "Importer edges.csv"
                               << "Relations importées: 1 (total 1)" << "Relations importées: 0 (total 1)";
    // As a French spreadsheet saves it: read as Windows-1252, the status as for any file.
    QTest::newRow("nodes, Windows-1252") << "&Fichier>Import>Importer &Nœuds CSV…"
                                         << QByteArray("id;label;type\r\nn1;Soci\xe9t\xe9;ORG\r\n")
                                         << "Importer nodes.csv"
                                         << "Nœuds importés: 1 (total 1)"
                                         << "Nœuds importés: 0 (total 1)";
    // Lines ended by CR alone, as old spreadsheets write them.
    QTest::newRow("nodes, CR line ends") << "&Fichier>Import>Importer &Nœuds CSV…"
                                         << QByteArray("id,label,type\rn1,Alpha,IP\rn2,Beta,FQDN\r")
                                         << "Importer nodes.csv" << "Nœuds importés: 2 (total 2)"
                                         << "Nœuds importés: 0 (total 2)";
}

void TestExchangeCommands::csvImports()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, content);
    QFETCH(QString, caption);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    QVERIFY(writeTestFile(path, content));

    // Relations are imported whether or not their ends are nodes of the tab.
    sceneCheck_.tolerate({QStringLiteral("relation r1: source n1 is not a node"),
                          QStringLiteral("relation r1: target n2 is not a node")});
    MainWindow w;
    ProjectAnswers answers;
    // The import's file chooser returns this path, and the caption and filter it was opened with
    // are recorded for the checks below.
    answers.fileAnswer = path;
    menuEntry(w, entry)->trigger();
    QCOMPARE(answers.fileCaptions, QStringList{caption});
    QCOMPARE(answers.fileFilters, QStringList{QStringLiteral("CSV (*.csv)")});
    QCOMPARE(w.statusBar()->currentMessage(), first);
    // The same ids a second time add nothing, and that is no failure: 0 added, the items
    // rebuilt all the same, and nothing new to save.
    const auto changes = w.currentTab()->changes;
    QSignalSpy rebuilt(w.currentTab()->scene, &GraphScene::contentChanged);
    menuEntry(w, entry)->trigger();
    QCOMPARE(w.statusBar()->currentMessage(), second);
    QCOMPARE(w.currentTab()->changes, changes);
    QVERIFY(!rebuilt.isEmpty());
    // No message box is shown, so an import that only finds duplicates is not reported as an
    // error.
    QVERIFY(answers.boxTexts.isEmpty());
    // Items follow the graph; relations without their nodes are not drawn.
    TabContext *tab = w.currentTab();
    // For the relations row the graph has no nodes and one relation, so there is no item of either
    // kind.
    QCOMPARE(tab->scene->nodeIds().size(), tab->graph.nodes.size());
    QVERIFY(tab->scene->edgeItems().isEmpty());
}

void TestExchangeCommands::importPlacesNewNodesBeside()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nodes.csv"));
    QVERIFY(writeTestFile(path, kNodesCsv));
    MainWindow w;
    TabContext *tab = w.currentTab();
    // addLinkedPair with 300 puts A at the origin and B at x 300, as the next two checks confirm.
    // The existing nodes must not move.
    addLinkedPair(tab->graph, 300);
    w.connectSceneItems(tab);
    ProjectAnswers answers;
    answers.fileAnswer = path;
    menuEntry(w, QStringLiteral("&Fichier>Import>Importer &Nœuds CSV…"))->trigger();
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("A")).pos, QPointF(0, 0));
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("B")).pos, QPointF(300, 0));
    // The others come beside the graph, apart, and are drawn there.
    const QPointF n1 = tab->graph.nodes.value(QStringLiteral("n1")).pos;
    const QPointF n2 = tab->graph.nodes.value(QStringLiteral("n2")).pos;
    // Worked bound: B sits at x 300, so both new nodes must lie right of x 325, and they must be
    // at least 100 apart.
    QVERIFY(n1.x() > 325 && n2.x() > 325);
    QVERIFY(QLineF(n1, n2).length() >= 100);
    QCOMPARE(tab->scene->nodeItem(QStringLiteral("n2"))->pos(), n2);

    // Into an empty tab every node sits at the origin: the import ends on a circle.
    MainWindow empty;
    menuEntry(empty, QStringLiteral("&Fichier>Import>Importer &Nœuds CSV…"))->trigger();
    const TabContext *fresh = empty.currentTab();
    // allNodesAtOrigin being false means the import spread the nodes instead of leaving both at
    // the origin.
    QVERIFY(!MainWindow::allNodesAtOrigin(fresh));
    QCOMPARE(empty.statusBar()->currentMessage(), QStringLiteral("Nœuds importés: 2 (total 2)"));
}

// A nodes file names a picture outside its folder (Kalvio's own export read from another
// folder does; so could a crafted file naming an analyst's file): the analyst is asked, before
// anything reads it, and the answer decides. A picture beside the file comes without a question.
void TestExchangeCommands::csvPicturesOutsideTheFilesFolderAsked_data()
{
    // answer is the button text given to the box, and an empty answer means the box was closed
    // without a choice. read says whether n1's outside picture should be taken.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("read");
    QTest::newRow("read them") << "Lire ces fichiers" << true;
    QTest::newRow("leave them out") << "Les laisser de côté" << false;
    QTest::newRow("box closed") << "" << false;
}

void TestExchangeCommands::csvPicturesOutsideTheFilesFolderAsked()
{
    QFETCH(QString, answer);
    QFETCH(bool, read);
    QTemporaryDir root;
    // Layout: the CSV and img/logo.png sit under recu, and the outside picture sits under perso
    // beside it. n1 names the outside picture by absolute path, and n2 names the logo by a path
    // relative to the CSV.
    const QString received = root.filePath(QStringLiteral("recu"));
    const QString secret = root.filePath(QStringLiteral("perso/secret.png"));
    QVERIFY(QDir().mkpath(received + QStringLiteral("/img")) && QDir().mkpath(root.filePath(QStringLiteral("perso"))));
    QVERIFY(writePng(secret, Qt::red) && writePng(received + QStringLiteral("/img/logo.png"), Qt::blue));
    const QString csv = received + QStringLiteral("/nodes.csv");
    QVERIFY(writeTestFile(csv, "id,label,media_path\nn1,Alpha," + secret.toUtf8() + "\nn2,Beta,img/logo.png\n"));

    MainWindow w;
    TabContext *tab = w.currentTab();
    {
        ProjectAnswers answers;
        answers.fileAnswer = csv;
        answers.choice = answer;
        // While the question is open, the node names nothing outside and has no item yet.
        bool untouchedWhileAsked = false;
        // The previous handler is kept and called after the check, so the chosen answer still
        // reaches the box.
        const auto respond = answers.onExec;
        answers.onExec = [&](QDialog *d) {
            untouchedWhileAsked = tab->graph.nodes.value(QStringLiteral("n1")).mediaPath.isEmpty()
                                  && !tab->scene->nodeItem(QStringLiteral("n1"));
            return respond(d);
        };
        menuEntry(w, QStringLiteral("&Fichier>Import>Importer &Nœuds CSV…"))->trigger();
        // Exactly one box is shown for the whole import, and it is titled Import.
        QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Import")});
        // The question lists only n1's picture with its full path; the logo beside the file is not
        // mentioned.
        const QString asked = answers.boxTexts.first();
        QVERIFY2(asked.startsWith(QStringLiteral("Des nœuds de nodes.csv désignent des images situées hors du dossier "
                                                 "de ce fichier :\n\n• Nœud « Alpha » : image %1\n\nLire ces fichiers ?")
                                      .arg(secret))
                     && !asked.contains(QStringLiteral("logo")),
                 qPrintable(asked));
        QVERIFY(untouchedWhileAsked);
    }
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Nœuds importés: 2 (total 2)"));
    // n2's relative path comes back resolved against the CSV's folder.
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("n1")).mediaPath, read ? secret : QString());
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("n2")).mediaPath, received + QStringLiteral("/img/logo.png"));
    // A null image on n1's item shows that the picture was not read when the user refused.
    QCOMPARE(tab->scene->nodeItem(QStringLiteral("n1"))->image().isNull(), !read);
    QVERIFY(!tab->scene->nodeItem(QStringLiteral("n2"))->image().isNull());

    // What the save copies into the project follows the answer.
    saveAs(w, root.filePath(QStringLiteral("Dossier.db")));
    QVERIFY(!tab->dbPath.isEmpty());
    const QByteArray secretBytes = readTestFile(secret);
    const QByteArray logoBytes = readTestFile(received + QStringLiteral("/img/logo.png"));
    int secrets = 0;
    int logos = 0;
    QDirIterator files(QFileInfo(tab->dbPath).absolutePath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray bytes = readTestFile(files.next());
        // Adding a bool adds 0 or 1.
        secrets += bytes == secretBytes;
        logos += bytes == logoBytes;
    }
    QCOMPARE(secrets, read ? 1 : 0);
    QCOMPARE(logos, 1);
}

void TestExchangeCommands::importFailures_data()
{
    // slot is invoked by name and exists says whether the file is written. text is the expected
    // box text, where %1 stands for the path and a trailing ellipsis marks a prefix.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("nodes, missing file") << "importNodes" << false << QByteArray()
                                         << "Impossible d'ouvrir nodes CSV: %1";
    QTest::newRow("relations, missing file") << "importEdges" << false << QByteArray()
                                             << "Impossible d'ouvrir edges CSV: %1";
    // The relations file exists but is empty, and its import fails with its own text.
    QTest::newRow("relations, empty file") << "importEdges" << true << QByteArray() << "Fichier vide";
    // "…": the text begins so; the JSON parser's own wording follows.
    QTest::newRow("stix, not JSON") << "importStix" << true << QByteArray("{ pas du json")
                                    << "JSON invalide: …";
}

void TestExchangeCommands::importFailures()
{
    QFETCH(QString, slot);
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.csv"));
    // In the missing-file rows nothing is written, so the chooser returns a path that does not
    // exist.
    if (exists)
        QVERIFY(writeTestFile(path, content));

    MainWindow w;
    TabContext *tab = w.currentTab();
    // The tab starts with two nodes and one relation, and the final checks require both counts
    // unchanged after the failure.
    addLinkedPair(tab->graph);
    w.connectSceneItems(tab);
    // The status is cleared first, so any message left by the failing command would show.
    w.statusBar()->clearMessage();
    ProjectAnswers answers;
    answers.fileAnswer = path;
    run(w, slot.toLatin1().constData());
    QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Erreur")});
    // For the STIX row, the text without its final ellipsis is "JSON invalide: ". The box must
    // start with it and be longer, so the parser's detail follows.
    if (text.endsWith(QChar(0x2026)))
        QVERIFY2(answers.boxTexts.value(0).startsWith(text.chopped(1))
                     && answers.boxTexts.value(0).size() > text.size(),
                 qPrintable(answers.boxTexts.value(0)));
    else
        QCOMPARE(answers.boxTexts.value(0), QString(text).replace(QStringLiteral("%1"), path));
    QCOMPARE(tab->graph.nodes.size(), 2);
    QCOMPARE(tab->graph.edges.size(), 1);
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
}

void TestExchangeCommands::cancelledChoosersChangeNothing()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    addLinkedPair(tab->graph);
    w.connectSceneItems(tab);
    w.statusBar()->clearMessage();
    ProjectAnswers answers; // every chooser is cancelled
    for (const char *slot : {"importNodes", "importEdges", "importStix", "exportNodesCSV",
                             "exportEdgesCSV", "exportStix"})
        run(w, slot);
    // The three imports ask through the file chooser and the three exports through the save
    // chooser; together they must record six captions.
    QCOMPARE(answers.fileCaptions.size() + answers.saveCaptions.size(), 6);
    QVERIFY(answers.boxTexts.isEmpty());
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
    // No cancelled command added or removed a node.
    QCOMPARE(tab->graph.nodes.size(), 2);
}

void TestExchangeCommands::csvExports()
{
    QTemporaryDir dir;
    MainWindow w;
    TabContext *tab = w.currentTab();
    addLinkedPair(tab->graph);
    ProjectAnswers answers;

    answers.saveFileAnswer = dir.filePath(QStringLiteral("n.csv"));
    menuEntry(w, QStringLiteral("&Fichier>Export>Exporter Nœuds CSV…"))->trigger();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Nœuds exportés vers %1").arg(answers.saveFileAnswer));
    // The written file holds A, an id from addLinkedPair.
    QVERIFY(readTestFile(answers.saveFileAnswer).contains("A"));

    answers.saveFileAnswer = dir.filePath(QStringLiteral("e.csv"));
    menuEntry(w, QStringLiteral("&Fichier>Export>Exporter Relations CSV…"))->trigger();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Relations exportées vers %1").arg(answers.saveFileAnswer));

    // Each export asked once, in order, with these captions and the proposed file names below.
    QCOMPARE(answers.saveCaptions, (QStringList{QStringLiteral("Exporter Nœuds CSV"), QStringLiteral("Exporter Relations CSV")}));
    QCOMPARE(answers.saveProposed, (QStringList{QStringLiteral("nodes.csv"), QStringLiteral("edges.csv")}));
    QVERIFY(answers.boxTexts.isEmpty());

    // What was written comes back through the imports.
    MainWindow other;
    answers.fileAnswer = dir.filePath(QStringLiteral("n.csv"));
    menuEntry(other, QStringLiteral("&Fichier>Import>Importer &Nœuds CSV…"))->trigger();
    answers.fileAnswer = dir.filePath(QStringLiteral("e.csv"));
    menuEntry(other, QStringLiteral("&Fichier>Import>Importer &Relations CSV…"))->trigger();
    QCOMPARE(other.currentTab()->graph.nodes.size(), 2);
    QCOMPARE(other.currentTab()->graph.edges.size(), 1);
    QCOMPARE(other.currentTab()->scene->edgeItems().size(), 1);
}

void TestExchangeCommands::exportFailures()
{
    QTemporaryDir dir;
    MainWindow w;
    addLinkedPair(w.currentTab()->graph);
    w.statusBar()->clearMessage();
    ProjectAnswers answers;
    // The folder does not exist, so every writer fails.
    answers.saveFileAnswer = dir.filePath(QStringLiteral("missing/folder/out.json"));
    for (const char *slot : {"exportNodesCSV", "exportEdgesCSV", "exportStix"})
        run(w, slot);
    // The two CSV exports share one box title and the STIX export has its own. Each box must carry
    // some text.
    QCOMPARE(answers.boxTitles, (QStringList{QStringLiteral("Erreur d’export"), QStringLiteral("Erreur d’export"),
                                             QStringLiteral("Erreur export STIX")}));
    for (const QString &text : std::as_const(answers.boxTexts))
        QVERIFY(!text.isEmpty());
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
}

void TestExchangeCommands::stixRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bundle.json"));
    MainWindow w;
    addLinkedPair(w.currentTab()->graph);
    ProjectAnswers answers;
    answers.saveFileAnswer = path;
    run(w, "exportStix");
    QCOMPARE(answers.saveCaptions, QStringList{QStringLiteral("Exporter en STIX 2.1")});
    // No file name is proposed for the STIX export.
    QCOMPARE(answers.saveProposed, QStringList{QString()});
    QCOMPARE(answers.saveFilters,
             QStringList{QStringLiteral("Fichiers STIX JSON (*.json);;Tous les fichiers (*.*)")});
    // The exporter's own message is shown.
    QVERIFY(w.statusBar()->currentMessage().startsWith(QStringLiteral("Export STIX terminé : ")));

    MainWindow other;
    TabContext *tab = other.currentTab();
    // An existing node is added first, so after two nodes are imported the total is 3.
    addNode(tab->graph, makeNode(QStringLiteral("existing"), QPointF(10, 10)));
    answers.fileAnswer = path;
    run(other, "importStix");
    QCOMPARE(answers.fileCaptions, QStringList{QStringLiteral("Importer STIX 2.1")});
    QCOMPARE(other.statusBar()->currentMessage(),
             QStringLiteral("Import STIX : 2 nœuds, 1 relations ajoutés (total 3 nœuds, 1 relations)"));
    QCOMPARE(tab->scene->nodeIds().size(), 3);
    // The relation comes back between the same nodes, so it is drawn.
    QCOMPARE(tab->scene->edgeItems().size(), 1);
    QVERIFY(answers.boxTexts.isEmpty());
    // Again: every object is there already. No failure: 0 added, the items rebuilt, nothing new
    // to save.
    const auto changes = tab->changes;
    // A QPointer becomes null when its object is destroyed, so it shows whether the second import
    // rebuilt the items.
    const QPointer<NodeItem> item = tab->scene->nodeItem(tab->graph.nodes.begin().key());
    QVERIFY(item);
    run(other, "importStix");
    QCOMPARE(other.statusBar()->currentMessage(),
             QStringLiteral("Import STIX : 0 nœuds, 0 relations ajoutés (total 3 nœuds, 1 relations)"));
    QCOMPARE(tab->changes, changes);
    QVERIFY(!item); // rebuilt
    QCOMPARE(tab->scene->nodeIds().size(), 3);
    QVERIFY(answers.boxTexts.isEmpty());
}

KALVIO_TEST(TestExchangeCommands)
#include "tst_exchangecommands.moc"

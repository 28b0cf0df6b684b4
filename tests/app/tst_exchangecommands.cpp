#include "projectfixtures.h"

#include "common/testfiles.h"
#include "common/testregistry.h"
#include "common/scenecheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineF>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kNodesCsv = "id,label,type\nn1,Alpha,IP\nn2,Beta,FQDN\n";
const QByteArray kEdgesCsv = "id,src,dst,label\nr1,n1,n2,résout\n";

// Runs a slot of the window by name.
void run(MainWindow &w, const char *slot)
{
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
    void csvPicturesOnlyFromTheFilesFolder();
    void importFailures_data();
    void importFailures();
    void cancelledChoosersChangeNothing();
    void csvExports();
    void exportFailures();
    void stixRoundTrip();
};

void TestExchangeCommands::csvImports_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("nodes") << "&Fichier>Import>Importer &Nœuds CSV…" << kNodesCsv
                           << "Importer des nœuds (CSV)" << "Nœuds importés : 2 (total 2)"
                           << "Nœuds importés : 0 (total 2) — 2 déjà présent(s), ignoré(s)";
    QTest::newRow("relations") << "&Fichier>Import>Importer &Relations CSV…" << kEdgesCsv
                               << "Importer des relations (CSV)" << "Relations importées : 1 (total 1)"
                               << "Relations importées : 0 (total 1) — 1 déjà présent(s), ignoré(s)";
    // As a French spreadsheet saves it: the status tells the file was not UTF-8.
    QTest::newRow("nodes, Windows-1252") << "&Fichier>Import>Importer &Nœuds CSV…"
                                         << QByteArray("id;label;type\r\nn1;Soci\xe9t\xe9;ORG\r\n;;\r\n")
                                         << "Importer des nœuds (CSV)"
                                         << "Nœuds importés : 1 (total 1) (fichier lu en Windows-1252)"
                                         << "Nœuds importés : 0 (total 1) — 1 déjà présent(s), ignoré(s) "
                                            "(fichier lu en Windows-1252)";
    // Lines ended by CR alone, as old spreadsheets write them.
    QTest::newRow("nodes, CR line ends") << "&Fichier>Import>Importer &Nœuds CSV…"
                                         << QByteArray("id,label,type\rn1,Alpha,IP\rn2,Beta,FQDN\r")
                                         << "Importer des nœuds (CSV)" << "Nœuds importés : 2 (total 2)"
                                         << "Nœuds importés : 0 (total 2) — 2 déjà présent(s), ignoré(s)";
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
    answers.fileAnswer = path;
    menuEntry(w, entry)->trigger();
    QCOMPARE(answers.fileCaptions, QStringList{caption});
    QCOMPARE(answers.fileFilters, QStringList{QStringLiteral("CSV (*.csv)")});
    QCOMPARE(w.statusBar()->currentMessage(), first);
    // The same ids a second time add nothing, and that is no failure: the status says why. The
    // tab is as it was: nothing new to save.
    const auto changes = w.currentTab()->changes;
    menuEntry(w, entry)->trigger();
    QCOMPARE(w.statusBar()->currentMessage(), second);
    QCOMPARE(w.currentTab()->changes, changes);
    QVERIFY(answers.boxTexts.isEmpty());
    // Items follow the graph; relations without their nodes are not drawn.
    TabContext *tab = w.currentTab();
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
    QVERIFY(n1.x() > 325 && n2.x() > 325);
    QVERIFY(QLineF(n1, n2).length() >= 100);
    QCOMPARE(tab->scene->nodeItem(QStringLiteral("n2"))->pos(), n2);

    // Into an empty tab every node sits at the origin: the import ends on a circle.
    MainWindow empty;
    menuEntry(empty, QStringLiteral("&Fichier>Import>Importer &Nœuds CSV…"))->trigger();
    const TabContext *fresh = empty.currentTab();
    QVERIFY(!MainWindow::allNodesAtOrigin(fresh));
    QCOMPARE(empty.statusBar()->currentMessage(), QStringLiteral("Nœuds importés : 2 (total 2)"));
}

// A nodes file received from elsewhere names a picture of the analyst's outside its folder:
// the node comes without it, a box says which, and the save copies nothing of it into the
// project. A picture beside the file comes with its node and into the project.
void TestExchangeCommands::csvPicturesOnlyFromTheFilesFolder()
{
    QTemporaryDir root;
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
        menuEntry(w, QStringLiteral("&Fichier>Import>Importer &Nœuds CSV…"))->trigger();
        QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Import")});
        QVERIFY2(answers.boxTexts.first().endsWith(QStringLiteral("\n\n• Nœud « Alpha » : image %1").arg(secret)),
                 qPrintable(answers.boxTexts.first()));
    }
    QCOMPARE(w.statusBar()->currentMessage(),
             QStringLiteral("Nœuds importés : 2 (total 2) — 1 image(s) hors du dossier du fichier non lue(s)"));
    QVERIFY(tab->graph.nodes.value(QStringLiteral("n1")).mediaPath.isEmpty());
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("n2")).mediaPath, received + QStringLiteral("/img/logo.png"));
    QVERIFY(tab->scene->nodeItem(QStringLiteral("n1"))->image().isNull());
    QVERIFY(!tab->scene->nodeItem(QStringLiteral("n2"))->image().isNull());

    saveAs(w, root.filePath(QStringLiteral("Dossier.db")));
    QVERIFY(!tab->dbPath.isEmpty());
    const QByteArray secretBytes = readTestFile(secret);
    const QByteArray logoBytes = readTestFile(received + QStringLiteral("/img/logo.png"));
    int logos = 0;
    QDirIterator files(QFileInfo(tab->dbPath).absolutePath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray bytes = readTestFile(files.next());
        QVERIFY2(bytes != secretBytes, qPrintable(files.filePath()));
        logos += bytes == logoBytes;
    }
    QCOMPARE(logos, 1);
}

void TestExchangeCommands::importFailures_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("nodes, missing file") << "importNodes" << false << QByteArray()
                                         << "Impossible d'ouvrir le fichier CSV de nœuds : %1";
    QTest::newRow("relations, empty file") << "importEdges" << true << QByteArray() << "Fichier vide";
    QTest::newRow("stix, not JSON") << "importStix" << true << QByteArray("{ pas du json") << "";
    QTest::newRow("stix, no STIX object") << "importStix" << true << QByteArray(R"({"type":"bundle"})")
                                          << "Le fichier ne contient aucun objet STIX (aucun objet qui dise son « type ») : "
                                             "rien n'a été importé.";
}

void TestExchangeCommands::importFailures()
{
    QFETCH(QString, slot);
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.csv"));
    if (exists)
        QVERIFY(writeTestFile(path, content));

    MainWindow w;
    TabContext *tab = w.currentTab();
    addLinkedPair(tab->graph);
    w.connectSceneItems(tab);
    w.statusBar()->clearMessage();
    ProjectAnswers answers;
    answers.fileAnswer = path;
    run(w, slot.toLatin1().constData());
    QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Erreur")});
    if (!text.isEmpty())
        QCOMPARE(answers.boxTexts.value(0), QString(text).replace(QStringLiteral("%1"), path));
    else
        QVERIFY(!answers.boxTexts.value(0).isEmpty());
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
    QCOMPARE(answers.fileCaptions.size() + answers.saveCaptions.size(), 6);
    QVERIFY(answers.boxTexts.isEmpty());
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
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
    QVERIFY(readTestFile(answers.saveFileAnswer).contains("A"));

    answers.saveFileAnswer = dir.filePath(QStringLiteral("e.csv"));
    menuEntry(w, QStringLiteral("&Fichier>Export>Exporter Relations CSV…"))->trigger();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Relations exportées vers %1").arg(answers.saveFileAnswer));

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
    answers.saveFileAnswer = dir.filePath(QStringLiteral("missing/folder/out.json"));
    for (const char *slot : {"exportNodesCSV", "exportEdgesCSV", "exportStix"})
        run(w, slot);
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
    menuEntry(w, QStringLiteral("&Fichier>Export>Exporter STIX 2.1…"))->trigger();
    QCOMPARE(answers.saveCaptions, QStringList{QStringLiteral("Exporter en STIX 2.1")});
    QCOMPARE(answers.saveProposed, QStringList{QString()});
    QCOMPARE(answers.saveFilters,
             QStringList{QStringLiteral("Fichiers STIX JSON (*.json);;Tous les fichiers (*.*)")});
    // The exporter's own message is shown.
    QVERIFY(w.statusBar()->currentMessage().startsWith(QStringLiteral("Export STIX terminé : ")));

    MainWindow other;
    TabContext *tab = other.currentTab();
    addNode(tab->graph, makeNode(QStringLiteral("existing"), QPointF(10, 10)));
    answers.fileAnswer = path;
    menuEntry(other, QStringLiteral("&Fichier>Import>Importer STIX 2.1…"))->trigger();
    QCOMPARE(answers.fileCaptions, QStringList{QStringLiteral("Importer STIX 2.1")});
    QCOMPARE(other.statusBar()->currentMessage(),
             QStringLiteral("Import STIX : 2 nœuds, 1 relation ajoutés (total 3 nœuds, 1 relation)"));
    QCOMPARE(tab->scene->nodeIds().size(), 3);
    // The relation comes back between the same nodes, so it is drawn.
    QCOMPARE(tab->scene->edgeItems().size(), 1);
    QVERIFY(answers.boxTexts.isEmpty());
    // Again: every object is there already, and the status says so; the tab is as it was,
    // nothing new to save.
    const auto changes = tab->changes;
    menuEntry(other, QStringLiteral("&Fichier>Import>Importer STIX 2.1…"))->trigger();
    QCOMPARE(other.statusBar()->currentMessage(),
             QStringLiteral("Import STIX : 0 nœud, 0 relation ajoutés (total 3 nœuds, 1 relation) — "
                            "3 déjà présent(s), ignoré(s)"));
    QCOMPARE(tab->changes, changes);
}

KALVIO_TEST(TestExchangeCommands)
#include "tst_exchangecommands.moc"

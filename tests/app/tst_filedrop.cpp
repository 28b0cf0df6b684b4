/*
 * Tests FileDropDialog, the dialog a tab's view opens for a dropped file, together with how the
 * window acts on its result. The dialog offers three kinds: nodes CSV, relations CSV and media.
 * NodesCsv is chosen first. Only the media kind shows the node list, the type filter and the media
 * panel, and only that kind yields ticked node ids. The window tests emit the view's fileDropped
 * signal while ProjectAnswers drives the dialog through next. The CSV kinds import into the tab
 * the file was dropped on, and the media kind attaches a media to each ticked node. Folders,
 * missing files, cancelling, or no ticked node leave the graph unchanged.
 */
#include "projectfixtures.h"

#include "common/testfiles.h"
#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "app/filedropdialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a node with makeNode and sets the given label and type on it.
Node typedNode(const QString &id, const QString &label, const QString &type,
               const QPointF &pos = QPointF())
{
    Node n = makeNode(id, pos);
    n.label = label;
    n.type = type;
    return n;
}

// Texts of the rows of the dialog's node list that the type filter leaves visible.
QStringList visibleRows(FileDropDialog &d)
{
    auto *list = namedChild<QListWidget>(&d, "nodeList");
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        if (!list->item(i)->isHidden())
            texts.append(list->item(i)->text());
    }
    return texts;
}

void tick(FileDropDialog &d, const QString &text)
{
    auto *list = namedChild<QListWidget>(&d, "nodeList");
    // Exactly one row must match the text exactly. A failing QCOMPARE returns from this helper
    // only and leaves the row unticked.
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    found.first()->setCheckState(Qt::Checked);
}

void chooseKind(FileDropDialog &d, int kind)
{
    auto *kinds = namedChild<QComboBox>(&d, "kindCombo");
    // The combo items carry the FileDropDialog kind as data. findData gives -1 for an unknown
    // kind, and setCurrentIndex(-1) leaves no kind chosen.
    kinds->setCurrentIndex(kinds->findData(kind));
}

} // namespace

class TestFileDrop : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void dialogOpensOnNodesCsv();
    void nodeListAndTypeFilter();
    void tickingShowsTheNodeOrItsGroup();
    void mediaFields();
    void mediaFieldsTheProjectCouldNotKeep();
    void dropsThatOpenNothing();
    void droppedCsvFiles();
    void droppedMedia();
    void cancelledOrEmptyMediaDrop();
    void droppedStixBundleIsOfferedTheThreeKinds();
};

void TestFileDrop::dialogOpensOnNodesCsv()
{
    Graph g;
    addNode(g, makeNode(QStringLiteral("a")));
    // The file is named relations.csv, yet the first kind stays chosen; no scene is passed.
    FileDropDialog d(QStringLiteral("/tmp/x/relations.csv"), &g, nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("Fichier déposé"));
    QCOMPARE(namedChild<QLabel>(&d, "fileLabel")->text(), QStringLiteral("Fichier : relations.csv"));
    auto *kinds = namedChild<QComboBox>(&d, "kindCombo");
    // Three kinds, in this order.
    QCOMPARE(kinds->count(), 3);
    QCOMPARE(kinds->itemText(0), QStringLiteral("CSV de nœuds"));
    QCOMPARE(kinds->itemText(1), QStringLiteral("CSV de relations"));
    QCOMPARE(kinds->itemText(2), QStringLiteral("Média à ajouter à des nœuds"));
    // Whatever the suffix, the first kind is chosen and the media widgets are hidden.
    QCOMPARE(d.kind(), int(FileDropDialog::NodesCsv));
    for (const char *name : {"nodeList", "mediaPanel", "typeFilter"})
        QVERIFY2(namedChild<QWidget>(&d, name)->isHidden(), name);
    chooseKind(d, FileDropDialog::MediaFile);
    QCOMPARE(d.kind(), int(FileDropDialog::MediaFile));
    for (const char *name : {"nodeList", "mediaPanel", "typeFilter"})
        QVERIFY2(!namedChild<QWidget>(&d, name)->isHidden(), name);
    chooseKind(d, FileDropDialog::EdgesCsv);
    QVERIFY(namedChild<QWidget>(&d, "nodeList")->isHidden());
}

void TestFileDrop::nodeListAndTypeFilter()
{
    Graph g;
    // Cases for the list: a label of spaces, a label and a type padded with spaces, two nodes
    // sharing IP, and an empty type.
    addNode(g, typedNode(QStringLiteral("id-blank"), QStringLiteral("   "), QString()));
    addNode(g, typedNode(QStringLiteral("n1"), QStringLiteral(" éclair "), QStringLiteral(" IP ")));
    addNode(g, typedNode(QStringLiteral("n2"), QStringLiteral("Zoulou"), QStringLiteral("IP")));
    addNode(g, typedNode(QStringLiteral("n3"), QStringLiteral("alpha"), QStringLiteral("FQDN")));
    FileDropDialog d(QStringLiteral("/tmp/f.pdf"), &g, nullptr);
    chooseKind(d, FileDropDialog::MediaFile);

    // One row per node, by locale-aware text; a blank label shows the id.
    QStringList expected{QStringLiteral("alpha"), QStringLiteral("éclair"), QStringLiteral("id-blank"),
                         QStringLiteral("Zoulou")};
    // Sorted with localeAwareCompare, because plain code-point order would put Zoulou before alpha
    // and éclair after all the others.
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    QCOMPARE(visibleRows(d), expected);

    auto *filter = namedChild<QComboBox>(&d, "typeFilter");
    QStringList types;
    for (int i = 0; i < filter->count(); ++i)
        types.append(filter->itemText(i));
    // The padded IP and the plain IP make one entry, and the empty type adds none, after the
    // all-types entry.
    QCOMPARE(types, (QStringList{QStringLiteral("Tous les types"), QStringLiteral("FQDN"), QStringLiteral("IP")}));

    tick(d, QStringLiteral("alpha"));
    // With the IP filter only the éclair and Zoulou rows stay visible; alpha, ticked before, is
    // now hidden.
    filter->setCurrentIndex(filter->findData(QStringLiteral("IP")));
    QCOMPARE(visibleRows(d).size(), 2);
    tick(d, QStringLiteral("Zoulou"));
    // Hidden ticked rows still count, in list order.
    QStringList ids = d.checkedNodeIds();
    QCOMPARE(ids.size(), 2);
    // The ids, n3 for alpha and n2 for Zoulou, are checked by presence, not by order.
    QVERIFY(ids.contains(QStringLiteral("n3")) && ids.contains(QStringLiteral("n2")));
    filter->setCurrentIndex(0);
    QCOMPARE(visibleRows(d), expected);
    // Only the media kind gives ids.
    chooseKind(d, FileDropDialog::NodesCsv);
    QVERIFY(d.checkedNodeIds().isEmpty());
}

void TestFileDrop::tickingShowsTheNodeOrItsGroup()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    // A group g holding member m, plus a separate node o. The group is collapsed when the items
    // are built, so m has no item.
    Node group = typedNode(QStringLiteral("g"), QStringLiteral("Groupe"), QStringLiteral("groupe"), QPointF(100, 0));
    group.isGroup = true;
    group.groupMembers = {QStringLiteral("m")};
    addNode(tab->graph, group);
    Node member = typedNode(QStringLiteral("m"), QStringLiteral("Membre"), QString(), QPointF(120, 10));
    member.parentGroup = QStringLiteral("g");
    addNode(tab->graph, member);
    addNode(tab->graph, typedNode(QStringLiteral("o"), QStringLiteral("Autre"), QString(), QPointF(-100, 0)));
    w.connectSceneItems(tab);
    QVERIFY(!tab->scene->nodeItem(QStringLiteral("m"))); // collapsed

    FileDropDialog d(QStringLiteral("/tmp/f.pdf"), &tab->graph, tab->scene);
    chooseKind(d, FileDropDialog::MediaFile);
    tick(d, QStringLiteral("Autre"));
    // Ticking a node that has an item selects that item alone.
    QCOMPARE(tab->scene->selectedItems(), QList<QGraphicsItem *>{tab->scene->nodeItem(QStringLiteral("o"))});
    tick(d, QStringLiteral("Membre"));
    // m has no item, so its group's item is selected instead, replacing the earlier selection.
    QCOMPARE(tab->scene->selectedItems(), QList<QGraphicsItem *>{tab->scene->nodeItem(QStringLiteral("g"))});
}

void TestFileDrop::mediaFields()
{
    Graph g;
    FileDropDialog d(QStringLiteral("/tmp/f.pdf"), &g, nullptr);
    QCOMPARE(namedChild<QLineEdit>(&d, "tagsEdit")->placeholderText(), QStringLiteral("#tag1 #tag2"));
    // Before any edit the date is today at midnight.
    QCOMPARE(d.mediaDate(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    namedChild<QLineEdit>(&d, "descriptionEdit")->setText(QStringLiteral("  rapport  "));
    namedChild<QLineEdit>(&d, "tagsEdit")->setText(QStringLiteral(" #apt "));
    namedChild<QLineEdit>(&d, "authorEdit")->setText(QStringLiteral(" CERT "));
    namedChild<QDateEdit>(&d, "dateEdit")->setDate(QDate(2024, 3, 5));
    // Each text field is returned trimmed.
    QCOMPARE(d.mediaDescription(), QStringLiteral("rapport"));
    QCOMPARE(d.mediaTags(), QStringLiteral("#apt"));
    QCOMPARE(d.mediaAuthor(), QStringLiteral("CERT"));
    QCOMPARE(d.mediaDate(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
}

// A media text the project could not keep is refused by name and the dialog stays open; the
// media fields count only for a media.
void TestFileDrop::mediaFieldsTheProjectCouldNotKeep()
{
    Graph g;
    ProjectAnswers answers;
    FileDropDialog d(QStringLiteral("/tmp/f.pdf"), &g, nullptr);
    chooseKind(d, FileDropDialog::MediaFile);
    // A NUL character inside the tags is the text the project cannot keep.
    namedChild<QLineEdit>(&d, "tagsEdit")->setText(QStringLiteral("#a") + QChar(0) + QStringLiteral("b"));
    pressButton(&d, QDialogButtonBox::Ok);
    QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Texte impossible à enregistrer")});
    QVERIFY2(answers.boxTexts.first().startsWith(QStringLiteral("« Tags » refusé : le texte contient un caractère nul")),
             qPrintable(answers.boxTexts.first()));
    // result stays Rejected because the dialog was not accepted.
    QCOMPARE(d.result(), int(QDialog::Rejected));

    // With a CSV kind the same tags are not checked, so OK accepts and no second box appears.
    chooseKind(d, FileDropDialog::NodesCsv);
    pressButton(&d, QDialogButtonBox::Ok);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(answers.boxTitles.size(), 1);
}

void TestFileDrop::dropsThatOpenNothing()
{
    QTemporaryDir dir;
    MainWindow w;
    ProjectAnswers answers;
    // A folder and a path that does not exist are both dropped; neither opens the dialog.
    emit w.currentTab()->view->fileDropped(dir.path());
    emit w.currentTab()->view->fileDropped(dir.filePath(QStringLiteral("gone.csv")));
    QVERIFY(answers.execTitles.isEmpty());
}

void TestFileDrop::droppedCsvFiles()
{
    QTemporaryDir dir;
    const QString nodes = dir.filePath(QStringLiteral("nodes.csv"));
    const QString edges = dir.filePath(QStringLiteral("edges.csv"));
    QVERIFY(writeTestFile(nodes, "id,label\nn1,Un\nn2,Deux\n"));
    QVERIFY(writeTestFile(edges, "id,src,dst\nr1,n1,n2\n"));
    MainWindow w;
    w.addNewTab();
    TabContext *tab = w.tabAt(0); // dropped on a tab that is not in front
    // kind is captured by reference, so each drop's dialog takes the value set just before it.
    int kind = FileDropDialog::NodesCsv;
    ProjectAnswers answers;
    answers.next = [&kind](QDialog *d) {
        chooseKind(*static_cast<FileDropDialog *>(d), kind);
        return int(QDialog::Accepted);
    };
    emit tab->view->fileDropped(nodes);
    QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Fichier déposé")});
    QCOMPARE(tab->graph.nodes.size(), 2);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Nœuds importés depuis nodes.csv : 2 (total 2)"));
    kind = FileDropDialog::EdgesCsv;
    emit tab->view->fileDropped(edges);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Relations importées depuis edges.csv : 1 (total 1)"));
    QCOMPARE(tab->scene->edgeItems().size(), 1);
    // The tab in front, the one just added, receives nothing.
    QVERIFY(w.currentTab()->graph.nodes.isEmpty());

    // A failing import: the box, and the items stay as they were.
    QVERIFY(writeTestFile(nodes, QByteArray()));
    kind = FileDropDialog::NodesCsv;
    QGraphicsItem *before = tab->scene->nodeItem(QStringLiteral("n1"));
    emit tab->view->fileDropped(nodes);
    QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Erreur")});
    QCOMPARE(answers.boxTexts, QStringList{QStringLiteral("Fichier vide")});
    // The same item pointer shows that the scene was not rebuilt after the failure.
    QCOMPARE(tab->scene->nodeItem(QStringLiteral("n1")), before);
}

void TestFileDrop::droppedMedia()
{
    QTemporaryDir dir;
    // The file name has two dots, and the media name keeps everything before the last one.
    const QString file = dir.filePath(QStringLiteral("report.final.pdf"));
    QVERIFY(writeTestFile(file, "%PDF"));
    MainWindow w;
    TabContext *tab = w.currentTab();
    addNode(tab->graph, typedNode(QStringLiteral("a"), QStringLiteral("Alpha"), QString(), QPointF(0, 0)));
    addNode(tab->graph, typedNode(QStringLiteral("b"), QStringLiteral("Bravo"), QString(), QPointF(90, 0)));
    // Charlie already holds a media named report.final, so the new one must take another name.
    Node c = typedNode(QStringLiteral("c"), QStringLiteral("Charlie"), QString(), QPointF(0, 90));
    Media held;
    held.name = QStringLiteral("report.final");
    held.file = QStringLiteral("/elsewhere/report.final.doc");
    c.medias = {held};
    addNode(tab->graph, c);
    w.connectSceneItems(tab);

    ProjectAnswers answers;
    // The dialog gets the media kind, Alpha and Charlie ticked, a padded description and an
    // author.
    answers.next = [](QDialog *dlg) {
        auto &d = *static_cast<FileDropDialog *>(dlg);
        chooseKind(d, FileDropDialog::MediaFile);
        tick(d, QStringLiteral("Alpha"));
        tick(d, QStringLiteral("Charlie"));
        namedChild<QLineEdit>(&d, "descriptionEdit")->setText(QStringLiteral(" Rapport final "));
        namedChild<QLineEdit>(&d, "authorEdit")->setText(QStringLiteral("CERT"));
        return int(QDialog::Accepted);
    };
    emit tab->view->fileDropped(file);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Média « report.final.pdf » attaché à 2 nœud(s)."));
    const Node a = tab->graph.nodes.value(QStringLiteral("a"));
    QCOMPARE(a.medias.size(), 1);
    const Media &m = a.medias.first();
    QCOMPARE(m.name, QStringLiteral("report.final"));
    // The media stores the dropped file's absolute path, and no hash is set.
    QCOMPARE(m.file, QFileInfo(file).absoluteFilePath());
    QCOMPARE(m.description, QStringLiteral("Rapport final"));
    QCOMPARE(m.author, QStringLiteral("CERT"));
    // No date was edited, so the dialog's default of today at midnight is stored.
    QCOMPARE(m.date, std::optional<QDateTime>(QDateTime(QDate::currentDate(), QTime(0, 0))));
    QVERIFY(m.sha256.isEmpty());
    QVERIFY(tab->graph.nodes.value(QStringLiteral("b")).medias.isEmpty());
    // Names stay distinct within a node: the project database keys medias by them.
    const Node stored = tab->graph.nodes.value(QStringLiteral("c"));
    QCOMPARE(stored.medias.size(), 2);
    // The second media on Charlie gets the suffix (2).
    QCOMPARE(stored.medias.at(1).name, QStringLiteral("report.final (2)"));
    // The items were rebuilt from the graph.
    QCOMPARE(tab->scene->nodeItem(QStringLiteral("a"))->node().medias.size(), 1);
}

void TestFileDrop::cancelledOrEmptyMediaDrop()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("photo.png"));
    QVERIFY(writePng(file));
    MainWindow w;
    TabContext *tab = w.currentTab();
    addLinkedPair(tab->graph);
    w.connectSceneItems(tab);
    w.statusBar()->clearMessage();
    {
        ProjectAnswers answers; // cancelled
        emit tab->view->fileDropped(file);
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
    }
    ProjectAnswers answers;
    answers.next = [](QDialog *dlg) {
        chooseKind(*static_cast<FileDropDialog *>(dlg), FileDropDialog::MediaFile);
        return int(QDialog::Accepted);
    };
    // The media kind is accepted with no node ticked.
    emit tab->view->fileDropped(file);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Aucun nœud sélectionné pour le média."));
    // No node gains a media.
    for (const Node &n : std::as_const(tab->graph.nodes))
        QVERIFY(n.medias.isEmpty());
}

// A STIX bundle is a file like any other: the three kinds, "CSV de nœuds" chosen.
void TestFileDrop::droppedStixBundleIsOfferedTheThreeKinds()
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("rapport.json"));
    // A minimal bundle with one object; the drop still offers the same three generic kinds.
    QVERIFY(writeTestFile(bundle, R"({"type": "bundle", "id": "bundle--1", "objects": [
        {"type": "threat-actor", "id": "threat-actor--1", "name": "APT"}]})"));
    MainWindow w;
    TabContext *tab = w.currentTab();
    QStringList kinds;
    int chosen = 0;
    ProjectAnswers answers;
    answers.next = [&](QDialog *d) {
        auto *combo = namedChild<QComboBox>(d, "kindCombo");
        for (int i = 0; i < combo->count(); ++i)
            kinds << combo->itemText(i);
        chosen = static_cast<FileDropDialog *>(d)->kind();
        // The dialog is rejected after its kinds are recorded, so nothing is imported.
        return int(QDialog::Rejected);
    };
    emit tab->view->fileDropped(bundle);
    QCOMPARE(kinds, (QStringList{QStringLiteral("CSV de nœuds"), QStringLiteral("CSV de relations"),
                                 QStringLiteral("Média à ajouter à des nœuds")}));
    QCOMPARE(chosen, int(FileDropDialog::NodesCsv));
    QVERIFY(tab->graph.nodes.isEmpty());
}

KALVIO_TEST(TestFileDrop)
#include "tst_filedrop.moc"

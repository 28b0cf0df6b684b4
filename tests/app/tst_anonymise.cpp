/*
 * Tests the "Anonymisation" command. A source tab is filled with three nodes, a relation, three
 * background pictures and two shapes. The command's dialog is answered with its four boxes all
 * checked or all unchecked, and the tab the command opens is compared with the source.
 * graphDifference compares the graphs, and itemsOfKind pairs the scene items of source and copy by
 * stacking position. Other tests check that Cancel opens no tab, that the copy's shapes open no
 * editor, and that saving and reopening the copy keeps its icon and media while leaving the source
 * project's files byte for byte as they were.
 */
#include "projectfixtures.h"

#include "common/graphcompare.h"
#include "common/projectstorefixture.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "canvas/groupshapeitem.h"
#include "canvas/mapitem.h"
#include "canvas/stackingorder.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The picture path the copy is expected to give a node that had an icon file; Bob's empty path and
// Carl's path of blanks do not get it.
const QString kIcon = QStringLiteral("resources:/res/res/kalvio.png");

// Items of one kind on a scene, topmost first.
template<class Item>
QList<Item *> itemsOfKind(QGraphicsScene *scene)
{
    QList<Item *> found;
    const QList<QGraphicsItem *> all = topLevelItemsTopmostFirst(scene);
    for (QGraphicsItem *item : all) {
        // Items are matched on type() against Item::Type rather than cast, and only top-level
        // items are looked at. Because source and copy are both listed in the same topmost-first
        // order, index i of one pairs with index i of the other.
        if (item->type() == Item::Type)
            found.append(static_cast<Item *>(item));
    }
    return found;
}

// The source tab "Case": Alice (an icon file and a media), Bob (no icon), Carl (an icon path of
// blanks) and a relation; a picture with every frame setting, a picture its analyst blanked,
// one whose file went away; a rotated, locked rectangle with a description and an ellipse.
void buildCase(MainWindow &w, TabContext *tab, const QTemporaryDir &dir)
{
    const QString picture = dir.filePath(QStringLiteral("plan.png"));
    const QString gone = dir.filePath(QStringLiteral("gone.png"));
    // Both picture files must exist when their images are added; gone.png is removed only after
    // its MapItem is made.
    QVERIFY(writePng(picture) && writePng(gone, Qt::blue));
    const QString media = dir.filePath(QStringLiteral("note.txt"));
    // The media's content "note" is read back from the saved anonymised project at the end of
    // savedCopyKeepsItsIconsAndLeavesTheSourceAlone.
    QVERIFY(writeTestFile(media, "note"));

    Node alice = makeNode(QStringLiteral("A"), QPointF(-100, 0));
    alice.label = QStringLiteral("Alice");
    alice.mediaPath = picture;
    alice.description = QStringLiteral("témoin");
    Media m;
    m.name = QStringLiteral("note");
    m.file = media;
    alice.medias = {m};
    addNode(tab->graph, alice);
    Node bob = makeNode(QStringLiteral("B"), QPointF(100, 0));
    bob.label = QStringLiteral("Bob");
    addNode(tab->graph, bob);
    Node carl = makeNode(QStringLiteral("C"), QPointF(0, 120));
    carl.label = QStringLiteral("Carl");
    // A path of blanks is a separate case from Bob's empty one; the anonymised copy keeps it as it
    // is and does not swap in kIcon.
    carl.mediaPath = QStringLiteral("  ");
    addNode(tab->graph, carl);
    Edge knows = makeEdge(QStringLiteral("r1"), QStringLiteral("A"), QStringLiteral("B"));
    knows.label = QStringLiteral("connaît");
    addEdge(tab->graph, knows);
    w.connectSceneItems(tab);
    // The copy's tab title is built from this text: "Case" becomes "ANON Case".
    w.tabWidget()->setTabText(w.tabIndexOf(tab), QStringLiteral("Case"));

    GraphScene *scene = tab->scene;
    // Every frame setting frameDifference compares is given a value here. The grid line width and
    // colour are set away from a new image's own values, so a copy that took them is caught.
    MapItem *plan = scene->addBackgroundImage(picture, QPointF(10, 20));
    QVERIFY(plan);
    plan->setLabel(QStringLiteral("Plan"));
    plan->setDescription(QStringLiteral("plan secret"));
    plan->restoreSize(QSizeF(20, 10));
    plan->setRotation(15);
    plan->setZValue(-500);
    plan->setAnchored(true);
    plan->setGridVisible(true);
    plan->setGridStep(20);
    plan->setGridLineWidth(2.5);
    plan->setGridColor(QColor(200, 0, 0, 90));
    MapItem *blanked = scene->addBackgroundImage(picture, QPointF(300, 20));
    QVERIFY(blanked);
    // The analyst's own blanking. With the boxes unchecked, the copy still reloads this image from
    // its file.
    blanked->setAnonymize(true);
    MapItem *lost = scene->addBackgroundImage(gone, QPointF(600, 20));
    // The file goes only after the item exists, which leaves an image whose path leads to nothing.
    // The source save reports it, and reopening refuses to read it.
    QVERIFY(lost && QFile::remove(gone));

    // The rectangle gets a label, an HTML description, colours, a pen, a rotation, a z value and a
    // lock, so shapeDifference has something to check for each. The ellipse keeps its defaults
    // apart from label and position.
    auto *zone = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 120, 60));
    scene->addItem(zone);
    zone->setLabel(QStringLiteral("Zone A"));
    zone->setDescriptionHtml(QStringLiteral("<b>cible</b>"));
    zone->setFillColor(QColor(10, 20, 30, 40));
    zone->setPenColor(Qt::darkGreen);
    zone->setPenWidth(3.5);
    zone->setPos(-50, -80);
    zone->setZValue(-20);
    zone->setRotation(30);
    zone->setLocked(true);
    auto *oval = new GroupShapeItem(GroupShapeItem::Ellipse, QRectF(0, 0, 90, 40));
    scene->addItem(oval);
    oval->setLabel(QStringLiteral("Zone B"));
    oval->setPos(200, 150);
}

// Runs "Anonymisation" with the four boxes set to `checked` (Cancel when `accept` is false).
void anonymise(MainWindow &w, bool checked, bool accept = true)
{
    DialogAnswers answers;
    answers.onExec = [&](QDialog *d) {
        // A box found unchecked rejects the dialog at once, so no copy is made and the caller's
        // tab and content checks then fail.
        for (const char *name : {"anonymiseNodes", "anonymiseRelations", "anonymiseShapes", "anonymiseImages"}) {
            auto *box = namedChild<QCheckBox>(d, name);
            if (!box->isChecked())
                return int(QDialog::Rejected); // every box starts checked
            box->setChecked(checked);
        }
        // The dialog's own button sets its result, which is returned as the exec result, so Cancel
        // takes the same path as a click by the analyst.
        pressButton(d, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        return d->result();
    };
    QAction *entry = menuEntry(w, QStringLiteral("&Outils>Anonymisation"));
    QVERIFY(entry && entry->isEnabled());
    entry->trigger();
    // Exactly one dialog must have run, and its title must be "Anonymisation"; none or a second
    // one fails here.
    QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Anonymisation")});
}

QString sceneLabels(GraphScene *scene)
{
    // Images first, then shapes, each as label/description in stacking order and joined by "|". A
    // whole scene's texts can then be compared before and after with one QCOMPARE.
    QStringList labels;
    for (MapItem *image : itemsOfKind<MapItem>(scene))
        labels << image->label() + QLatin1Char('/') + image->description();
    for (GroupShapeItem *shape : itemsOfKind<GroupShapeItem>(scene))
        labels << shape->label() + QLatin1Char('/') + shape->descriptionHtml();
    return labels.join(QLatin1Char('|'));
}

// The frame settings the copy takes agree; the grid's line width and colour keep a new
// image's own.
QString frameDifference(const MapItem *a, const MapItem *b)
{
    // Returns a word for the first kind of mismatch found, or an empty string when every setting
    // agrees, so the caller can name it in its failure message.
    if (a->pos() != b->pos() || a->rect().size() != b->rect().size())
        return QStringLiteral("position or size");
    if (a->rotation() != b->rotation() || a->zValue() != b->zValue() || a->anchored() != b->anchored())
        return QStringLiteral("rotation, z or anchor");
    if (a->gridVisible() != b->gridVisible() || a->gridStep() != b->gridStep())
        return QStringLiteral("grid");
    // An image built here from nullptr carries a new image's own grid line width and colour. The
    // copy must match these, not the 2.5 and translucent red given to the source in buildCase.
    const MapItem fresh(nullptr);
    if (b->gridLineWidth() != fresh.gridLineWidth() || b->gridColor() != fresh.gridColor())
        return QStringLiteral("grid line taken");
    // The copy is a new item, so the same id would mean the source item was carried over.
    if (a->id() == b->id())
        return QStringLiteral("id not new");
    return QString();
}

QString shapeDifference(const GroupShapeItem *a, const GroupShapeItem *b)
{
    // Same scheme as frameDifference. The copy's description must be empty whether it was
    // anonymised or not, since sceneCopyDifference checks only labels for shapes.
    if (a->kind() != b->kind() || a->rect() != b->rect() || a->pos() != b->pos())
        return QStringLiteral("geometry");
    if (a->rotation() != b->rotation() || a->zValue() != b->zValue() || a->isLocked() != b->isLocked())
        return QStringLiteral("rotation, z or lock");
    if (a->fillColor() != b->fillColor() || a->penColor() != b->penColor() || a->penWidth() != b->penWidth())
        return QStringLiteral("colours");
    if (a->id() == b->id() || !b->descriptionHtml().isEmpty())
        return QStringLiteral("id not new or description copied");
    return QString();
}

// The copy's images and shapes against the source's, in stacking order: frames equal, new ids,
// labels the source ids (anonymised) or its labels, no description where anonymised and never
// a shape's description; an anonymised image is an empty frame without a file.
QString sceneCopyDifference(GraphScene *source, GraphScene *copy, bool anonymised)
{
    const QList<MapItem *> sourceImages = itemsOfKind<MapItem>(source);
    const QList<MapItem *> images = itemsOfKind<MapItem>(copy);
    // The counts are compared first, so the loop below can pair image i of the copy with image i
    // of the source.
    if (images.size() != sourceImages.size())
        return QStringLiteral("%1 images instead of %2").arg(images.size()).arg(sourceImages.size());
    for (int i = 0; i < images.size(); ++i) {
        const MapItem *a = sourceImages.at(i);
        const MapItem *b = images.at(i);
        QString f = frameDifference(a, b);
        // Each further check runs only while f is still empty, so the first mismatch wins. When
        // anonymised, the label must be the source image's id, so "Plan" is replaced by the plan's
        // id.
        if (f.isEmpty() && b->label() != (anonymised ? a->id() : a->label()))
            f = QStringLiteral("label ") + b->label();
        if (f.isEmpty() && b->description() != (anonymised ? QString() : a->description()))
            f = QStringLiteral("description ") + b->description();
        // An anonymised image must carry the anonymize flag and an empty image path, so no picture
        // file reaches the copy.
        if (f.isEmpty() && anonymised && (!b->anonymize() || !b->imagePath().isEmpty()))
            f = QStringLiteral("picture kept");
        if (!f.isEmpty())
            return QStringLiteral("image %1: %2").arg(i).arg(f);
    }
    const QList<GroupShapeItem *> sourceShapes = itemsOfKind<GroupShapeItem>(source);
    const QList<GroupShapeItem *> shapes = itemsOfKind<GroupShapeItem>(copy);
    if (shapes.size() != sourceShapes.size())
        return QStringLiteral("%1 shapes instead of %2").arg(shapes.size()).arg(sourceShapes.size());
    for (int i = 0; i < shapes.size(); ++i) {
        QString f = shapeDifference(sourceShapes.at(i), shapes.at(i));
        // Shapes follow the same label rule as images: the source id when anonymised, else the
        // source label.
        const QString label = anonymised ? sourceShapes.at(i)->id() : sourceShapes.at(i)->label();
        if (f.isEmpty() && shapes.at(i)->label() != label)
            f = QStringLiteral("label ") + shapes.at(i)->label();
        if (!f.isEmpty())
            return QStringLiteral("shape %1: %2").arg(i).arg(f);
    }
    return QString();
}

} // namespace

class TestAnonymise : public QObject
{
    Q_OBJECT

private slots:
    // Cancel in the dialog must leave the window with only its source tab.
    void cancelMakesNoTab()
    {
        QTemporaryDir dir;
        MainWindow w;
        buildCase(w, w.currentTab(), dir);
        anonymise(w, true, false);
        QCOMPARE(w.tabs().size(), 1);
    }

    void everythingAnonymised()
    {
        QTemporaryDir dir;
        MainWindow w;
        TabContext *source = w.currentTab();
        buildCase(w, source, dir);
        // Copied by value before the command runs, so it can be compared with both the copy and
        // the source afterwards.
        const Graph before = source->graph;
        const QString labelsBefore = sceneLabels(source->scene);

        anonymise(w, true);
        QCOMPARE(w.tabs().size(), 2);
        TabContext *copy = w.currentTab();
        QVERIFY(copy != source);
        QCOMPARE(w.tabWidget()->tabText(w.tabIndexOf(copy)), QStringLiteral("ANON Case"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Copie anonymisée créée"));
        // The copy has no database path: it is an unsaved project until saved.
        QVERIFY(copy->dbPath.isEmpty());

        // Labels are the ids, icons the built-in picture where there was one; nothing else moves.
        Graph expected = before;
        // Every node and edge label becomes its id. Only A, which had an icon file, gets kIcon,
        // and B's and C's paths stay as they were.
        for (Node &n : expected.nodes)
            n.label = n.id;
        expected.nodes[QStringLiteral("A")].mediaPath = kIcon;
        for (Edge &e : expected.edges)
            e.label = e.id;
        const QString d = kalviotest::graphDifference(expected, copy->graph);
        QVERIFY2(d.isEmpty(), qPrintable(d));
        // A's item shows the picture loaded from kIcon, while B, without an icon, shows none.
        QVERIFY(!copy->scene->nodeItem(QStringLiteral("A"))->image().isNull());
        QVERIFY(copy->scene->nodeItem(QStringLiteral("B"))->image().isNull());

        const QString items = sceneCopyDifference(source->scene, copy->scene, true);
        QVERIFY2(items.isEmpty(), qPrintable(items));

        // The source tab is as it was.
        const QString unchanged = kalviotest::graphDifference(before, source->graph);
        QVERIFY2(unchanged.isEmpty(), qPrintable(unchanged));
        QCOMPARE(sceneLabels(source->scene), labelsBefore);
        // The source still holds its three images; the command neither removed nor replaced any.
        QCOMPARE(itemsOfKind<MapItem>(source->scene).size(), 3);
    }

    void uncheckedBoxesGiveAPlainCopy()
    {
        QTemporaryDir dir;
        MainWindow w;
        TabContext *source = w.currentTab();
        buildCase(w, source, dir);
        // With every box unchecked a tab titled "ANON Case" still opens, but its graph must equal
        // the source's, and its items keep their labels and descriptions.
        anonymise(w, false);
        TabContext *copy = w.currentTab();
        QCOMPARE(w.tabWidget()->tabText(w.tabIndexOf(copy)), QStringLiteral("ANON Case"));
        const QString d = kalviotest::graphDifference(source->graph, copy->graph);
        QVERIFY2(d.isEmpty(), qPrintable(d));

        const QString items = sceneCopyDifference(source->scene, copy->scene, false);
        QVERIFY2(items.isEmpty(), qPrintable(items));
        const QList<MapItem *> images = itemsOfKind<MapItem>(copy->scene);
        QCOMPARE(images.size(), 3);
        // Topmost first: the picture reloaded (at z -500), the lost one an empty frame, the
        // blanked one reloaded from its file like any picture.
        QCOMPARE(images.at(0)->rect().size(), QSizeF(20, 10));
        // The first image keeps its restored size, is not blanked, has a loaded picture and points
        // at the same file as the source's first image.
        QVERIFY(!images.at(0)->anonymize() && !images.at(0)->pixmap().isNull());
        QCOMPARE(images.at(0)->imagePath(), itemsOfKind<MapItem>(source->scene).at(0)->imagePath());
        QCOMPARE(images.at(1)->pos(), QPointF(600, 20));
        // The image whose file was removed arrives blanked even though no box asked for it.
        QVERIFY(images.at(1)->anonymize());
        QCOMPARE(images.at(2)->pos(), QPointF(300, 20));
        QVERIFY(!images.at(2)->anonymize() && !images.at(2)->pixmap().isNull());
        QCOMPARE(itemsOfKind<GroupShapeItem>(copy->scene).size(), 2);
    }

    // A double click on a shape of the copy opens no shape editor.
    void copiedShapesAreNotEdited()
    {
        QTemporaryDir dir;
        MainWindow w;
        buildCase(w, w.currentTab(), dir);
        anonymise(w, false);
        DialogAnswers answers;
        // Any dialog that opens is rejected and recorded in execTitles. editRequested is emitted
        // by hand on each shape of the current tab, which is the copy.
        answers.onExec = [](QDialog *) { return int(QDialog::Rejected); };
        for (GroupShapeItem *shape : itemsOfKind<GroupShapeItem>(w.currentTab()->scene))
            emit shape->editRequested(shape);
        QVERIFY2(answers.execTitles.isEmpty(), qPrintable(answers.execTitles.join(QLatin1Char('|'))));
    }

    void savedCopyKeepsItsIconsAndLeavesTheSourceAlone()
    {
        QTemporaryDir dir;
        // The pictures and the media live in a folder apart from the projects, so their paths
        // point outside each project.
        QTemporaryDir files;
        const QString sourceProject = dir.filePath(QStringLiteral("Src"));
        {
            MainWindow w;
            buildCase(w, w.currentTab(), files);
            ProjectAnswers answers;
            // The save dialog is answered with this file, which ends up inside dir/Src, the folder
            // sourceProject names.
            answers.saveFileAnswer = dir.filePath(QStringLiteral("Src.kalvio.db"));
            w.saveProjectAs();
            // Saved, with a word for the picture whose file was removed.
            QCOMPARE(answers.boxTitles, QStringList{QStringLiteral("Sauvegarde")});
            const QString told = answers.boxTexts.value(0);
            QVERIFY2(told.startsWith(QStringLiteral("Projet enregistré.")) && told.contains(QLatin1String("Image de fond")),
                     qPrintable(told));
        }
        // Every file of the source project is read into bytes now, so the last lines can prove
        // that opening, anonymising and saving the copy changed none of them.
        const QStringList sourceFiles = filesBelow(sourceProject);
        QVERIFY(sourceFiles.contains(QStringLiteral("Src.kalvio.db")));
        QHash<QString, QByteArray> bytes;
        for (const QString &f : sourceFiles)
            bytes.insert(f, readTestFile(sourceProject + QLatin1Char('/') + f));

        const QString anonProject = dir.filePath(QStringLiteral("Anon"));
        {
            MainWindow w;
            {
                // The lost picture's path leads out of the project: it is not read, and said.
                ProjectAnswers opening;
                // Opening the source reports the missing gone.png in one box, which is scoped so
                // that it answers only this opening.
                QVERIFY(w.openInvestigationIntoTab(w.currentTab(), sourceProject));
                QCOMPARE(opening.boxTitles, QStringList{QStringLiteral("Ouverture du projet")});
                QVERIFY2(opening.boxTexts.value(0).contains(QStringLiteral("gone.png")),
                         qPrintable(opening.boxTexts.value(0)));
            }
            // The copy is saved under dir/Anon, in the same layout as the source, and this time
            // without any message box.
            anonymise(w, true);
            ProjectAnswers answers;
            answers.saveFileAnswer = dir.filePath(QStringLiteral("Anon.kalvio.db"));
            w.saveProjectAs();
            QVERIFY(answers.boxTexts.isEmpty());
            QCOMPARE(w.currentTab()->dbPath, anonProject + QStringLiteral("/Anon.kalvio.db"));
        }
        {
            MainWindow w;
            TabContext *tab = w.currentTab();
            // A fresh window reopens the anonymised project from disk, so what follows comes from
            // the saved file and not from memory.
            QVERIFY(w.openInvestigationIntoTab(tab, anonProject));
            const Node alice = tab->graph.nodes.value(QStringLiteral("A"));
            QCOMPARE(alice.label, QStringLiteral("A"));
            QCOMPARE(alice.mediaPath, kIcon);
            QVERIFY(!tab->scene->nodeItem(QStringLiteral("A"))->image().isNull());
            // The media stays on the node. Its file was copied into the Anon folder and still
            // holds "note".
            QCOMPARE(alice.medias.size(), 1);
            QVERIFY2(alice.medias.at(0).file.startsWith(anonProject + QLatin1Char('/')),
                     qPrintable(alice.medias.at(0).file));
            QCOMPARE(readTestFile(alice.medias.at(0).file), QByteArray("note"));
            // The blanked pictures come back as empty frames, their files never copied.
            const QList<MapItem *> images = itemsOfKind<MapItem>(tab->scene);
            QCOMPARE(images.size(), 3);
            for (const MapItem *image : images)
                QVERIFY(image->anonymize() && image->pixmap().isNull());
        }

        // The source project's file list and each file's bytes must be exactly what they were
        // before the copy was made.
        QCOMPARE(filesBelow(sourceProject), sourceFiles);
        for (const QString &f : sourceFiles)
            QVERIFY2(readTestFile(sourceProject + QLatin1Char('/') + f) == bytes.value(f), qPrintable(f));
    }
};

KALVIO_TEST(TestAnonymise)
#include "tst_anonymise.moc"

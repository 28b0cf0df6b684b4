/*
 * Tests the drawing mode that DrawEventFilter adds to a graph view. Arming a rectangle or ellipse
 * mode sets a cross cursor and no drag mode. A left drag shows a dashed preview and, on release,
 * leaves a GroupShapeItem, after which the filter turns itself off and the previous drag mode
 * comes back. DrawFixture shows the window, resets the view transform and sends synthesized mouse
 * events to it. Other tests cover the right-button cancel, one filter per view, removal and
 * reinstall, and the shape editor opened by a double click. SceneCheck brackets each test.
 */
#include "mainwindowfixtures.h"

#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "app/draweventfilter.h"
#include "canvas/groupshapeeditdialog.h"
#include "canvas/groupshapeitem.h"

#include <QGraphicsRectItem>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

namespace {

// The window shown, its current view unscaled, so that whole scene points map to whole
// viewport points and back exactly.
struct DrawFixture
{
    // Shown for real, since the view must be exposed before mouse events are mapped.
    MainWindow w;
    TabContext *tab = nullptr;
    GraphView *view = nullptr;

    // Returns false if the window never gets exposed; callers wrap it in QVERIFY.
    bool setUp()
    {
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return false;
        tab = w.currentTab();
        view = tab->view;
        // Removes any zoom, so scene and viewport points differ by at most a shift.
        view->resetTransform();
        return true;
    }
    // Gives the view's filter, installing one when it has none, as the reinstall test relies on. A
    // null view gives null.
    DrawEventFilter *filter() const { return DrawEventFilter::forView(view, tab->scene); }
    QPoint at(const QPointF &scenePoint) const { return view->mapFromScene(scenePoint); }

    // The pressed button is also the only one held.
    bool press(const QPointF &p, Qt::MouseButton b = Qt::LeftButton)
    {
        return sendViewMouse(*view, QEvent::MouseButtonPress, at(p), b, b);
    }
    bool move(const QPointF &p, Qt::MouseButtons held = Qt::LeftButton)
    {
        // A move carries no button of its own, only the buttons still held.
        return sendViewMouse(*view, QEvent::MouseMove, at(p), Qt::NoButton, held);
    }
    bool release(const QPointF &p, Qt::MouseButton b = Qt::LeftButton)
    {
        // After the release no button is held.
        return sendViewMouse(*view, QEvent::MouseButtonRelease, at(p), b, Qt::NoButton);
    }
    // One move only, so the preview jumps straight from the start point to the end point.
    void drag(const QPointF &from, const QPointF &to)
    {
        press(from);
        move(to);
        release(to);
    }
    // Press, release, double click, release: the scene only takes a double click as such on
    // the item that got the press before it.
    void doubleClick(const QPointF &p)
    {
        press(p);
        release(p);
        sendViewMouse(*view, QEvent::MouseButtonDblClick, at(p), Qt::LeftButton, Qt::LeftButton);
        release(p);
    }

    // The scene's items of one kind (by their type() value).
    template<class T>
    QList<T *> itemsOf() const
    {
        // Matches type() exactly, so subclasses that declare their own Type are left out.
        // previews() counts plain QGraphicsRectItem entries only.
        QList<T *> out;
        for (QGraphicsItem *item : tab->scene->items()) {
            if (item->type() == T::Type)
                out.append(static_cast<T *>(item));
        }
        return out;
    }
    QList<GroupShapeItem *> shapes() const { return itemsOf<GroupShapeItem>(); }
    QList<QGraphicsRectItem *> previews() const { return itemsOf<QGraphicsRectItem>(); }
    // Drawing mode off, its cursor gone, the former drag mode back, no preview left.
    bool idle(QGraphicsView::DragMode former = QGraphicsView::RubberBandDrag) const
    {
        // The hand drag mode brings its own cursor back with it.
        const bool cursorBack = former == QGraphicsView::ScrollHandDrag
                                    ? view->viewport()->cursor().shape() == Qt::OpenHandCursor
                                    : !view->viewport()->testAttribute(Qt::WA_SetCursor);
        // Requiring no preview catches a preview rectangle left behind after a cancel or a
        // removal.
        return filter()->mode() == DrawEventFilter::Off && cursorBack
               && view->dragMode() == former && previews().isEmpty();
    }
    // A shape drawn with the filter on (10, 10, 100, 50).
    GroupShapeItem *drawRectangle()
    {
        // Gives null unless exactly one shape is in the scene, so it only suits scenes that had no
        // shapes.
        filter()->setMode(DrawEventFilter::RectangleMode);
        drag(QPointF(10, 10), QPointF(110, 60));
        const QList<GroupShapeItem *> all = shapes();
        return all.size() == 1 ? all.first() : nullptr;
    }
};

} // namespace

// Needed so that GroupShapeItem::Kind can be a column for addColumn and QFETCH.
Q_DECLARE_METATYPE(GroupShapeItem::Kind)

class TestDrawShapes : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    // SceneCheck starts watching before the test and checks when it ends.
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void drawing_data();
    void drawing();
    void previewFollowsTheDragAndRightButtonCancels();
    void switchingShapeKeepsTheFirstDragMode();
    void pressOnItemsDrawsInstead();
    void oneFilterPerViewAndReinstalledAfterRemoval();
    void editorWritesTheValuesBack();
    void editorCancelledOrShapeGone();
    void lockedShapeIsEditedAndStaysLocked();
    void shapesNotDrawnHereHaveNoEditor();
};

void TestDrawShapes::drawing_data()
{
    // mode is passed to setMode as an int; the rows use 1 for rectangles and 2 for ellipses.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("made");
    QTest::addColumn<GroupShapeItem::Kind>("kind");
    QTest::addColumn<QRectF>("rect");

    const QRectF r(10, 10, 100, 50);
    QTest::newRow("rectangle") << 1 << QPointF(10, 10) << QPointF(110, 60) << true
                               << GroupShapeItem::Rectangle << r;
    // Dragging up and to the left normalises to the same rect as the first row.
    QTest::newRow("rectangle up and left") << 1 << QPointF(110, 60) << QPointF(10, 10) << true
                                           << GroupShapeItem::Rectangle << r;
    // x runs -40..60 and y runs 20 down to -30, giving the rect (-40, -30, 100, 50).
    QTest::newRow("ellipse") << 2 << QPointF(-40, 20) << QPointF(60, -30) << true
                             << GroupShapeItem::Ellipse << QRectF(-40, -30, 100, 50);
    // A 3 by 3 shape is kept, while a side of 2 (12 - 10) in the rows below discards the drag. A
    // click gives 0 by 0.
    QTest::newRow("smallest") << 1 << QPointF(10, 10) << QPointF(13, 13) << true
                              << GroupShapeItem::Rectangle << QRectF(10, 10, 3, 3);
    QTest::newRow("click") << 1 << QPointF(10, 10) << QPointF(10, 10) << false
                           << GroupShapeItem::Rectangle << QRectF();
    QTest::newRow("too narrow") << 2 << QPointF(10, 10) << QPointF(12, 80) << false
                                << GroupShapeItem::Ellipse << QRectF();
    QTest::newRow("too flat") << 1 << QPointF(10, 10) << QPointF(200, 12) << false
                              << GroupShapeItem::Rectangle << QRectF();
}

void TestDrawShapes::drawing()
{
    QFETCH(int, mode);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, made);
    QFETCH(GroupShapeItem::Kind, kind);
    QFETCH(QRectF, rect);

    DrawFixture f;
    QVERIFY(f.setUp());
    f.filter()->setMode(mode);
    // Arming swaps the view's drag mode for NoDrag and shows a cross cursor.
    QCOMPARE(f.view->dragMode(), QGraphicsView::NoDrag);
    QCOMPARE(f.view->viewport()->cursor().shape(), Qt::CrossCursor);

    QVERIFY(f.press(from));
    // The preview exists as soon as the button goes down, before any move.
    QCOMPARE(f.previews().size(), 1);
    QVERIFY(f.move(to));
    QVERIFY(f.release(to));
    // Whether or not a shape was made, the release ends the mode and restores the view.
    QVERIFY(f.idle());

    const QList<GroupShapeItem *> shapes = f.shapes();
    if (!made) {
        QVERIFY(shapes.isEmpty());
        // The next drag is an ordinary one again: nothing is drawn.
        f.drag(QPointF(0, 0), QPointF(150, 150));
        QVERIFY(f.shapes().isEmpty());
        return;
    }
    QCOMPARE(shapes.size(), 1);
    GroupShapeItem *shape = shapes.first();
    QCOMPARE(shape->kind(), kind);
    QCOMPARE(shape->rect(), rect);
    // The drag is stored as the rect in scene coordinates, with the item left at (0, 0).
    QCOMPARE(shape->pos(), QPointF(0, 0));
    // Placed at z -1000, below the nodes.
    QCOMPARE(shape->zValue(), -1000.0);
    QVERIFY(shape->isSelected());
    QVERIFY(!shape->parentItem());
    // One mode, one shape: another drag does not draw.
    f.drag(QPointF(200, 200), QPointF(300, 300));
    QCOMPARE(f.shapes().size(), 1);
}

void TestDrawShapes::previewFollowsTheDragAndRightButtonCancels()
{
    DrawFixture f;
    QVERIFY(f.setUp());
    f.filter()->setMode(DrawEventFilter::RectangleMode);

    // A right click while armed changes nothing and is left to the view.
    f.press(QPointF(5, 5), Qt::RightButton);
    f.release(QPointF(5, 5), Qt::RightButton);
    // A right click leaves the armed mode as it was.
    QCOMPARE(f.filter()->mode(), int(DrawEventFilter::RectangleMode));
    QVERIFY(f.previews().isEmpty());

    f.press(QPointF(10, 10));
    f.move(QPointF(50, 40));
    QCOMPARE(f.previews().size(), 1);
    QGraphicsRectItem *preview = f.previews().first();
    // From (10,10) to (50,40): 40 by 30.
    QCOMPARE(preview->rect(), QRectF(10, 10, 40, 30));
    QCOMPARE(preview->pen().style(), Qt::DashLine);
    QCOMPARE(preview->brush().style(), Qt::NoBrush);
    QVERIFY(preview->zValue() >= 1000000);
    f.move(QPointF(0, -20));
    // Moving above and to the left of the start normalises the preview: x 0..10, y -20..10.
    QCOMPARE(preview->rect(), QRectF(0, -20, 10, 30));

    // The right button during the drag cancels it.
    f.press(QPointF(0, -20), Qt::RightButton);
    QVERIFY(f.release(QPointF(0, -20), Qt::RightButton));
    QVERIFY(f.idle());
    QVERIFY(f.shapes().isEmpty());
    f.release(QPointF(0, -20)); // the left button comes up later: nothing happens
    QVERIFY(f.shapes().isEmpty());
}

void TestDrawShapes::switchingShapeKeepsTheFirstDragMode()
{
    DrawFixture f;
    QVERIFY(f.setUp());
    // Saved as the mode to restore when the filter first arms.
    f.view->setDragMode(QGraphicsView::ScrollHandDrag);
    f.filter()->setMode(DrawEventFilter::RectangleMode);
    // Re-arming with another shape keeps the mode saved first (ScrollHandDrag), not the NoDrag the
    // first arming set.
    f.filter()->setMode(DrawEventFilter::EllipseMode);
    QCOMPARE(f.view->dragMode(), QGraphicsView::NoDrag);
    f.drag(QPointF(10, 10), QPointF(110, 60));
    QVERIFY(f.idle(QGraphicsView::ScrollHandDrag));
    QCOMPARE(f.shapes().size(), 1);
    QCOMPARE(f.shapes().first()->kind(), GroupShapeItem::Ellipse);

    // Turning the mode off while dragging removes the preview and restores everything.
    f.filter()->setMode(DrawEventFilter::RectangleMode);
    f.press(QPointF(0, 0));
    f.move(QPointF(80, 80));
    // Turning the mode off mid-drag, with the button still held, drops the preview and restores
    // the hand drag mode.
    f.filter()->setMode(DrawEventFilter::Off);
    QVERIFY(f.idle(QGraphicsView::ScrollHandDrag));
    QCOMPARE(f.shapes().size(), 1);
}

void TestDrawShapes::pressOnItemsDrawsInstead()
{
    DrawFixture f;
    QVERIFY(f.setUp());
    fillGraph(f.tab->graph, {{QStringLiteral("a"), QPointF(40, 40)},
                             {QStringLiteral("b"), QPointF(400, 40)}});
    f.w.connectSceneItems(f.tab);
    // A locked shape behind everything, covering both nodes and every point the drags use.
    auto *locked = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(-100, -100, 600, 400));
    f.tab->scene->addItem(locked);
    locked->setZValue(-1000);
    locked->setLocked(true);
    // A movable shape at the default z, above the locked one.
    auto *free = new GroupShapeItem(GroupShapeItem::Ellipse, QRectF(150, 100, 80, 80));
    f.tab->scene->addItem(free);

    // Drags that start on a node and on a movable shape move neither of them.
    f.filter()->setMode(DrawEventFilter::RectangleMode);
    // Starts on node a: the rect is 100 by 50 from (40,40).
    f.drag(QPointF(40, 40), QPointF(140, 90));
    f.filter()->setMode(DrawEventFilter::EllipseMode);
    // Starts inside the free ellipse (150..230 both ways): the rect is 70 by 60 from (190,140).
    f.drag(QPointF(190, 140), QPointF(260, 200));

    QCOMPARE(f.tab->scene->nodeItem(QStringLiteral("a"))->pos(), QPointF(40, 40));
    QCOMPARE(f.tab->graph.nodes.value(QStringLiteral("a")).pos, QPointF(40, 40));
    QCOMPARE(free->pos(), QPointF(0, 0));
    QCOMPARE(locked->pos(), QPointF(0, 0));
    QVERIFY(!f.tab->scene->nodeItem(QStringLiteral("a"))->isSelected());
    const QList<GroupShapeItem *> shapes = f.shapes();
    // Four shapes: the locked one, the free one and the two drawn here.
    QCOMPARE(shapes.size(), 4);
    QList<QRectF> drawn;
    for (GroupShapeItem *s : shapes) {
        if (s != locked && s != free)
            drawn.append(s->rect());
    }
    QVERIFY(drawn.contains(QRectF(40, 40, 100, 50)));
    QVERIFY(drawn.contains(QRectF(190, 140, 70, 60)));
    // Shapes lie under the nodes.
    QVERIFY(f.tab->scene->nodeItem(QStringLiteral("a"))->zValue() > -1000);
}

void TestDrawShapes::oneFilterPerViewAndReinstalledAfterRemoval()
{
    DrawFixture f;
    QVERIFY(f.setUp());
    // A null view gets no filter.
    QVERIFY(!DrawEventFilter::forView(nullptr, f.tab->scene));
    DrawEventFilter *first = f.filter();
    QVERIFY(first);
    QCOMPARE(DrawEventFilter::forView(f.view, f.tab->scene), first);
    // The filter is a child of its view, so findChildren counts it.
    QCOMPARE(f.view->findChildren<DrawEventFilter *>().size(), 1);

    // Every new tab's view has its own.
    f.w.addNewTab();
    TabContext *second = f.w.currentTab();
    QVERIFY(second != f.tab);
    QCOMPARE(second->view->findChildren<DrawEventFilter *>().size(), 1);
    // The second tab's view gets a filter of its own, not the first tab's.
    QVERIFY(DrawEventFilter::forView(second->view, nullptr) != first);
    // Back to the first tab, so the fixture's view is the shown one that receives the mouse
    // events.
    f.w.tabWidget()->setCurrentIndex(f.w.tabIndexOf(f.tab));

    // Removed while dragging (as before a project load): everything is restored and the
    // viewport is no longer watched.
    QPointer<DrawEventFilter> gone(first);
    first->setMode(DrawEventFilter::RectangleMode);
    f.press(QPointF(0, 0));
    f.move(QPointF(50, 50));
    // Removal deletes the filter, as the QPointer going null shows, and undoes the armed state
    // mid-drag.
    DrawEventFilter::removeFromView(f.view);
    QVERIFY(!gone);
    QVERIFY(f.previews().isEmpty());
    QCOMPARE(f.view->dragMode(), QGraphicsView::RubberBandDrag);
    QVERIFY(!f.view->viewport()->testAttribute(Qt::WA_SetCursor));
    // With no filter left, an ordinary drag draws nothing.
    f.drag(QPointF(0, 0), QPointF(80, 80));
    QVERIFY(f.shapes().isEmpty());

    // The next request installs a fresh filter that draws.
    QVERIFY(f.drawRectangle());
    QCOMPARE(f.view->findChildren<DrawEventFilter *>().size(), 1);
}

void TestDrawShapes::editorWritesTheValuesBack()
{
    DrawFixture f;
    QVERIFY(f.setUp());
    GroupShapeItem *shape = f.drawRectangle();
    QVERIFY(shape);
    shape->setLabel(QStringLiteral("Avant"));

    BoxAnswers answers;
    QString shownId, shownLabel;
    int shownWidth = 0;
    QString html;
    // Reads what the dialog shows, edits every field and accepts. colorAnswer is set before each
    // colour button click as the answer the colour picker gives.
    answers.next = [&](QDialog *d) {
        auto *dialog = qobject_cast<GroupShapeEditDialog *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        shownId = namedChild<QLabel>(dialog, "idLabel")->text();
        shownLabel = namedChild<QLineEdit>(dialog, "labelEdit")->text();
        shownWidth = namedChild<QSpinBox>(dialog, "widthSpin")->value();
        namedChild<QLineEdit>(dialog, "labelEdit")->setText(QStringLiteral("Périmètre C2"));
        // The alpha of the fill is expected to survive the round trip.
        answers.colorAnswer = QColor(0x80, 0x10, 0x20, 0x40);
        namedChild<QPushButton>(dialog, "fillButton")->click();
        answers.colorAnswer = QColor(0x00, 0x66, 0xcc);
        namedChild<QPushButton>(dialog, "penButton")->click();
        namedChild<QSpinBox>(dialog, "widthSpin")->setValue(7);
        namedChild<QTextEdit>(dialog, "descEdit")->setHtml(QStringLiteral("<b>Serveurs</b> du réseau"));
        // Taken from the dialog, because QTextEdit rewrites the markup it is given.
        html = dialog->descriptionHtml();
        return int(QDialog::Accepted);
    };

    // (15,52) lies inside the drawn rect (10..110 by 10..60).
    f.doubleClick(QPointF(15, 52));
    QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Propriétés de la forme")});
    QCOMPARE(shownId, shape->id());
    QCOMPARE(shownLabel, QStringLiteral("Avant"));
    // A freshly drawn shape has a pen width of 2.
    QCOMPARE(shownWidth, 2);

    QCOMPARE(shape->label(), QStringLiteral("Périmètre C2"));
    QCOMPARE(shape->fillColor(), QColor(0x80, 0x10, 0x20, 0x40));
    QCOMPARE(shape->penColor(), QColor(0x00, 0x66, 0xcc));
    QCOMPARE(shape->penWidth(), 7.0);
    QCOMPARE(shape->descriptionHtml(), html);
    QVERIFY(html.contains(QStringLiteral("Serveurs")));
    // Editing leaves the geometry alone.
    QCOMPARE(shape->rect(), QRectF(10, 10, 100, 50));
    QCOMPARE(shape->pos(), QPointF(0, 0));
}

void TestDrawShapes::editorCancelledOrShapeGone()
{
    DrawFixture f;
    QVERIFY(f.setUp());
    GroupShapeItem *shape = f.drawRectangle();
    QVERIFY(shape);
    const QColor fill = shape->fillColor();

    BoxAnswers answers;
    answers.next = [&](QDialog *d) {
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("Ignoré"));
        namedChild<QSpinBox>(d, "widthSpin")->setValue(12);
        return int(QDialog::Rejected);
    };
    f.doubleClick(QPointF(15, 52));
    QCOMPARE(answers.execTitles.size(), 1);
    // Rejected edits are not written back.
    QVERIFY(shape->label().isEmpty());
    QCOMPARE(shape->penWidth(), 2.0);
    QCOMPARE(shape->fillColor(), fill);
    QVERIFY(shape->descriptionHtml().isEmpty());

    // The shape deleted while its editor is open: the accepted values go nowhere.
    answers.next = [&](QDialog *d) {
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("Perdu"));
        delete shape;
        return int(QDialog::Accepted);
    };
    // The shape is a QObject, so QPointer can see it being deleted.
    QPointer<GroupShapeItem> watch(shape);
    // Called directly rather than through a double click, so the shape can be deleted during exec.
    f.w.onShapeEditRequested(shape);
    QVERIFY(!watch);
    QVERIFY(f.shapes().isEmpty());
    f.w.onShapeEditRequested(nullptr); // nothing
    // The null call opened no dialog: the two titles come from the two edits above.
    QCOMPARE(answers.execTitles.size(), 2);
}

void TestDrawShapes::lockedShapeIsEditedAndStaysLocked()
{
    DrawFixture f;
    QVERIFY(f.setUp());
    GroupShapeItem *shape = f.drawRectangle();
    QVERIFY(shape);
    shape->setLocked(true);

    BoxAnswers answers;
    answers.next = [&](QDialog *d) {
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("Zone figée"));
        answers.colorAnswer = QColor(Qt::red);
        namedChild<QPushButton>(d, "penButton")->click();
        namedChild<QSpinBox>(d, "widthSpin")->setValue(5);
        return int(QDialog::Accepted);
    };
    f.doubleClick(QPointF(15, 52));
    QCOMPARE(answers.execTitles.size(), 1);
    QCOMPARE(shape->label(), QStringLiteral("Zone figée"));
    QCOMPARE(shape->penColor(), QColor(Qt::red));
    QCOMPARE(shape->penWidth(), 5.0);
    // The edit keeps the lock; while locked, the pen is drawn dotted with the edited colour and
    // width.
    QVERIFY(shape->isLocked());
    QCOMPARE(shape->pen().style(), Qt::DotLine);
    // The presses of the double click did not move it.
    QCOMPARE(shape->pos(), QPointF(0, 0));
}

void TestDrawShapes::shapesNotDrawnHereHaveNoEditor()
{
    DrawFixture f;
    QVERIFY(f.setUp());
    // Added straight to the scene rather than drawn through the filter.
    auto *loaded = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(10, 10, 100, 50));
    f.tab->scene->addItem(loaded);
    QSignalSpy requests(loaded, &GroupShapeItem::editRequested);
    BoxAnswers answers;
    f.doubleClick(QPointF(15, 52));
    // The item asks for an editor once, but no dialog opens for it.
    QCOMPARE(requests.size(), 1);
    QVERIFY(answers.execTitles.isEmpty());
}

KALVIO_TEST(TestDrawShapes)
#include "tst_drawshapes.moc"

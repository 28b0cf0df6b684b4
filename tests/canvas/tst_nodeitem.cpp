/*
 * Tests the graph node item and the label it carries. Type ids and per-shape outline geometry are
 * checked first. The node is then rendered alone on a scene through renderNode and pixelAt, and
 * pixels are sampled for fills, outlines, selection and hypothesis overlays, the group halo and
 * the media badges. Several tests follow how setNode updates the label, the anchoring, the image
 * and the position of an existing item. Image tests cover which path spellings load, the raster
 * cache per device pixel ratio, and reuse of a decoded file while its modification time stays the
 * same.
 */
#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"

#include "canvas/canvaslabel.h"
#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Needed so that QTest::addColumn<NodeShape> can store shapes in data rows.
Q_DECLARE_METATYPE(NodeShape)

namespace {

// A 160 x 160 window centred on the node's origin, wide enough for a body of radius 50 plus its
// outline and badges.
const QRectF kView(-80, -80, 160, 160);
// Expected colours at one point just outside the body, where the selection overlay (amber) or the
// hypothesis overlay (blue) covers the white background.
const QColor kAmberOverWhite(255, 225, 155);
const QColor kBlueOverWhite(208, 227, 255);

// A node of size 2 (radius 50) alone on a scene, drawn at 1:1.
QImage renderNode(const Node &n, NodeItem **out = nullptr, QGraphicsScene *into = nullptr)
{
    QGraphicsScene local;
    // A caller-supplied scene keeps the item alive after the call, so the item can be re-rendered
    // or inspected. Set out only together with into, because the local scene deletes its items
    // when it goes out of scope.
    QGraphicsScene &scene = into ? *into : local;
    auto *item = new NodeItem(n);
    scene.addItem(item);
    if (out)
        *out = item;
    return renderScene(scene, kView);
}

} // namespace

class TestNodeItem : public QObject
{
    Q_OBJECT

private slots:
    void kindsOfItems()
    {
        NodeItem node(makeNode(QStringLiteral("a")));
        // 66538 is QGraphicsItem::UserType (65536) + 1002.
        QCOMPARE(node.type(), 66538);
        QCOMPARE(int(NodeItem::Type), QGraphicsItem::UserType + 1002);
        const int edgeKind = EdgeItem::Type;
        QVERIFY(edgeKind > QGraphicsItem::UserType);
        // The edge kind must differ from the node kind (+1002) and from the other values checked
        // here.
        for (int other : {1001, 1002, 4242})
            QVERIFY(edgeKind != QGraphicsItem::UserType + other);
        EdgeItem edge(&node, &node, makeEdge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("a")));
        QCOMPARE(edge.type(), edgeKind);
    }

    void outlines()
    {
        // Size 2 hexagon: vertices 50 from the centre, the first straight above it.
        const QPainterPath hex = NodeItem::outline(NodeShape::Hexagon, 50);
        // The overlay outline is the same shape grown by 3.6, so its top vertex moves from -50 to
        // -53.6.
        QCOMPARE(QPointF(hex.elementAt(0)), QPointF(0, -50));
        for (int i = 0; i < 6; ++i)
            QVERIFY(qAbs(QLineF(QPointF(), hex.elementAt(i)).length() - 50) < 1e-9);
        const QPainterPath overlay = NodeItem::outline(NodeShape::Hexagon, 50 + 3.6);
        QCOMPARE(QPointF(overlay.elementAt(0)), QPointF(0, -53.6));

        // The triangle's corners lie on the square of side 2r, not on a circle: the apex is at (0,
        // -r) and the base corners at (±r, r).
        const QPainterPath tri = NodeItem::outline(NodeShape::Triangle, 10);
        QCOMPARE(QPointF(tri.elementAt(0)), QPointF(0, -10));
        QCOMPARE(QPointF(tri.elementAt(1)), QPointF(10, 10));
        QCOMPARE(QPointF(tri.elementAt(2)), QPointF(-10, 10));
        // The element count is the number of vertices plus one closing element: 5 + 1 for the
        // pentagon and 8 + 1 for the octagon.
        QCOMPARE(NodeItem::outline(NodeShape::Pentagon, 10).elementCount(), 6); // closed
        QCOMPARE(NodeItem::outline(NodeShape::Octagon, 10).elementCount(), 9);
        QCOMPARE(NodeItem::outline(NodeShape::Square, 10).boundingRect(), QRectF(-10, -10, 20, 20));
    }

    void shapesAreDrawn_data()
    {
        QTest::addColumn<NodeShape>("shape");
        QTest::addColumn<bool>("topLeft");    // (-45, -45)
        QTest::addColumn<bool>("lowerRight"); // (40, 40)
        QTest::addColumn<bool>("right");      // (45, 0)
        // With r = 50, (45, 0) is inside the circle and the octagon, whose widest x is 50 cos
        // 22.5° ≈ 46.2, but outside the hexagon, whose widest x is 43.3. (40, 40) is inside the
        // triangle, whose half-width at y = 40 is 45. (-45, -45) is about 63.6 from the centre, so
        // only the square reaches it.
        QTest::newRow("circle") << NodeShape::Circle << false << false << true;
        QTest::newRow("square") << NodeShape::Square << true << true << true;
        QTest::newRow("triangle") << NodeShape::Triangle << false << true << false;
        QTest::newRow("pentagon") << NodeShape::Pentagon << false << false << false;
        QTest::newRow("hexagon") << NodeShape::Hexagon << false << false << false;
        QTest::newRow("octagon") << NodeShape::Octagon << false << false << true;
    }

    void shapesAreDrawn()
    {
        QFETCH(NodeShape, shape);
        QFETCH(bool, topLeft);
        QFETCH(bool, lowerRight);
        QFETCH(bool, right);
        // The label is hidden so that only the body's pixels can be red.
        Node n = makeNode(QStringLiteral("n"), QPointF(), shape, QColor(200, 0, 0));
        n.size = 2.0;
        n.showLabel = false;
        const QImage img = renderNode(n);
        auto filled = [&](double x, double y) {
            return near(pixelAt(img, kView, QPointF(x, y)), QColor(200, 0, 0));
        };
        QVERIFY(filled(0, 0));
        QVERIFY(filled(0, -44)); // every shape reaches up to its top vertex
        QCOMPARE(filled(-45, -45), topLeft);
        QCOMPARE(filled(40, 40), lowerRight);
        QCOMPARE(filled(45, 0), right);
        // A point 56 below the centre is beyond every shape's radius of 50 and its outline.
        QVERIFY(!filled(0, 56));
    }

    void colours()
    {
        Node n = makeNode(QStringLiteral("n"));
        n.size = 2.0;
        n.color = QColor(0, 120, 0);
        QVERIFY(near(pixelAt(renderNode(n), kView, QPointF(0, 0)), QColor(0, 120, 0), 5));
        n.color = QColor(); // invalid: the default light grey
        QVERIFY(near(pixelAt(renderNode(n), kView, QPointF(0, 0)), QColor("#f5f5f5"), 3));
        // The outline is black (dashed for a hypothesis, still dark where drawn).
        n.color = Qt::white;
        const QImage img = renderNode(n);
        // The point (-50, 0) lies on the body's edge, where the outline is drawn.
        QVERIFY(pixelAt(img, kView, QPointF(-50, 0)).lightness() < 140);
    }

    void sizesAndBounds_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("group");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QRectF>("bounds");
        // The body rect is the radius plus 3.5 on every side and 17 more to the right. For size 1
        // that gives a left edge of -28.5 and a width of 25 + 3.5 + 25 + 3.5 + 17 = 74.
        QTest::newRow("size 1") << 1.0 << false << 25.0 << QRectF(-28.5, -28.5, 74, 57);
        QTest::newRow("size 2") << 2.0 << false << 50.0 << QRectF(-53.5, -53.5, 124, 107);
        // A zero or negative size gives radius 0, leaving only the margins.
        QTest::newRow("size 0") << 0.0 << false << 0.0 << QRectF(-3.5, -3.5, 24, 7);
        QTest::newRow("negative") << -1.0 << false << 0.0 << QRectF(-3.5, -3.5, 24, 7);
        // A collapsed group also gains 17 below, so its rect is square: 74 x 74.
        QTest::newRow("collapsed group") << 1.0 << true << 25.0 << QRectF(-28.5, -28.5, 74, 74);
    }

    void sizesAndBounds()
    {
        QFETCH(double, size);
        QFETCH(bool, group);
        QFETCH(double, radius);
        QFETCH(QRectF, bounds);
        Node n = makeNode(QStringLiteral("n"));
        n.size = size;
        n.isGroup = group;
        NodeItem item(n);
        QCOMPARE(item.radius(), radius);
        QCOMPARE(item.bodyRect(), bounds);
        // The label sits centred, 4 units under the body; the item's bounds cover both, so
        // that the label is drawn and wiped with it, but a press on the label misses the node.
        QCOMPARE(item.label().pos(), QPointF(0, radius + 4));
        QVERIFY(item.label().isVisible());
        // The label widens boundingRect but not shape, so painting and wiping cover the label
        // while hit tests only see the body.
        QCOMPARE(item.boundingRect(), bounds.united(item.label().rect()));
        QCOMPARE(item.shape().boundingRect(), bounds);
    }

    void expandedGroupBoundsAndHalo()
    {
        Node n = makeNode(QStringLiteral("g"));
        n.isGroup = true;
        n.expanded = true;
        n.size = 2.0;
        n.showLabel = false;
        NodeItem *item = nullptr;
        QGraphicsScene scene;
        const QImage img = renderNode(n, &item, &scene);
        const QRectF b = item->boundingRect();
        // Grown by 8 for the halo, raised for the badge, room for the media badges.
        QCOMPARE(b.left(), -61.5);
        // The left edge is -50 - 3.5 - 8 for the halo. The top lies further up than the halo alone
        // would reach, and the right and bottom edges keep the extra 17 for the badges.
        QVERIFY(b.top() < -61.5 - 6);
        QCOMPARE(b.right(), 61.5 + 17);
        QCOMPARE(b.bottom(), 61.5 + 17);
        // Light blue halo between the body and r + 8; the item raises itself once painted.
        QVERIFY(near(pixelAt(img, kView, QPointF(0, 55)), QColor(217, 244, 255), 30));
        // The z value is only checked after painting, since the item raises itself to 999 when
        // painted.
        QCOMPARE(item->zValue(), 999.0);
    }

    void overlays()
    {
        Node n = makeNode(QStringLiteral("n"));
        n.size = 2.0;
        n.showLabel = false;
        QGraphicsScene scene;
        NodeItem *item = nullptr;
        QImage img = renderNode(n, &item, &scene);
        // (52, 0) is 2 outside the body, where the overlay ring is drawn; before selection it is
        // still background.
        QVERIFY(near(pixelAt(img, kView, QPointF(52, 0)), Qt::white, 3));

        item->setSelected(true);
        // Selecting raises the item to z 1000, and deselecting returns it to 0.
        QCOMPARE(item->zValue(), 1000.0);
        img = renderScene(scene, kView);
        QVERIFY(near(pixelAt(img, kView, QPointF(52, 0)), kAmberOverWhite, 12));
        item->setSelected(false);
        QCOMPARE(item->zValue(), 0.0);

        n.hypothesis = true;
        item->setNode(n);
        img = renderScene(scene, kView);
        // The hypothesis overlay shows after setNode without selection.
        QVERIFY(near(pixelAt(img, kView, QPointF(52, 0)), kBlueOverWhite, 12));
    }

    void mediaBadges()
    {
        const QColor blue(66, 133, 244), orange(255, 140, 0), green(76, 175, 80);
        Node n = makeNode(QStringLiteral("n"));
        n.size = 2.0;
        n.showLabel = false;
        // Left part of each badge disc, beside its white play glyph.
        const QPointF upper(41.5, -47), lower(41.5, 47);
        // The upper badge is absent until the node has a media, and then shows blue.
        QVERIFY(!near(pixelAt(renderNode(n), kView, upper), blue));
        n.medias.append(Media{});
        QVERIFY(near(pixelAt(renderNode(n), kView, upper), blue, 10));

        // A group: orange for its own medias, green when a member has medias.
        Graph g;
        Node group = makeNode(QStringLiteral("g"));
        group.isGroup = true;
        group.size = 2.0;
        group.showLabel = false;
        // A member id absent from the graph is skipped: only m3, which has a media, makes the
        // lower badge green.
        group.groupMembers = {QStringLiteral("m1"), QStringLiteral("missing"), QStringLiteral("m3")};
        addNode(g, makeNode(QStringLiteral("m1")));
        Node m3 = makeNode(QStringLiteral("m3"));
        m3.medias.append(Media{});
        addNode(g, m3);
        // Member medias are looked up through a GraphScene holding the graph; a plain scene cannot
        // see them (see the last check).
        GraphScene scene;
        scene.setGraph(&g);
        QImage img = renderNode(group, nullptr, &scene);
        QVERIFY(near(pixelAt(img, kView, lower), green, 10));
        QVERIFY(!near(pixelAt(img, kView, upper), orange));

        group.medias.append(Media{});
        // A fresh scene, because the first group item is still in `scene` and would be drawn under
        // the new one.
        GraphScene scene2;
        scene2.setGraph(&g);
        img = renderNode(group, nullptr, &scene2);
        QVERIFY(near(pixelAt(img, kView, upper), orange, 10));
        QVERIFY(near(pixelAt(img, kView, lower), green, 10));

        // Outside a graph scene only the group's own medias show.
        img = renderNode(group);
        // Only the upper badge, from the group's own media, shows on a plain scene.
        QVERIFY(near(pixelAt(img, kView, upper), orange, 10));
        QVERIFY(!near(pixelAt(img, kView, lower), green));
    }

    void labels()
    {
        Node n = makeNode(QStringLiteral("n"));
        n.label = QStringLiteral("Serveur");
        n.description = QStringLiteral("  hôte compromis ");
        NodeItem item(n);
        QCOMPARE(item.label().toPlainText(), QStringLiteral("Serveur"));
        QVERIFY(item.label().isVisible());
        QVERIFY(item.boundingRect().contains(item.label().rect()));
        // The tooltip is the id, the label, a blank line, then the description with its outer
        // spaces trimmed.
        QCOMPARE(item.toolTip(), QStringLiteral("n\nServeur\n\nhôte compromis"));

        // A hidden label leaves the item's bounds to the body.
        n.showLabel = false;
        item.setNode(n);
        QVERIFY(!item.label().isVisible());
        // A label is hidden when showLabel is false or the label text is empty.
        QCOMPARE(item.boundingRect(), item.bodyRect());
        n.showLabel = true;
        n.label.clear();
        item.setNode(n);
        QVERIFY(!item.label().isVisible());
        QCOMPARE(item.boundingRect(), item.bodyRect());
        // setNode keeps the tooltip made at construction.
        QCOMPARE(item.toolTip(), QStringLiteral("n\nServeur\n\nhôte compromis"));

        n.label = QStringLiteral("Renommé");
        n.size = 2.0;
        item.setNode(n);
        QCOMPARE(item.label().toPlainText(), QStringLiteral("Renommé"));
        // With size 2, the radius is 50, so the label sits at 50 + 4.
        QCOMPARE(item.label().pos(), QPointF(0, 54));
        QVERIFY(item.boundingRect().contains(item.label().rect()));

        QPalette p;
        p.setColor(QPalette::WindowText, Qt::magenta);
        // The label takes its default text colour from the palette's WindowText.
        item.onAppPaletteChanged(p);
        QCOMPARE(item.label().defaultTextColor(), QColor(Qt::magenta));
    }

    void labelWidths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Nœud 12345");
        QTest::newRow("kerned pairs") << QStringLiteral("AVAWAYToTa");
        QTest::newRow("accents") << QStringLiteral("Ünïcödé Ǆ ŀ");
        QTest::newRow("combining mark") << QStringLiteral("e\u0301te\u0301");
        QTest::newRow("other script") << QStringLiteral("\u0645\u062D\u0645\u062F \u4E2D\u6587");
        QTest::newRow("tab") << QStringLiteral("a\tb");
    }

    // A label's rectangle holds its text as shaped and drawn, whichever way its width is
    // found; kerning left out makes it wider by a little at most.
    void labelWidths()
    {
        QFETCH(QString, text);
        CanvasLabel label(CanvasLabel::Anchor::Centre);
        label.setPlainText(text);
        const double shaped = QFontMetricsF(CanvasLabel::font()).horizontalAdvance(text);
        // The label's rectangle adds kMargin on each side of its text.
        const double inner = label.boundingRect().width() - 2 * CanvasLabel::kMargin;
        // Allows 1 unit of rounding below the shaped advance, and up to 12 % plus 1 above it for
        // unkerned measuring.
        QVERIFY2(inner >= shaped - 1.0 && inner <= 1.12 * shaped + 1.0,
                 qPrintable(QStringLiteral("%1 against %2").arg(inner).arg(shaped)));
    }

    void multiLineLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("line feed") << QStringLiteral("Serveur\nParis");
        QTest::newRow("carriage return and line feed") << QStringLiteral("Serveur\r\nParis");
        QTest::newRow("carriage return") << QStringLiteral("Serveur\rParis");
    }

    // Each line of a label is drawn on a row of its own, as a text item draws it.
    void multiLineLabels()
    {
        QFETCH(QString, text);
        QGraphicsScene scene;
        Node a = makeNode(QStringLiteral("a"));
        a.label = QStringLiteral("Serveur");
        a.size = 0; // a body of no size: only the label inks the area below
        Node b = a;
        b.id = QStringLiteral("b");
        b.label = text;
        auto *one = new NodeItem(a);
        auto *two = new NodeItem(b);
        scene.addItem(one);
        scene.addItem(two);
        two->setPos(0, 96); // its label's top at y = 100
        // Line-break characters are kept in the label's text as given.
        QCOMPARE(two->label().toPlainText(), text);
        const QRectF ra = one->label().boundingRect();
        const QRectF rb = two->label().boundingRect();
        // The longest line of the two-line label is "Serveur", the same text as the one-line
        // label, so the widths match.
        QCOMPARE(rb.width(), ra.width()); // the longest line, not the whole text on one row
        // The extra height must be close to a full line, which shows that all three line-break
        // forms start a new row.
        QVERIFY(rb.height() > ra.height() + 0.8 * QFontMetricsF(CanvasLabel::font()).lineSpacing());

        // Ink in both halves of the two-line label, drawn in the palette's text colour.
        const QRectF area(-100, 90, 200, 80);
        // The body has size 0, so any ink in this area belongs to a label.
        const QImage img = renderScene(scene, area);
        const QColor ink = two->label().defaultTextColor();
        auto inkBetween = [&](double top, double bottom) {
            for (double y = top; y < bottom; ++y) {
                for (double x = rb.left(); x < rb.right(); ++x) {
                    // The wide tolerance accepts antialiased glyph pixels as ink.
                    if (near(pixelAt(img, area, QPointF(x, y)), ink, 100))
                        return true;
                }
            }
            return false;
        };
        // Ink in the upper and lower halves shows that both lines are painted.
        QVERIFY(inkBetween(100 + rb.top(), 100 + rb.center().y()));
        QVERIFY(inkBetween(100 + rb.center().y(), 100 + rb.bottom()));
    }

    void imagePaths()
    {
        QTemporaryDir dir;
        const QString file = writeImage(dir.filePath(QStringLiteral("img.png")), Qt::red);
        QVERIFY(!file.isEmpty());
        const QString builtIn = QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png");
        QVERIFY2(!QImage(builtIn).isNull(), "built-in test resource missing");

        // Forms that must load: a plain path, the same path with outer spaces, a file URL, the
        // path with backslashes except for a leading slash, and a "resources:" path naming the
        // built-in Qt resource checked above.
        const QStringList loads = {
            file,
            QStringLiteral("  ") + file + QStringLiteral(" "),
            QUrl::fromLocalFile(file).toString(),
            QString(file).replace(QLatin1Char('/'), QLatin1Char('\\')).replace(0, 1, QStringLiteral("/")),
            QStringLiteral("resources:/qt-project.org/qmessagebox/images/qtlogo-64.png"),
        };
        for (const QString &path : loads) {
            Node n = makeNode(QStringLiteral("n"));
            n.mediaPath = path;
            NodeItem item(n);
            QVERIFY2(!item.image().isNull(), qPrintable(path));
            QCOMPARE(item.image().format(), QImage::Format_ARGB32_Premultiplied);
        }
        for (const QString &path : {QStringLiteral("   "), dir.filePath(QStringLiteral("none.png")),
                                    QStringLiteral("resources:/nothing/here.png")}) {
            Node n = makeNode(QStringLiteral("n"));
            n.mediaPath = path;
            QVERIFY2(NodeItem(n).image().isNull(), qPrintable(path));
        }
        // A text file is no image.
        QFile text(dir.filePath(QStringLiteral("notes.png")));
        // A file with a .png name but text content must fail to load.
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("pas une image");
        text.close();
        Node n = makeNode(QStringLiteral("n"));
        n.mediaPath = text.fileName();
        QVERIFY(NodeItem(n).image().isNull());
    }

    void imageDrawing()
    {
        QTemporaryDir dir;
        Node n = makeNode(QStringLiteral("n"), QPointF(), NodeShape::Circle, QColor(0, 0, 200));
        n.size = 2.0;
        n.showLabel = false;
        n.mediaPath = writeImage(dir.filePath(QStringLiteral("red.png")), Qt::red);

        QGraphicsScene scene;
        NodeItem *item = nullptr;
        QImage img = renderNode(n, &item, &scene);
        QVERIFY(near(pixelAt(img, kView, QPointF(0, 0)), Qt::red, 10));
        QVERIFY(near(pixelAt(img, kView, QPointF(-50, 0)), Qt::white, 60)); // white outline
        // A second render at the same device pixel ratio reuses the cached raster.
        QCOMPARE(item->imageCacheBuilds(), 1);
        img = renderScene(scene, kView);
        QCOMPARE(item->imageCacheBuilds(), 1);
        // Another device pixel ratio needs another raster.
        QImage hiDpi(320, 320, QImage::Format_ARGB32_Premultiplied);
        // A device pixel ratio of 2 forces one more raster build.
        hiDpi.setDevicePixelRatio(2.0);
        {
            QPainter p(&hiDpi);
            scene.render(&p, QRectF(0, 0, 160, 160), kView);
        }
        QCOMPARE(item->imageCacheBuilds(), 2);

        // Polygons never show the image.
        n.shape = NodeShape::Hexagon;
        QVERIFY(near(pixelAt(renderNode(n), kView, QPointF(0, 0)), QColor(0, 0, 200), 5));

        // A hypothesis shows the image under a translucent blue disc.
        n.shape = NodeShape::Circle;
        n.hypothesis = true;
        const QColor c = pixelAt(renderNode(n), kView, QPointF(0, 0));
        // Red from the image blended with the translucent blue disc: red stays high and blue sits
        // midway.
        QVERIFY(c.red() > 150 && c.blue() > 60 && c.blue() < 140);
    }

    void unchangedImageFilesAreNotReadAgain()
    {
        QTemporaryDir dir;
        // BMP files of one size have one byte size, so only the time tells them apart.
        const QString path = writeImage(dir.filePath(QStringLiteral("pic.bmp")), Qt::red, "BMP");
        // The "BMP" format argument makes both writes produce files of equal byte size.
        QVERIFY(!path.isEmpty());
        const QDateTime stamp = QFileInfo(path).lastModified();
        Node n = makeNode(QStringLiteral("n"));
        n.mediaPath = path;
        // The first load decodes red and keeps the result for this path.
        QCOMPARE(NodeItem(n).image().pixelColor(0, 0), QColor(Qt::red));

        QVERIFY(!writeImage(path, Qt::blue, "BMP").isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The file now holds blue, but restoring the old modification time makes it look
        // unchanged.
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        f.close();
        // Same path, same time: the image decoded before is used.
        QCOMPARE(NodeItem(n).image().pixelColor(0, 0), QColor(Qt::red));

        QVERIFY(f.open(QIODevice::ReadWrite));
        // A modification time 5 s later makes the file be read again, giving blue.
        QVERIFY(f.setFileTime(stamp.addSecs(5), QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(NodeItem(n).image().pixelColor(0, 0), QColor(Qt::blue));
    }

    void movingAndAnchoring()
    {
        QGraphicsScene scene;
        auto *item = new NodeItem(makeNode(QStringLiteral("a")));
        scene.addItem(item);
        QSignalSpy committed(item, &NodeItem::positionCommitted);
        QSignalSpy fixed(item, &NodeItem::anchoredPositionFixed);

        item->setPos(30, 40);
        // setPos reports the node id and the new position, and updates node().pos.
        QCOMPARE(committed.count(), 1);
        QCOMPARE(committed.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(committed.at(0).at(1).toPointF(), QPointF(30, 40));
        QCOMPARE(item->node().pos, QPointF(30, 40));

        item->setAnchored(true);
        QCOMPARE(fixed.count(), 1);
        QCOMPARE(fixed.at(0).at(1).toPointF(), QPointF(30, 40));
        // An anchored item is no longer movable, and even setPos leaves it where it is, without a
        // commit.
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
        item->setPos(100, 100);
        QCOMPARE(item->pos(), QPointF(30, 40));
        QCOMPARE(committed.count(), 1);
        item->setAnchored(true); // unchanged: nothing
        QCOMPARE(fixed.count(), 1);

        // setNode frees the item when the node is no longer anchored; it does not move it.
        Node n = item->node();
        n.anchored = false;
        n.pos = QPointF(-70, -70);
        item->setNode(n);
        // setNode takes the new pos into node() only; the item stays at (30, 40) until it is
        // moved.
        QCOMPARE(item->pos(), QPointF(30, 40));
        QCOMPARE(item->node().pos, QPointF(-70, -70));
        QVERIFY(!item->isAnchored());
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
        item->setPos(0, 0);
        // Once freed, the item commits moves again.
        QCOMPARE(committed.count(), 2);
    }
};

KALVIO_TEST(TestNodeItem)
#include "tst_nodeitem.moc"

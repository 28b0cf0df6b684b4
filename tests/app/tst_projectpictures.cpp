/*
 * Writes one picture's bytes to four places: a node's picture, a map background, an image in a
 * shape's description, and an icon under the working folder's icons tree. It then stores the
 * project, opens it in a MainWindow and records, place by place, whether each spot drew a red
 * picture. Before writing, the row's placeholders are swapped for a real FIFO, a picture outside
 * the project and that picture's open descriptor. Dialogs the window opens on the way are answered
 * by answers.next, which reads their pictures and closes them. The run then checks the list of
 * places, the map preview pin's size, that under 64 MB were read and that the FIFO never had a
 * reader.
 */
#include "editingfixtures.h"
#include "projectfixtures.h"

#include "common/fakehttpserver.h"
#include "common/fifoguard.h"
#include "common/picturefixtures.h"
#include "common/projectstorefixture.h"
#include "common/scopedhome.h"
#include "common/scopedserviceurl.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "canvas/groupshapeeditdialog.h"
#include "canvas/groupshapeitem.h"
#include "canvas/mapitem.h"
#include "canvas/mapmarkeritem.h"
#include "components/network/componentopenstreetmapdialog.h"
#include "editing/iconpickerdialog.h"
#include "editing/nodeeditdialog.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Reads the resource the document holds for src as a QPixmap; a resource that is missing or is not
// a pixmap gives a null QImage.
QImage documentPicture(QTextDocument *document, const QString &src)
{
    return qvariant_cast<QPixmap>(document->resource(QTextDocument::ImageResource, QUrl(src))).toImage();
}

// Returns the first entry of scene->items() that casts to Item, in the order items() gives them
// (descending stacking order by default), or nullptr when none does; every caller checks the
// result with QVERIFY.
template<class Item>
Item *firstItem(QGraphicsScene *scene)
{
    for (QGraphicsItem *item : scene->items()) {
        if (auto *found = dynamic_cast<Item *>(item))
            return found;
    }
    return nullptr;
}

// The map preview a test opened, taken off the screen.
std::unique_ptr<QWidget> takePreview()
{
    // Matches on the exact window title and hands the widget to a unique_ptr, so the caller
    // deletes the preview when it goes out of scope; returns nullptr when no top-level window has
    // that title.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("OpenStreetMap — aperçu"))
            return std::unique_ptr<QWidget>(w);
    }
    return nullptr;
}

// The working folder, where the icon picker looks for its "icons" folder, for a while.
class WorkingFolder
{
public:
    // The folder in use is saved before switching so the destructor can go back to it; copying is
    // deleted so two objects never restore the same folder twice.
    explicit WorkingFolder(const QString &path) : previous_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~WorkingFolder() { QDir::setCurrent(previous_); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    QString previous_;
};

} // namespace

// A project folder received from elsewhere whose pictures are drawings (SVG) naming files: a
// FIFO, a picture outside the folder, an open file by its /proc/self/fd name. Wherever the
// window draws a picture the project or its folder names, such a drawing is an unreadable
// picture (a node in its fill colour, an empty image, no icon) and nothing it names is opened;
// plain drawings, drawings with "data:" pictures and pictures under any suffix show.
class TestProjectPictures : public QObject
{
    Q_OBJECT

private slots:
    void picturesOfAProject_data()
    {
        // @fifo@: a FIFO; @outside@: a picture outside the project; @fd@: that picture open,
        // by its /proc/self/fd name; @zeros@ at the end: zeros up to several gigabytes in the
        // files. The map preview's pin: its size, none when invalid.
        QTest::addColumn<QString>("name");
        // Each row gives the file name the picture is written under, its bytes with placeholders,
        // whether every place but the map preview must show it red, and the pin size the preview
        // must give.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QSize>("pin");
        // png is the red picture's PNG bytes; own is the pin size expected when the pin is read as
        // pixels, drawn the size expected when it is read as a drawing.
        const QByteArray png = encodedImage(redPicture(), "PNG");
        // hostile is used as it stands under two suffixes and, base64-encoded, inside a data: URL
        // in a third row, so the same FIFO reference is tried directly and nested.
        const QByteArray hostile = drawingNaming("@fifo@");
        const QSize own(16, 12);
        const QSize drawn(128, 128);
        QTest::newRow("drawing naming a FIFO") << "good.png" << hostile << false << QSize();
        QTest::newRow("the same named .svg") << "good.svg" << hostile << false << QSize();
        QTest::newRow("drawing naming a picture outside") << "good.png" << drawingNaming("@outside@") << false << QSize();
        QTest::newRow("drawing naming an open file by /proc/self/fd")
            << "good.png" << drawingNaming("@fd@") << false << QSize();
        QTest::newRow("drawing in a data: URL naming a FIFO")
            << "good.png" << drawingNaming("data:image/svg+xml;base64," + hostile.toBase64()) << false << QSize();
        QTest::newRow("style sheet instruction naming a FIFO")
            << "good.svg" << QByteArray("<?xml-stylesheet type=\"text/css\" href=\"@fifo@\"?>") + redDrawing()
            << false << QSize();
        // Rows ending in @zeros@ lose the placeholder and have zeros appended to each file; the 64
        // MB read limit further down fails a row whose reader goes through them.
        QTest::newRow("drawing's start, then gigabytes of zeros") << "good.svg" << drawingStart() + "@zeros@" << false
                                                                  << QSize();
        QTest::newRow("the same named .png") << "good.png" << drawingStart() + "@zeros@" << false << QSize();
        QTest::newRow("plain drawing") << "good.svg" << redDrawing() << true << drawn;
        // The pin is read as its suffix says: at its own size, or none for pixels named .svg.
        QTest::newRow("plain drawing named .png") << "good.png" << redDrawing() << true << own;
        // A PNG named .svg shows red everywhere else but gives no pin: QSize() here expects "map
        // preview: no" and a null marker icon.
        QTest::newRow("PNG named .svg") << "good.svg" << png << true << QSize();
        QTest::newRow("drawing with a data: picture")
            << "good.svg" << drawingNaming("data:image/png;base64," + png.toBase64()) << true << drawn;
        QTest::newRow("draw.io hyperlink") << "good.svg" << drawioHyperlinkDrawing() << true << drawn;
        QTest::newRow("Graphviz hyperlink") << "good.svg" << graphvizHyperlinkDrawing() << true << drawn;
        QTest::newRow("empty hyperlink") << "good.svg" << emptyHyperlinkDrawing() << true << drawn;
        QTest::newRow("PNG named .jpg") << "good.jpg" << png << true << own;
        QTest::newRow("JPEG") << "good.jpg" << encodedImage(redPicture(), "JPEG") << true << own;
    }

    void picturesOfAProject()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        QFETCH(QSize, pin);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The FIFO lives in the temporary folder; fifo.readers() must still be 0 at the end, so
        // opening it for reading in any place fails the row.
        const FifoGuard fifo(dir.filePath(QStringLiteral("tube")));
        QVERIFY(fifo.isValid());
        const QString outside = dir.filePath(QStringLiteral("secret.png"));
        QVERIFY(redPicture().save(outside));
        // The outside picture stays open for the whole test, so the descriptor number put in place
        // of @fd@ names a live file under /proc/self/fd.
        QFile open(outside);
        QVERIFY(open.open(QIODevice::ReadOnly));
        bytes.replace("@fifo@", QFile::encodeName(dir.filePath(QStringLiteral("tube"))))
            .replace("@outside@", QFile::encodeName(outside))
            .replace("@fd@", "/proc/self/fd/" + QByteArray::number(open.handle()));

        // The picture as the node's picture, a background image, a picture of a shape's
        // description (by name and as a "data:" URL) and an icon of the icon folder.
        const QString project = dir.filePath(QStringLiteral("Cas"));
        const QString nodePicture = project + QStringLiteral("/nodes/A/") + name;
        const QString mapPicture = project + QStringLiteral("/maps/m1/") + name;
        const QString shapePicture = project + QStringLiteral("/shapes/") + name;
        const QString icon = dir.filePath(QStringLiteral("icons/réseau/") + name);
        // "@zeros@" is seven bytes: chop(7) strips it only when it ends the bytes, and chop(0)
        // leaves every other row as it is.
        const bool zeros = bytes.endsWith("@zeros@");
        bytes.chop(zeros ? 7 : 0);
        // The same bytes go to all four places; thanks to the ||, addZeros runs only for zeros
        // rows.
        for (const QString &file : {nodePicture, mapPicture, shapePicture, icon}) {
            QVERIFY(writeTestFile(file, bytes));
            QVERIFY(!zeros || addZeros(file));
        }
        // mediaPath makes the picture node A's own; the latitude and longitude give A a place, so
        // the OpenStreetMap preview draws a marker for it.
        Graph graph = twoNodeCaseGraph();
        Node &a = graph.nodes[QStringLiteral("A")];
        a.mediaPath = nodePicture;
        a.geoLat = 48.8566;
        a.geoLon = 2.3522;
        const QString db = saveTestProject(dir.path(), QStringLiteral("Cas"), graph);
        QVERIFY(!db.isEmpty());
        // dataUrl carries the already chopped bytes inline, so the shape's description holds the
        // picture twice, once by file path and once as a data: URL.
        const QString dataUrl = QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(bytes.toBase64());
        const QString html = QStringLiteral("<p><img src=\"%1\"/><img src=\"%2\"/></p>").arg(shapePicture, dataUrl);
        {
            // Rows are written straight into the saved database. The block destroys OtherProgram
            // before the window opens it. The map file is named relative to the project folder.
            const OtherProgram other(db);
            QVERIFY(other.exec(QStringLiteral("INSERT INTO maps(file,uuid,label,w,h) VALUES('maps/m1/%1','m1','Plan',16,12)")
                                   .arg(name)));
            QVERIFY(other.exec(QStringLiteral("INSERT INTO shapes(uuid, kind, x, y, w, h, px, py, z, rotation, label, "
                                              "desc_html, fill, pen_color, pen_width, locked) VALUES('s1', 'rect', 0, "
                                              "0, 300, 200, 0, 0, 0, 0, 'forme', '%1', NULL, NULL, 2, 0)")
                                   .arg(html)));
        }

        ScopedHome home; // a tile cache of its own
        // Any tile request reaches the local server, whose fallback answers every path with a
        // 256×256 PNG; ScopedServiceUrl points the MapTiles service there, so the preview needs no
        // network.
        FakeHttpServer server;
        server.setFallback(FakeHttpResponse::typed("image/png", encodedImage(QImage(256, 256, QImage::Format_RGB32), "PNG")));
        ScopedServiceUrl tiles(Service::MapTiles, server.baseUrl());
        // With the temporary folder as working folder, the icon picker's "icons" folder is the one
        // holding icons/réseau/<name>.
        const WorkingFolder working(dir.path());
        MainWindow w;
        ProjectAnswers answers;
        answers.fileAnswer = db;
        // Where each picture showed ("name: yes" or "name: no"), place by place.
        QStringList seen;
        // Each call appends "place: yes" when isRed holds for the image and "place: no" otherwise;
        // the order of calls is the order compared with expected.
        const auto see = [&seen](const char *place, const QImage &picture) {
            seen.append(QLatin1String(place) + (isRed(picture) ? QStringLiteral(": yes") : QStringLiteral(": no")));
        };
        // Shape and node editors have their pictures read and are rejected. The icon picker
        // selects its first icon and is accepted. The OpenStreetMap options are set to one tile
        // and accepted. Any other dialog is rejected. The node editor's button opens the picker
        // inside it, so "icon picker" is recorded between the two node editor entries.
        answers.next = [&](QDialog *d) {
            if (auto *editor = qobject_cast<GroupShapeEditDialog *>(d)) {
                QTextDocument *document = namedChild<QTextEdit>(editor, "descEdit")->document();
                see("shape editor", documentPicture(document, shapePicture));
                see("shape editor, data: URL", documentPicture(document, dataUrl));
                return int(QDialog::Rejected);
            }
            if (auto *editor = qobject_cast<NodeEditDialog *>(d)) {
                see("node editor", namedChild<QLabel>(editor, "previewLabel")->pixmap().toImage());
                namedChild<QPushButton>(editor, "iconsButton")->click();
                see("node editor, icon picked", namedChild<QLabel>(editor, "previewLabel")->pixmap().toImage());
                return int(QDialog::Rejected);
            }
            if (auto *picker = qobject_cast<IconPickerDialog *>(d)) {
                auto *tree = namedChild<QTreeWidget>(picker, "iconTree");
                // Only one file is written under icons, so the first child of the first top-level
                // entry is that picture.
                QTreeWidgetItem *item = tree->topLevelItem(0)->child(0);
                see("icon picker", item->icon(0).pixmap(48, 48).toImage());
                tree->setCurrentItem(item);
                return int(QDialog::Accepted);
            }
            if (auto *options = qobject_cast<ComponentOpenStreetMapDialog *>(d)) {
                // One tile across and one down keeps the preview to a single tile from the fake
                // server.
                namedChild<QSpinBox>(options, "tilesWideSpin")->setValue(1);
                namedChild<QSpinBox>(options, "tilesHighSpin")->setValue(1);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        // A negative count means the read total is unavailable, and the test stops before opening
        // anything.
        const qint64 before = bytesReadSoFar();
        QVERIFY(before >= 0);
        w.openProject();
        // No message box may appear while the project opens, even for rows whose pictures are
        // unreadable.
        QCOMPARE(answers.boxTitles, QStringList());
        QGraphicsScene *scene = w.currentScene();
        see("node", w.currentScene()->nodeItem(QStringLiteral("A"))->image());
        auto *map = firstItem<MapItem>(scene);
        QVERIFY(map);
        see("background image", map->pixmap().toImage());
        auto *shape = firstItem<GroupShapeItem>(scene);
        QVERIFY(shape);
        QCOMPARE(shape->descriptionHtml(), html);
        see("shape", documentPicture(shape->descriptionItem()->document(), shapePicture));
        see("shape, data: URL", documentPicture(shape->descriptionItem()->document(), dataUrl));
        // The shape editor, then the node editor with its icon picker, then the OpenStreetMap
        // dialog: this call order is the order listed in expected.
        w.onShapeEditRequested(shape);
        w.currentScene()->nodeItem(QStringLiteral("A"))->setSelected(true);
        w.editSelectedNode();
        w.openComponentOpenStreetMap();
        // The preview opens as a top-level window of its own, found by title; taking it makes this
        // test own and delete it.
        const std::unique_ptr<QWidget> preview = takePreview();
        QVERIFY(preview);
        auto *marker = firstItem<MapMarkerItem>(preview->findChild<QGraphicsView *>()->scene());
        QVERIFY(marker);
        see("map preview", marker->icon().toImage());
        // Files, the database and the tiles: a few MB, not the gigabytes of zeros.
        QVERIFY2(bytesReadSoFar() - before < (qint64(64) << 20), qPrintable(QString::number(bytesReadSoFar() - before)));

        // Every place but the map preview expects the row's shown; the preview follows pin, since
        // a PNG named .svg shows everywhere else yet gives no pin.
        QStringList expected;
        for (const char *place : {"node", "background image", "shape", "shape, data: URL", "shape editor",
                                  "shape editor, data: URL", "node editor", "icon picker", "node editor, icon picked"})
            expected.append(QLatin1String(place) + (shown ? QStringLiteral(": yes") : QStringLiteral(": no")));
        expected.append(pin.isValid() ? QStringLiteral("map preview: yes") : QStringLiteral("map preview: no"));
        QCOMPARE(seen, expected);
        // A null icon counts as an invalid QSize, so QSize() rows need a null icon and the others
        // an icon of exactly that size, e.g. 128×128 for a drawing.
        QCOMPARE(marker->icon().isNull() ? QSize() : marker->icon().size(), pin);
        QCOMPARE(fifo.readers(), 0);
    }
};

KALVIO_TEST(TestProjectPictures)
#include "tst_projectpictures.moc"

/*
 * Tests the OpenStreetMap component from tile arithmetic to the finished preview. latLonToTile,
 * tileBlockAround and latLonToWorldPixel are checked against worked numbers. buildTileMosaic is
 * run against a fake tile server, covering its disk cache, pauses and failures. applyImageFilters
 * is checked pixel by pixel, and the options dialog for its defaults and tint chooser. Whole runs
 * go through MapRunFixture, which points the map tile service at the fake server, answers each
 * dialog through DialogAnswers and keeps the preview for inspection. Each fixture gets a fresh
 * home folder, so the tile cache starts empty, and the second run in defaultRun depends on the
 * first having filled it.
 */
#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/graphfixtures.h"
#include "common/runrecorder.h"
#include "common/scopedconfig.h"
#include "common/scopedhome.h"
#include "common/scopedserviceurl.h"
#include "common/scopedtimezone.h"
#include "common/testregistry.h"

#include "components/componentprogressdialog.h"
#include "components/network/componentopenstreetmap.h"
#include "components/network/componentopenstreetmapdialog.h"
#include "components/network/osmtilecache.h"
#include "components/network/osmtiles.h"
#include "components/network/pacedrequests.h"
#include "model/configfile.h"
#include "net/requestpacer.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonObject>
#include <QPainter>
#include <QTimeZone>
#include <QPointer>
#include <QPushButton>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

namespace {

// A PNG tile of `size` pixels: `colour` everywhere but its top left quarter, which is `corner`.
QByteArray pngTile(const QColor &colour, int size = 256, const QColor &corner = QColor())
{
    // A fixed 32-bit format so colours compare exactly after decoding; with size 128 the corner is
    // 64 pixels, which mosaicCells expects to see scaled to 128.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    if (corner.isValid()) {
        QPainter painter(&image);
        // From (0, 0) over a size/2 square: the top left quarter only.
        painter.fillRect(0, 0, size / 2, size / 2, corner);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded into memory; these bytes are the body the fake server sends.
    image.save(&buffer, "PNG");
    return bytes;
}

// A tile as the tile server sends it: PNG, with its expiry headers when given.
FakeHttpResponse pngAnswer(const QByteArray &png, const FakeHttpHeaders &headers = {})
{
    FakeHttpResponse r = FakeHttpResponse::typed("image/png", png);
    // Assigned whole, so the default empty list sends a tile with no expiry header, which the
    // cache keeps for 7 days.
    r.headers = headers;
    return r;
}

// Typed into every options dialog by MapRunFixture; defaultRun expects it inside the default
// User-Agent.
const QString kContact = QStringLiteral("analyste@kalvio-enquete.fr");

// Returns the first visible progress dialog among the top-level widgets, or nullptr. Tests call it
// from onRequest while a tile is being served, and after run() to check that the window has gone.
ComponentUtils::ComponentProgressDialog *openProgressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *progress = qobject_cast<ComponentUtils::ComponentProgressDialog *>(w); progress && progress->isVisible())
            return progress;
    }
    return nullptr;
}

// A map run against the fake tile server, its options set by `options` and accepted unless
// `acceptOptions` is false.
struct MapRunFixture
{
    // The tile cache lives in the home folder's cache: a fresh one for each fixture.
    ScopedHome home;
    FakeHttpServer server;
    // Declared after server, so server.baseUrl() already exists when the map tile service is
    // pointed at it for the fixture's lifetime.
    ScopedServiceUrl tiles{Service::MapTiles, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    Graph graph;
    // Called on the options dialog after kContact is typed, so it can overwrite the contact, as
    // userAgent does.
    std::function<void(ComponentOpenStreetMapDialog *)> options;
    bool acceptOptions = true;
    // Counts the options dialogs shown; nothingToDo checks that a run without a graph adds none.
    int optionDialogs = 0;
    // The texts of the message boxes shown.
    QStringList messages;
    // A QPointer reads as null once the preview is deleted elsewhere, so deleting it again does
    // nothing.
    QPointer<QDialog> preview;

    MapRunFixture()
    {
        resetServicePacers();
        // Message boxes are recorded and answered Ok. The options dialog gets kContact, then the
        // test's options, then Accepted unless acceptOptions is false. Any other dialog is
        // rejected.
        answers.onExec = [this](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                messages.append(box->text());
                return int(QMessageBox::Ok);
            }
            auto *dialog = qobject_cast<ComponentOpenStreetMapDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            ++optionDialogs;
            namedChild<QLineEdit>(dialog, "contactEdit")->setText(kContact);
            if (options)
                options(dialog);
            return int(acceptOptions ? QDialog::Accepted : QDialog::Rejected);
        };
    }
    ~MapRunFixture() { delete preview; }

    // Options of a block of `wide` × `high` tiles, the rest left as it is.
    void blockOf(int wide, int high, int zoom = 12)
    {
        // Captured by value because the lambda is called later, during run(), after blockOf has
        // returned.
        options = [=](ComponentOpenStreetMapDialog *d) {
            namedChild<QSpinBox>(d, "tilesWideSpin")->setValue(wide);
            namedChild<QSpinBox>(d, "tilesHighSpin")->setValue(high);
            namedChild<QSpinBox>(d, "zoomSpin")->setValue(zoom);
        };
    }

    bool run()
    {
        // Deleting a null QPointer does nothing, so the first run needs no check.
        delete preview; // one preview open at a time
        // The component lives only in this scope, so its preview is fetched before it goes and is
        // then held by the fixture.
        ComponentOpenStreetMap component(nullptr, &graph);
        const bool opened = component.run();
        preview = component.preview();
        return opened;
    }
};

} // namespace

class TestOpenStreetMap : public QObject
{
    Q_OBJECT

private slots:
    // The centre tile and the block around it; indices are neither clamped nor wrapped.
    void tileBlocks_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("wide");
        QTest::addColumn<int>("high");
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QRect>("block");
        // The block starts wide/2 and high/2 before the centre and spans wide × high tiles. Here
        // 2074 − 3 = 2071 up to 2076, and 1409 − 3 = 1406 up to 1411, so an even size puts the
        // centre right of and below the middle.
        QTest::newRow("defaults") << 48.8566 << 2.3522 << 12 << 6 << 6 << QPoint(2074, 1409)
                                  << QRect(QPoint(2071, 1406), QPoint(2076, 1411));
        // The world has two rows and two columns at zoom 1: the block reaches past them all.
        QTest::newRow("zoom 1: past the world") << 48.8566 << 2.3522 << 1 << 6 << 6 << QPoint(1, 0)
                                                << QRect(QPoint(-2, -3), QPoint(3, 2));
        // Centre row 0 with 6 rows gives 0 − 3 = −3 up to 2, that is three rows above the world.
        // Two columns around 4 give 3 and 4.
        QTest::newRow("near the pole: rows above the world") << 84.0 << 0.0 << 3 << 2 << 6 << QPoint(4, 0)
                                                             << QRect(QPoint(3, -3), QPoint(4, 2));
        QTest::newRow("near the south edge: a row below it") << -84.0 << 0.0 << 3 << 1 << 4 << QPoint(4, 7)
                                                             << QRect(QPoint(4, 5), QPoint(4, 8));
        // At zoom 12 there are 4096 columns (0 to 4095), and longitude 180 gives 4096 without
        // wrapping to 0. The equator falls on row 2048, half of 4096.
        QTest::newRow("longitude 180 one past the last column") << 0.0 << 180.0 << 12 << 1 << 1 << QPoint(4096, 2048)
                                                                << QRect(4096, 2048, 1, 1);
        // Odd sizes centre exactly: 942 − 1 = 941 up to 943, and 614 − 2 = 612 up to 616.
        QTest::newRow("odd sizes") << -33.8688 << 151.2093 << 10 << 3 << 5 << QPoint(942, 614)
                                   << QRect(QPoint(941, 612), QPoint(943, 616));
    }

    void tileBlocks()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, zoom);
        QFETCH(int, wide);
        QFETCH(int, high);
        QFETCH(QPoint, centre);
        QFETCH(QRect, block);
        QCOMPARE(latLonToTile(lon, lat, zoom), centre);
        QCOMPARE(tileBlockAround(lon, lat, zoom, wide, high), block);
    }

    void worldPixels_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPointF>("pixel");
        // At zoom 0 the world is one 256-pixel tile, so latitude 0 and longitude 0 fall at its
        // middle, (128, 128).
        QTest::newRow("origin of the map, zoom 0") << 0.0 << 0.0 << 0 << QPointF(128, 128);
        // At zoom 1 the world is 512 pixels. Latitude is held at 89.19, which lands 147.5 pixels
        // above the top edge; −89.19 lands the same distance below 512.
        QTest::newRow("north pole held at 89.19") << 90.0 << 0.0 << 1 << QPointF(256, -147.5);
        QTest::newRow("south pole held at -89.19") << -90.0 << 0.0 << 1 << QPointF(256, 512 + 147.5);
        // At zoom 2 the world is 1024 pixels: longitude 180 is its right edge and the equator its
        // middle, 512.
        QTest::newRow("antimeridian") << 0.0 << 180.0 << 2 << QPointF(1024, 512);
        QTest::newRow("Paris, zoom 12") << 48.8566 << 2.3522 << 12 << QPointF(531139.28, 360739.93);
    }

    void worldPixels()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, zoom);
        QFETCH(QPointF, pixel);
        const QPointF p = latLonToWorldPixel(lon, lat, zoom, kTileSize);
        // Within a tenth of a pixel; on a miss the message shows the point actually computed.
        QVERIFY2(qAbs(p.x() - pixel.x()) < 0.1 && qAbs(p.y() - pixel.y()) < 0.1,
                 qPrintable(QStringLiteral("%1, %2").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2)));
    }

    // The default run: 36 tiles rows first, the progress of the tile on its way, the default
    // User-Agent, the paced pause after each tile, then the preview.
    void defaultRun()
    {
        MapRunFixture f;
        // Every tile path gets the same green PNG without expiry headers.
        f.server.setFallback(pngAnswer(pngTile(Qt::green)));
        QString thirdStatus;
        QString thirdTitle;
        int seen = 0;
        // The callback runs while a request is being served, so the third call reads the progress
        // window mid-download.
        f.server.onRequest = [&](const FakeHttpRequest &) {
            if (++seen != 3)
                return;
            if (auto *progress = openProgressWindow()) {
                thirdStatus = progress->statusLabel->text();
                thirdTitle = progress->windowTitle();
            }
        };
        QVERIFY(f.run());

        QStringList expected;
        // Rows first: y outer and x inner, the 36 tiles of the default 6 × 6 block.
        for (int y = 1406; y <= 1411; ++y) {
            for (int x = 2071; x <= 2076; ++x)
                expected.append(QStringLiteral("/12/%1/%2.png").arg(x).arg(y));
        }
        QCOMPARE(f.server.paths(), expected);
        // The default User-Agent: the application and its version, with the analyst's own contact.
        for (const FakeHttpRequest &r : f.server.requests()) {
            QCOMPARE(r.method, QByteArray("GET"));
            // The contact comes from the options dialog, where MapRunFixture typed kContact.
            QCOMPARE(r.header("User-Agent"), "KalvioOSM/1.0 (contact: " + kContact.toUtf8() + ")");
        }
        QCOMPARE(thirdTitle, QStringLiteral("Chargement OpenStreetMap…"));
        // The third tile of the first row: 2071, 2072, then 2073 at row 1406.
        QCOMPARE(thirdStatus, QStringLiteral("Téléchargement des tuiles 3/36 — z=12, x=2073, y=1406"));
        // One recorded pause per downloaded tile, each the pair {50, 0}.
        QCOMPARE(f.recorded.pauses, (QList<QPair<int, int>>(36, {50, 0})));

        QVERIFY(f.preview);
        QCOMPARE(f.preview->windowTitle(), QStringLiteral("OpenStreetMap — aperçu"));
        // The progress window has closed by the time the preview is open.
        QVERIFY(!openProgressWindow());
        // The attribution stands over the map.
        const auto *attribution = f.preview->findChild<QLabel *>(QStringLiteral("cornerLabel"));
        QVERIFY(attribution && attribution->isVisible());
        QVERIFY(attribution->text().contains(QStringLiteral("© les contributeurs d’OpenStreetMap")));
        QVERIFY(attribution->text().contains(QStringLiteral("https://www.openstreetmap.org/copyright")));

        // Again at once: every tile comes from the disk cache, nothing is asked.
        f.server.clearRequests();
        f.recorded.pauses.clear();
        QVERIFY(f.run());
        QVERIFY(f.server.requests().isEmpty());
        QVERIFY(f.recorded.pauses.isEmpty());
    }

    // A blank User-Agent field sends the default User-Agent with the contact field, trimmed;
    // an empty or made-up contact stops nothing. A User-Agent the analyst types goes as typed.
    void userAgent_data()
    {
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("agent"); // typed in "User-Agent :"
        QTest::addColumn<QByteArray>("sent");
        // An empty contact still sends the default form with nothing in the brackets, and the run
        // goes on.
        QTest::newRow("no contact") << QString() << QString() << QByteArray("KalvioOSM/1.0 (contact: )");
        QTest::newRow("spaces, both fields") << QStringLiteral("   ") << QStringLiteral("  ")
                                             << QByteArray("KalvioOSM/1.0 (contact: )");
        QTest::newRow("made-up address") << QStringLiteral("kalvio@example.org") << QString()
                                         << QByteArray("KalvioOSM/1.0 (contact: kalvio@example.org)");
        QTest::newRow("mail, trimmed") << QStringLiteral("  moi@exemple-enquete.fr ") << QString()
                                       << QByteArray("KalvioOSM/1.0 (contact: moi@exemple-enquete.fr)");
        // A typed User-Agent is trimmed and sent on its own, with no contact added.
        QTest::newRow("own User-Agent, no contact")
            << QString() << QStringLiteral(" Enquete/2.0 (+https://exemple-enquete.fr) ")
            << QByteArray("Enquete/2.0 (+https://exemple-enquete.fr)");
    }

    void userAgent()
    {
        QFETCH(QString, contact);
        QFETCH(QString, agent);
        QFETCH(QByteArray, sent);
        MapRunFixture f;
        f.server.setFallback(pngAnswer(pngTile(Qt::green)));
        // Runs after the fixture has typed kContact, so the contact here replaces it; the 1 × 1
        // block makes exactly one request.
        f.options = [contact, agent](ComponentOpenStreetMapDialog *d) {
            namedChild<QSpinBox>(d, "tilesWideSpin")->setValue(1);
            namedChild<QSpinBox>(d, "tilesHighSpin")->setValue(1);
            namedChild<QLineEdit>(d, "contactEdit")->setText(contact);
            QCOMPARE(namedChild<QLineEdit>(d, "userAgentEdit")->placeholderText(),
                     QStringLiteral("User-Agent HTTP (optionnel, recommandé)"));
            namedChild<QLineEdit>(d, "userAgentEdit")->setText(agent);
        };
        QVERIFY(f.run());
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(f.server.requests().constFirst().header("User-Agent"), sent);
    }

    // The tile server is the analyst's choice: the field starts from the configuration's
    // "map_tile_url" (else the built-in server), and an unusable template is refused before
    // any request.
    void tileServer()
    {
        MapRunFixture f;
        f.server.setFallback(pngAnswer(pngTile(Qt::green)));
        // Held in an optional so that reset() below can drop the configuration in the middle of
        // the test.
        std::optional<ScopedConfig> config(std::in_place);
        // This template puts {y} before {x}: the path checked below shows that placeholders are
        // filled by name, not by position. The configured contact has blanks that the dialog
        // trims.
        ConfigFile::setConfig(QJsonObject{
            {QStringLiteral("kalvio"),
             QJsonObject{{QStringLiteral("map_tile_url"), f.server.baseUrl() + QStringLiteral("/fonds/{z}/{y}/{x}.png")},
                         {QStringLiteral("map_contact"), QStringLiteral(" moi@exemple-enquete.fr ")}}}});
        QString preset;
        QString contact;
        // Replaces the fixture's handler, so kContact is not typed and the configured contact
        // remains in the field.
        f.answers.onExec = [&](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                f.messages.append(box->text());
                return int(QMessageBox::Ok);
            }
            preset = namedChild<QLineEdit>(d, "tileServerEdit")->text();
            contact = namedChild<QLineEdit>(d, "contactEdit")->text();
            namedChild<QSpinBox>(d, "tilesWideSpin")->setValue(1);
            namedChild<QSpinBox>(d, "tilesHighSpin")->setValue(1);
            return int(QDialog::Accepted);
        };
        QVERIFY(f.run());
        QCOMPARE(preset, f.server.baseUrl() + QStringLiteral("/fonds/{z}/{y}/{x}.png"));
        QCOMPARE(contact, QStringLiteral("moi@exemple-enquete.fr"));
        // A 1 × 1 block at the default centre is tile x 2074, y 1409 at zoom 12, placed here as
        // /12/1409/2074.
        QCOMPARE(f.server.paths(), QStringList{QStringLiteral("/fonds/12/1409/2074.png")});

        // With the configuration gone, the field falls back to the built-in template, which
        // ScopedServiceUrl points at the fake server.
        config.reset();
        f.server.clearRequests();
        f.answers.onExec = [&](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                f.messages.append(box->text());
                return int(QMessageBox::Ok);
            }
            preset = namedChild<QLineEdit>(d, "tileServerEdit")->text();
            namedChild<QLineEdit>(d, "tileServerEdit")->setText(QStringLiteral("ftp://tuiles.exemple-enquete.fr/{z}"));
            return int(QDialog::Accepted);
        };
        QVERIFY(!f.run());
        QCOMPARE(preset, f.server.baseUrl() + QStringLiteral("/{z}/{x}/{y}.png"));
        QVERIFY(f.server.requests().isEmpty());
        QCOMPARE(f.messages, QStringList{QStringLiteral("La carte ne peut pas être chargée : l'adresse du serveur de "
                                                        "tuiles doit commencer par https:// (ou http://).")});
    }

    // At zoom 1 around the default centre the block runs from x -2 to 3 and y -3 to 2: every
    // tile is asked as it is, rows first, and the map opens with the four of the world drawn.
    void blockPastTheWorld()
    {
        MapRunFixture f;
        // A 6 × 6 block at zoom 1, where the whole world is only 2 × 2 tiles.
        f.blockOf(6, 6, 1);
        // Any tile outside the world gets a 404, which leaves its cell empty without stopping the
        // run.
        f.server.setFallback(FakeHttpResponse::text("no such tile", 404));
        // The four tiles of the world: column 0 blue, column 1 red.
        for (int x = 0; x <= 1; ++x) {
            for (int y = 0; y <= 1; ++y)
                f.server.answer(QStringLiteral("/1/%1/%2.png").arg(x).arg(y),
                                pngAnswer(pngTile(x == 0 ? Qt::blue : Qt::red)));
        }
        QVERIFY(f.run());
        QStringList expected;
        for (int y = -3; y <= 2; ++y) {
            for (int x = -2; x <= 3; ++x)
                expected.append(QStringLiteral("/1/%1/%2.png").arg(x).arg(y));
        }
        QCOMPARE(f.server.paths(), expected);
        QVERIFY(f.preview);
        const auto *view = f.preview->findChild<QGraphicsView *>(QStringLiteral("osmView"));
        // The scene covers all 36 cells, 6 × 256 pixels a side, whether each tile was drawn or
        // not.
        QCOMPARE(view->scene()->sceneRect(), QRectF(0, 0, 6 * 256, 6 * 256));
        QVERIFY(f.messages.isEmpty());
    }

    // Each failure leaves its cell transparent while the others are drawn; a tile of another
    // size is scaled into its cell.
    void mosaicCells()
    {
        // This test calls buildTileMosaic directly, so it sets up its own home, server, service
        // URL and recorder instead of MapRunFixture.
        ScopedHome home;
        FakeHttpServer server;
        ScopedServiceUrl tiles(Service::MapTiles, server.baseUrl());
        RunRecorder recorded;
        // A 128-pixel tile with a 64-pixel red corner, checked below as scaled into a 256-pixel
        // cell.
        server.answer(QStringLiteral("/3/0/0.png"), pngAnswer(pngTile(Qt::blue, 128, Qt::red)));
        server.answer(QStringLiteral("/3/1/0.png"), FakeHttpResponse::text("not found", 404));
        server.answer(QStringLiteral("/3/2/0.png"), pngAnswer(pngTile(Qt::green)));
        // Declared image/png but not an image: decoding fails and the cell stays empty.
        server.answer(QStringLiteral("/3/0/1.png"), FakeHttpResponse::typed("image/png", "<html>not a tile</html>"));
        // No answer at all: timeoutMs ends the wait, and the remaining tiles still follow.
        server.answer(QStringLiteral("/3/1/1.png"), FakeHttpResponse::noAnswer());
        server.answer(QStringLiteral("/3/2/1.png"), pngAnswer(pngTile(Qt::yellow)));

        MosaicControl control;
        // 300 ms bounds the wait for the unanswered tile so the test stays short.
        control.timeoutMs = 300;
        QPointF origin;
        // Three columns by two rows, hence a 768 × 512 mosaic.
        const QRect block(QPoint(0, 0), QPoint(2, 1));
        // origin receives the world pixel of the block's top left tile; for tile (0, 0) that is
        // (0, 0).
        const QImage mosaic = buildTileMosaic(3, block, kTileSize, &origin, QStringLiteral("UA"), {}, &control);
        QCOMPARE(mosaic.size(), QSize(768, 512));
        QCOMPARE(mosaic.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(origin, QPointF(0, 0));
        QCOMPARE(server.requests().size(), 6);
        // The 128-pixel tile fills its whole cell, its red quarter scaled to 128 pixels.
        QCOMPARE(mosaic.pixelColor(100, 100), QColor(Qt::red));
        QCOMPARE(mosaic.pixelColor(200, 200), QColor(Qt::blue));
        QCOMPARE(mosaic.pixelColor(255, 255), QColor(Qt::blue));
        QCOMPARE(mosaic.pixelColor(512 + 10, 10), QColor(Qt::green));
        QCOMPARE(mosaic.pixelColor(512 + 250, 256 + 250), QColor(Qt::yellow));
        // The middles of cells (1, 0), (0, 1) and (1, 1): the 404, the HTML body and the missing
        // answer.
        for (const QPoint cell : {QPoint(256 + 128, 128), QPoint(128, 256 + 128), QPoint(256 + 128, 256 + 128)})
            QCOMPARE(qAlpha(mosaic.pixel(cell)), 0);
        // One pause per tile asked, failures included.
        QCOMPARE(recorded.pauses.size(), 6);
    }

    // A block west of and above the world: its origin is its own, each tile is asked as it is,
    // and the tiles refused stop nothing.
    void mosaicOutsideTheWorld()
    {
        ScopedHome home;
        FakeHttpServer server;
        ScopedServiceUrl tiles(Service::MapTiles, server.baseUrl());
        resetServicePacers();
        server.answer(QStringLiteral("/1/0/0.png"), pngAnswer(pngTile(Qt::blue)));
        server.setFallback(FakeHttpResponse::text("Forbidden", 403));
        QPointF origin;
        MosaicControl control;
        const QImage mosaic = buildTileMosaic(1, QRect(QPoint(-1, -1), QPoint(0, 0)), kTileSize, &origin,
                                              QStringLiteral("UA"), {}, &control);
        // The block begins at tile (−1, −1), so its origin is −1 × 256 on each axis, with no
        // wrapping to the far side of the world.
        QCOMPARE(origin, QPointF(-256, -256));
        QCOMPARE(mosaic.size(), QSize(512, 512));
        // Rows first, negative indices sent as they are.
        QCOMPARE(server.paths(), (QStringList{"/1/-1/-1.png", "/1/0/-1.png", "/1/-1/0.png", "/1/0/0.png"}));
        QCOMPARE(mosaic.pixelColor(256 + 10, 256 + 10), QColor(Qt::blue));
        // The three refused cells stay fully transparent around the one blue tile.
        for (const QPoint cell : {QPoint(10, 10), QPoint(256 + 10, 10), QPoint(10, 256 + 10)})
            QCOMPARE(qAlpha(mosaic.pixel(cell)), 0);
    }

    // The disk cache follows the answers' expiry headers, 7 days without them: a fresh tile is
    // not asked again; a stale one is asked with its validators, and a 304 keeps it. Read under
    // Paris time: the headers' dates are UTC whatever the machine's zone.
    void tileCache_data()
    {
        QTest::addColumn<FakeHttpHeaders>("headers");
        QTest::addColumn<int>("minutesLater");
        QTest::addColumn<bool>("askedAgain");
        // Fresh for an hour after the first download; the ETag is sent back as a validator.
        const FakeHttpHeaders hour{{"Cache-Control", "max-age=3600"}, {"ETag", "\"t1\""}};
        // No expiry header at all, so the 7-day default applies: 6 days later fresh, 8 days later
        // stale. Last-Modified is sent back as a validator.
        const FakeHttpHeaders none{{"Last-Modified", "Mon, 07 Dec 2026 10:00:00 GMT"}};
        // The server's clock runs a day ahead: the hour is counted from its "Date".
        const FakeHttpHeaders expires{{"Date", "Wed, 16 Dec 2026 10:00:00 GMT"},
                                      {"Expires", "Wed, 16 Dec 2026 11:00:00 GMT"},
                                      {"ETag", "\"t2\""}};
        QTest::newRow("max-age, 30 minutes later") << hour << 30 << false;
        QTest::newRow("max-age, 2 hours later") << hour << 120 << true;
        QTest::newRow("no expiry header, 6 days later") << none << 6 * 24 * 60 << false;
        QTest::newRow("no expiry header, 8 days later") << none << 8 * 24 * 60 << true;
        QTest::newRow("Expires against Date, 30 minutes later") << expires << 30 << false;
        QTest::newRow("Expires against Date, 2 hours later") << expires << 120 << true;
        // Nothing is stored, so even a minute later the tile is fetched again.
        QTest::newRow("no-store") << FakeHttpHeaders{{"Cache-Control", "no-store"}} << 1 << true;
        // An hour that Paris skips in spring: read as local time, neither date existed and the
        // tile counted as expired at once.
        const FakeHttpHeaders springForward{{"Date", "Sun, 28 Mar 2027 02:10:00 GMT"},
                                            {"Expires", "Sun, 28 Mar 2027 02:40:00 GMT"}};
        QTest::newRow("dates in Paris's skipped hour, 10 minutes later") << springForward << 10 << false;
        QTest::newRow("dates in Paris's skipped hour, 40 minutes later") << springForward << 40 << true;
        // Beyond what a clock holds: kept as 2^31 seconds, as HTTP caching asks.
        QTest::newRow("max-age beyond any clock")
            << FakeHttpHeaders{{"Cache-Control", "max-age=99999999999999999"}} << 365 * 24 * 60 << false;
    }

    void tileCache()
    {
        QFETCH(FakeHttpHeaders, headers);
        QFETCH(int, minutesLater);
        QFETCH(bool, askedAgain);
        // Holds the machine's zone at Paris for the whole test, so the spring-forward rows see the
        // skipped hour.
        const ScopedTimeZone paris(ScopedTimeZone::kParis);
        FakeHttpServer server;
        ScopedServiceUrl tiles(Service::MapTiles, server.baseUrl());
        resetServicePacers();
        QTemporaryDir cache;
        // The control's clock returns this variable, so moving now forward below moves the cache's
        // idea of the time.
        QDateTime now(QDate(2026, 12, 15), QTime(10, 0), QTimeZone::utc());
        MosaicControl control;
        control.cacheFolder = cache.path();
        control.now = [&now] { return now; };
        // Queued for the first request of this path; the second request gets whatever is queued
        // after.
        server.enqueue(QStringLiteral("/5/3/4.png"), pngAnswer(pngTile(Qt::blue), headers));
        const QRect block(3, 4, 1, 1);
        QVERIFY(!buildTileMosaic(5, block, kTileSize, nullptr, QStringLiteral("UA"), {}, &control).isNull());
        QCOMPARE(server.requests().size(), 1);
        // The first download has nothing cached, so it sends no validator.
        QVERIFY(!server.requests().first().hasHeader("If-None-Match"));

        now = now.addSecs(minutesLater * 60);
        // A no-store tile was never kept, so a full tile must come back. Otherwise a 304 with no
        // body can only be drawn blue if the stored tile is reused.
        if (headers.contains({"Cache-Control", "no-store"})) {
            server.enqueue(QStringLiteral("/5/3/4.png"), pngAnswer(pngTile(Qt::blue)));
        } else {
            FakeHttpResponse notModified;
            notModified.status = 304;
            notModified.headers = {{"Cache-Control", "max-age=3600"}};
            server.enqueue(QStringLiteral("/5/3/4.png"), notModified);
        }
        // A new control sharing the same folder and clock, so cachedTiles counts this build alone.
        MosaicControl again;
        again.cacheFolder = control.cacheFolder;
        again.now = control.now;
        const QImage mosaic = buildTileMosaic(5, block, kTileSize, nullptr, QStringLiteral("UA"), {}, &again);
        QCOMPARE(mosaic.pixelColor(128, 128), QColor(Qt::blue));
        QCOMPARE(server.requests().size(), askedAgain ? 2 : 1);
        // 1 when the tile came fresh from disk without a request; 0 when it was asked again, even
        // if the 304 kept the stored tile.
        QCOMPARE(again.cachedTiles, askedAgain ? 0 : 1);
        if (askedAgain) {
            const FakeHttpRequest second = server.requests().at(1);
            // ETag goes back as If-None-Match and Last-Modified as If-Modified-Since, each value
            // unchanged.
            for (const auto &[name, value] : headers) {
                if (name == "ETag")
                    QCOMPARE(second.header("If-None-Match"), value);
                if (name == "Last-Modified")
                    QCOMPARE(second.header("If-Modified-Since"), value);
            }
        }
    }

    // A stale tile still serves when the server fails; a 429 leaves its cell empty, without a
    // second request, and is waited as it says before the next tile.
    void staleTileAndLimit()
    {
        FakeHttpServer server;
        ScopedServiceUrl tiles(Service::MapTiles, server.baseUrl());
        resetServicePacers();
        RunRecorder recorded;
        QTemporaryDir cache;
        QDateTime now(QDate(2026, 12, 15), QTime(10, 0), QTimeZone::utc());
        // Each build gets its own control over one cache folder and one clock.
        const auto freshControl = [&] {
            MosaicControl control;
            control.cacheFolder = cache.path();
            control.now = [&now] { return now; };
            return control;
        };
        MosaicControl control = freshControl();
        // Fresh for 60 seconds only, so an hour later it is stale.
        server.enqueue(QStringLiteral("/5/3/4.png"), pngAnswer(pngTile(Qt::blue), {{"Cache-Control", "max-age=60"}}));
        const QRect block(3, 4, 1, 1);
        buildTileMosaic(5, block, kTileSize, nullptr, QStringLiteral("UA"), {}, &control);
        now = now.addSecs(3600);
        // The server fails with 503, yet the stale tile is drawn blue.
        server.enqueue(QStringLiteral("/5/3/4.png"), FakeHttpResponse::text("busy", 503));
        MosaicControl stale = freshControl();
        QCOMPARE(buildTileMosaic(5, block, kTileSize, nullptr, QStringLiteral("UA"), {}, &stale).pixelColor(5, 5),
                 QColor(Qt::blue));

        // The 429 names a 5-second wait. The red tile queued after it is never asked for: the
        // paths below show one request only for 4/4.
        FakeHttpResponse limited = FakeHttpResponse::text("Too Many Requests", 429);
        limited.headers = {{"Retry-After", "5"}};
        server.enqueue(QStringLiteral("/5/4/4.png"), limited);
        server.enqueue(QStringLiteral("/5/4/4.png"), pngAnswer(pngTile(Qt::red)));
        server.enqueue(QStringLiteral("/5/5/4.png"), pngAnswer(pngTile(Qt::green)));
        recorded.pauses.clear();
        MosaicControl paced = freshControl();
        // Two cells in one row, 4/4 then 5/4.
        const QImage mosaic = buildTileMosaic(5, QRect(4, 4, 2, 1), kTileSize, nullptr, QStringLiteral("UA"), {}, &paced);
        QCOMPARE(qAlpha(mosaic.pixel(5, 5)), 0);
        QCOMPARE(mosaic.pixelColor(256 + 5, 5), QColor(Qt::green));
        QCOMPARE(server.paths().mid(2), (QStringList{"/5/4/4.png", "/5/5/4.png"}));
        // The pause after the refused tile, the wait the 429 named, the pause after the next.
        QCOMPARE(recorded.pauses.size(), 3);
        QCOMPARE(recorded.pauses.at(0), (QPair<int, int>(kTilePauseMs, 0)));
        // The recorded wait is above 4000 and at most 5000 ms for the 5 seconds Retry-After named.
        QVERIFY(recorded.pauses.at(1).first > 4000 && recorded.pauses.at(1).first <= 5000);
        QCOMPARE(recorded.pauses.at(2), (QPair<int, int>(kTilePauseMs, 0)));
    }

    // Tiles that cannot be had leave their cells transparent and say nothing: no message, no
    // line over the map, the attribution alone. Each is asked once, a 403 included, and the
    // next one follows.
    void failedTilesSayNothing()
    {
        MapRunFixture f;
        // Two tiles in one row around the default centre: 2073 and 2074 at row 1409.
        f.blockOf(2, 1);
        f.server.setFallback(FakeHttpResponse::text("Access blocked", 403));
        QVERIFY(f.run());
        QCOMPARE(f.server.paths(), (QStringList{"/12/2073/1409.png", "/12/2074/1409.png"}));
        QVERIFY(f.messages.isEmpty());
        const QList<QLabel *> labels = f.preview->findChildren<QLabel *>();
        // The corner label with the attribution is the only label on the preview.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->objectName(), QStringLiteral("cornerLabel"));

        // A second fixture mixes one success with a 404: both cells are asked once, and again
        // nothing is said.
        MapRunFixture g;
        g.blockOf(2, 1);
        g.server.answer(QStringLiteral("/12/2074/1409.png"), pngAnswer(pngTile(Qt::green)));
        g.server.setFallback(FakeHttpResponse::text("no such tile", 404));
        QVERIFY(g.run());
        QCOMPARE(g.server.requests().size(), 2);
        QVERIFY(g.messages.isEmpty());
        QCOMPARE(g.preview->findChildren<QLabel *>().size(), 1);
    }

    // Cancel during the third tile: no fourth request, no preview.
    void cancelDuringDownload()
    {
        MapRunFixture f;
        f.server.setFallback(pngAnswer(pngTile(Qt::green)));
        int seen = 0;
        f.server.onRequest = [&](const FakeHttpRequest &) {
            // Cancel is clicked while the third request is being served, so no fourth request
            // follows.
            if (++seen == 3) {
                if (auto *progress = openProgressWindow())
                    progress->cancelButton->click();
            }
        };
        QVERIFY(!f.run());
        QCOMPARE(f.server.requests().size(), 3);
        QVERIFY(!f.preview);
        // No preview window is visible after the cancel.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(w->windowTitle() != QStringLiteral("OpenStreetMap — aperçu") || !w->isVisible());
        QVERIFY(!openProgressWindow());
    }

    // Refused options or no graph: nothing is asked of the tile server.
    void nothingToDo()
    {
        MapRunFixture f;
        f.acceptOptions = false;
        QVERIFY(!f.run());
        QCOMPARE(f.optionDialogs, 1);
        // Without a graph the run stops before the options dialog; f's DialogAnswers would count
        // one, and the count stays at 1.
        ComponentOpenStreetMap noGraph(nullptr, nullptr);
        QVERIFY(!noGraph.run());
        QCOMPARE(f.optionDialogs, 1);
        QVERIFY(f.server.requests().isEmpty());
    }

    // The run holds the graph while it downloads: its tab cannot close meanwhile.
    void graphHeldDuringDownload()
    {
        MapRunFixture f;
        f.server.setFallback(pngAnswer(pngTile(Qt::green)));
        // One column by two rows: two requests, each checking the hold while it is served.
        f.blockOf(1, 2);
        QList<bool> held;
        f.server.onRequest = [&](const FakeHttpRequest &) {
            held.append(ComponentUtils::ComponentProgressDialog::isGraphHeld(&f.graph));
        };
        QVERIFY(f.run());
        QCOMPARE(held, QList<bool>({true, true}));
        // The graph is released once the run is over.
        QVERIFY(!ComponentUtils::ComponentProgressDialog::isGraphHeld(&f.graph));
    }

    // Desaturation in whole numbers, tint over everything, and the cases that change nothing.
    void filters_data()
    {
        // Values are premultiplied, as the image stores them; the expected values are
        // premultiplied too.
        QTest::addColumn<QRgb>("pixel"); // premultiplied, as stored
        QTest::addColumn<bool>("desaturate");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QRgb>("expected");
        const QColor none;
        const QColor red(Qt::red);
        // Integer weights turn (200, 100, 50) into gray 124; white and gray 1 come out unchanged.
        QTest::newRow("gray 124") << qRgba(200, 100, 50, 255) << true << 0.0 << none << qRgba(124, 124, 124, 255);
        QTest::newRow("white stays") << qRgba(255, 255, 255, 255) << true << 0.0 << none << qRgba(255, 255, 255, 255);
        QTest::newRow("gray 1 stays") << qRgba(1, 1, 1, 255) << true << 0.0 << none << qRgba(1, 1, 1, 255);
        QTest::newRow("transparent kept") << qRgba(0, 0, 0, 0) << true << 0.0 << none << qRgba(0, 0, 0, 0);
        // Alpha is left as it is: premultiplied red 100 at alpha 128 becomes gray 30 at alpha 128.
        QTest::newRow("half alpha kept") << qRgba(100, 0, 0, 128) << true << 0.0 << none << qRgba(30, 30, 30, 128);
        QTest::newRow("opacity 0 tint") << qRgba(200, 100, 50, 255) << false << 0.0 << red << qRgba(200, 100, 50, 255);
        QTest::newRow("no tint") << qRgba(200, 100, 50, 255) << false << 0.7 << none << qRgba(200, 100, 50, 255);
        // Red at 0.5 over a transparent pixel gives premultiplied (128, 0, 0, 128).
        QTest::newRow("tint over transparent") << qRgba(0, 0, 0, 0) << false << 0.5 << red << qRgba(128, 0, 0, 128);
        QTest::newRow("full tint") << qRgba(0, 0, 255, 255) << false << 1.0 << red << qRgba(255, 0, 0, 255);
        // An opacity above 1 is held at 1, the same as a full tint.
        QTest::newRow("opacity above 1 held") << qRgba(0, 0, 255, 255) << false << 1.5 << red << qRgba(255, 0, 0, 255);
        // Desaturation runs first, white staying white, then black at 0.5 brings it to 127.
        QTest::newRow("gray then tint") << qRgba(255, 255, 255, 255) << true << 0.5 << QColor(Qt::black)
                                        << qRgba(127, 127, 127, 255);
    }

    void filters()
    {
        QFETCH(QRgb, pixel);
        QFETCH(bool, desaturate);
        QFETCH(double, opacity);
        QFETCH(QColor, tint);
        QFETCH(QRgb, expected);
        // A 4 × 3 image whose pixels are written straight into the scan lines, so the stored
        // premultiplied value is exactly the row's value.
        QImage image(4, 3, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = pixel;
        }
        const QImage out = applyImageFilters(image, desaturate, opacity, tint);
        QCOMPARE(out.size(), image.size());
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const QRgb got = reinterpret_cast<const QRgb *>(out.constScanLine(y))[x];
                // One level per channel is allowed; on a miss the message shows the pixel as
                // hexadecimal.
                QVERIFY2(qAbs(qRed(got) - qRed(expected)) <= 1 && qAbs(qGreen(got) - qGreen(expected)) <= 1
                             && qAbs(qBlue(got) - qBlue(expected)) <= 1 && qAbs(qAlpha(got) - qAlpha(expected)) <= 1,
                         qPrintable(QStringLiteral("%1").arg(got, 8, 16)));
            }
        }
    }

    // Every gray level comes out as it went in (floating-point weights lost one level).
    void desaturationKeepsGrays()
    {
        // One pixel per gray level, 0 to 255, fully opaque.
        QImage grays(256, 1, QImage::Format_ARGB32_Premultiplied);
        for (int v = 0; v < 256; ++v)
            grays.setPixel(v, 0, qRgba(v, v, v, 255));
        const QImage out = applyImageFilters(grays, true, 0.0, QColor());
        for (int v = 0; v < 256; ++v)
            QCOMPARE(qRed(out.pixel(v, 0)), v);
    }

    // Defaults, and the tint chooser: a colour becomes the tint, Cancel removes it.
    void optionsDialog()
    {
        // Answers the colour chooser the tint button opens and records what it was shown.
        DialogAnswers answers;
        ComponentOpenStreetMapDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("OpenStreetMap — options"));
        QCOMPARE(d.latitude(), 48.8566);
        QCOMPARE(d.longitude(), 2.3522);
        QCOMPARE(d.zoom(), 12);
        QCOMPARE(d.tilesWide(), 6);
        QCOMPARE(d.tilesHigh(), 6);
        QVERIFY(!d.desaturate());
        QVERIFY(!d.tint().isValid());
        QCOMPARE(d.tintOpacity(), 0.0);
        QVERIFY(d.placeNodes());
        QVERIFY(d.ignoreAnchored());
        QVERIFY(d.contact().isEmpty());
        // The default template is the map tile service's URL followed by /{z}/{x}/{y}.png.
        QCOMPARE(d.tileUrlTemplate(), serviceUrl(Service::MapTiles, QStringLiteral("/{z}/{x}/{y}.png")));
        auto *label = namedChild<QLabel>(&d, "tintLabel");
        QCOMPARE(label->text(), QStringLiteral("Aucune"));
        // "&&" in a checkbox text shows a single "&".
        QCOMPARE(namedChild<QCheckBox>(&d, "desaturateCheck")->text(), QStringLiteral("Désaturer (N&&B)"));

        // The chooser returns this colour. With no tint set yet, it opens on #55aaff.
        answers.colorAnswer = QColor(0x12, 0x34, 0x56);
        namedChild<QPushButton>(&d, "tintButton")->click();
        QCOMPARE(answers.colorInitial, QColor(QStringLiteral("#55aaff")));
        QCOMPARE(answers.colorTitle, QStringLiteral("Choisir une teinte"));
        QCOMPARE(d.tint(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(label->text(), QStringLiteral("#123456"));

        // An invalid colour stands for Cancel: the tint is removed. The chooser opened on the
        // previous tint.
        answers.colorAnswer = QColor();
        namedChild<QPushButton>(&d, "tintButton")->click();
        QCOMPARE(answers.colorInitial, QColor(0x12, 0x34, 0x56));
        QVERIFY(!d.tint().isValid());
        QCOMPARE(label->text(), QStringLiteral("Aucune"));
    }
};

KALVIO_TEST(TestOpenStreetMap)
#include "tst_openstreetmap.moc"

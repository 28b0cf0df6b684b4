#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/graphfixtures.h"
#include "common/runrecorder.h"
#include "common/scopedserviceurl.h"
#include "common/testregistry.h"

#include "components/componentprogressdialog.h"
#include "components/network/componentopenstreetmap.h"
#include "components/network/componentopenstreetmapdialog.h"
#include "components/network/osmtiles.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>

namespace {

// A PNG tile of `size` pixels: `colour` everywhere but its top left quarter, which is `corner`.
QByteArray pngTile(const QColor &colour, int size = 256, const QColor &corner = QColor())
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    if (corner.isValid()) {
        QPainter painter(&image);
        painter.fillRect(0, 0, size / 2, size / 2, corner);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

FakeHttpResponse pngAnswer(const QByteArray &png)
{
    return FakeHttpResponse::typed("image/png", png);
}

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
    FakeHttpServer server;
    ScopedServiceUrl tiles{Service::MapTiles, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    Graph graph;
    std::function<void(ComponentOpenStreetMapDialog *)> options;
    bool acceptOptions = true;
    int optionDialogs = 0;
    QPointer<QDialog> preview;

    MapRunFixture()
    {
        answers.onExec = [this](QDialog *d) {
            auto *dialog = qobject_cast<ComponentOpenStreetMapDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            ++optionDialogs;
            if (options)
                options(dialog);
            return int(acceptOptions ? QDialog::Accepted : QDialog::Rejected);
        };
    }
    ~MapRunFixture() { delete preview; }

    // Options of a block of `wide` × `high` tiles, the rest left as it is.
    void blockOf(int wide, int high, int zoom = 12)
    {
        options = [=](ComponentOpenStreetMapDialog *d) {
            namedChild<QSpinBox>(d, "tilesWideSpin")->setValue(wide);
            namedChild<QSpinBox>(d, "tilesHighSpin")->setValue(high);
            namedChild<QSpinBox>(d, "zoomSpin")->setValue(zoom);
        };
    }

    bool run(int *missing = nullptr)
    {
        ComponentOpenStreetMap component(nullptr, &graph);
        const bool opened = component.run();
        preview = component.preview();
        if (missing)
            *missing = component.missingTiles();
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
        QTest::newRow("defaults") << 48.8566 << 2.3522 << 12 << 6 << 6 << QPoint(2074, 1409)
                                  << QRect(QPoint(2071, 1406), QPoint(2076, 1411));
        QTest::newRow("zoom 1 reaches out of the world") << 48.8566 << 2.3522 << 1 << 6 << 6 << QPoint(1, 0)
                                                         << QRect(QPoint(-2, -3), QPoint(3, 2));
        QTest::newRow("longitude 180 one past the last column") << 0.0 << 180.0 << 12 << 1 << 1 << QPoint(4096, 2048)
                                                                << QRect(4096, 2048, 1, 1);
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
        QTest::newRow("origin of the map, zoom 0") << 0.0 << 0.0 << 0 << QPointF(128, 128);
        QTest::newRow("north pole held at 89.19") << 90.0 << 0.0 << 1 << QPointF(256, -147.5);
        QTest::newRow("south pole held at -89.19") << -90.0 << 0.0 << 1 << QPointF(256, 512 + 147.5);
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
        QVERIFY2(qAbs(p.x() - pixel.x()) < 0.1 && qAbs(p.y() - pixel.y()) < 0.1,
                 qPrintable(QStringLiteral("%1, %2").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2)));
    }

    // The default run: 36 tiles rows first, the progress of the tile on its way, the default
    // User-Agent, the paced pause after each tile, then the preview.
    void defaultRun()
    {
        MapRunFixture f;
        f.server.setFallback(pngAnswer(pngTile(Qt::green)));
        QString thirdStatus;
        QString thirdTitle;
        int seen = 0;
        f.server.onRequest = [&](const FakeHttpRequest &) {
            if (++seen != 3)
                return;
            if (auto *progress = openProgressWindow()) {
                thirdStatus = progress->statusLabel->text();
                thirdTitle = progress->windowTitle();
            }
        };
        int missing = -1;
        QVERIFY(f.run(&missing));
        QCOMPARE(missing, 0);

        QStringList expected;
        for (int y = 1406; y <= 1411; ++y) {
            for (int x = 2071; x <= 2076; ++x)
                expected.append(QStringLiteral("/12/%1/%2.png").arg(x).arg(y));
        }
        QCOMPARE(f.server.paths(), expected);
        for (const FakeHttpRequest &r : f.server.requests()) {
            QCOMPARE(r.method, QByteArray("GET"));
            QCOMPARE(QString::fromUtf8(r.header("User-Agent")), ComponentOpenStreetMap::defaultUserAgent());
        }
        QVERIFY(ComponentOpenStreetMap::defaultUserAgent().startsWith(QLatin1String("KalvioOSM/1.0 (contact: ")));
        QCOMPARE(thirdTitle, QStringLiteral("Chargement OpenStreetMap…"));
        QCOMPARE(thirdStatus, QStringLiteral("Téléchargement des tuiles 3/36 — z=12, x=2073, y=1406"));
        QCOMPARE(f.recorded.pauses, (QList<QPair<int, int>>(36, {50, 0})));

        QVERIFY(f.preview);
        QCOMPARE(f.preview->windowTitle(), QStringLiteral("OpenStreetMap — aperçu"));
        QVERIFY(!openProgressWindow());
    }

    // Blank fields send the default agent; any other text goes trimmed.
    void userAgent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty") << QString() << ComponentOpenStreetMap::defaultUserAgent();
        QTest::newRow("spaces") << QStringLiteral("   ") << ComponentOpenStreetMap::defaultUserAgent();
        QTest::newRow("trimmed") << QStringLiteral("  Enquête/2.0 (moi@exemple.fr)  ")
                                 << QStringLiteral("Enquête/2.0 (moi@exemple.fr)");
    }

    void userAgent()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        MapRunFixture f;
        f.server.setFallback(pngAnswer(pngTile(Qt::green)));
        f.options = [typed](ComponentOpenStreetMapDialog *d) {
            namedChild<QSpinBox>(d, "tilesWideSpin")->setValue(1);
            namedChild<QSpinBox>(d, "tilesHighSpin")->setValue(1);
            namedChild<QLineEdit>(d, "userAgentEdit")->setText(typed);
        };
        QVERIFY(f.run());
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(QString::fromUtf8(f.server.requests().constFirst().header("User-Agent")), sent);
    }

    // Zoom 1 asks for the out-of-world tiles as they are; refused ones are counted missing.
    void outOfWorldTiles()
    {
        MapRunFixture f;
        f.blockOf(6, 6, 1);
        for (int x = 0; x <= 1; ++x) {
            for (int y = 0; y <= 1; ++y)
                f.server.answer(QStringLiteral("/1/%1/%2.png").arg(x).arg(y), pngAnswer(pngTile(Qt::blue)));
        }
        int missing = -1;
        QVERIFY(f.run(&missing));
        const QStringList paths = f.server.paths();
        QCOMPARE(paths.size(), 36);
        QCOMPARE(paths.constFirst(), QStringLiteral("/1/-2/-3.png"));
        QCOMPARE(paths.at(1), QStringLiteral("/1/-1/-3.png"));
        QCOMPARE(paths.constLast(), QStringLiteral("/1/3/2.png"));
        QCOMPARE(missing, 32);
    }

    // Each failure leaves its cell transparent while the others are drawn; a tile of another
    // size is scaled into its cell.
    void mosaicCells()
    {
        FakeHttpServer server;
        ScopedServiceUrl tiles(Service::MapTiles, server.baseUrl());
        RunRecorder recorded;
        server.answer(QStringLiteral("/3/0/0.png"), pngAnswer(pngTile(Qt::blue, 128, Qt::red)));
        server.answer(QStringLiteral("/3/1/0.png"), FakeHttpResponse::text("not found", 404));
        server.answer(QStringLiteral("/3/2/0.png"), pngAnswer(pngTile(Qt::green)));
        server.answer(QStringLiteral("/3/0/1.png"), FakeHttpResponse::typed("image/png", "<html>not a tile</html>"));
        server.answer(QStringLiteral("/3/1/1.png"), FakeHttpResponse::noAnswer());
        server.answer(QStringLiteral("/3/2/1.png"), pngAnswer(pngTile(Qt::yellow)));

        MosaicControl control;
        control.timeoutMs = 300;
        QPointF origin;
        const QRect block(QPoint(0, 0), QPoint(2, 1));
        const QImage mosaic = buildTileMosaic(3, block, kTileSize, &origin, QStringLiteral("UA"), {}, &control);
        QCOMPARE(mosaic.size(), QSize(768, 512));
        QCOMPARE(mosaic.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(origin, QPointF(0, 0));
        QCOMPARE(control.failedTiles, 3);
        QCOMPARE(server.requests().size(), 6);
        // The 128-pixel tile fills its whole cell, its red quarter scaled to 128 pixels.
        QCOMPARE(mosaic.pixelColor(100, 100), QColor(Qt::red));
        QCOMPARE(mosaic.pixelColor(200, 200), QColor(Qt::blue));
        QCOMPARE(mosaic.pixelColor(255, 255), QColor(Qt::blue));
        QCOMPARE(mosaic.pixelColor(512 + 10, 10), QColor(Qt::green));
        QCOMPARE(mosaic.pixelColor(512 + 250, 256 + 250), QColor(Qt::yellow));
        for (const QPoint cell : {QPoint(256 + 128, 128), QPoint(128, 256 + 128), QPoint(256 + 128, 256 + 128)})
            QCOMPARE(qAlpha(mosaic.pixel(cell)), 0);
        QCOMPARE(recorded.pauses.size(), 6);
    }

    void mosaicOrigin()
    {
        FakeHttpServer server;
        ScopedServiceUrl tiles(Service::MapTiles, server.baseUrl());
        QPointF origin;
        const QImage mosaic =
            buildTileMosaic(1, QRect(QPoint(-2, -3), QPoint(-2, -3)), kTileSize, &origin, QString(), {});
        QCOMPARE(origin, QPointF(-512, -768));
        QCOMPARE(mosaic.size(), QSize(256, 256));
        QCOMPARE(server.paths(), QStringList{QStringLiteral("/1/-2/-3.png")});
    }

    // Cancel during the third tile: no fourth request, no preview.
    void cancelDuringDownload()
    {
        MapRunFixture f;
        f.server.setFallback(pngAnswer(pngTile(Qt::green)));
        int seen = 0;
        f.server.onRequest = [&](const FakeHttpRequest &) {
            if (++seen == 3) {
                if (auto *progress = openProgressWindow())
                    progress->cancelButton->click();
            }
        };
        int missing = -1;
        QVERIFY(!f.run(&missing));
        QCOMPARE(f.server.requests().size(), 3);
        QVERIFY(!f.preview);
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
        f.blockOf(1, 2);
        QList<bool> held;
        f.server.onRequest = [&](const FakeHttpRequest &) {
            held.append(ComponentUtils::ComponentProgressDialog::isGraphHeld(&f.graph));
        };
        QVERIFY(f.run());
        QCOMPARE(held, QList<bool>({true, true}));
        QVERIFY(!ComponentUtils::ComponentProgressDialog::isGraphHeld(&f.graph));
    }

    // Desaturation in whole numbers, tint over everything, and the cases that change nothing.
    void filters_data()
    {
        QTest::addColumn<QRgb>("pixel"); // premultiplied, as stored
        QTest::addColumn<bool>("desaturate");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QRgb>("expected");
        const QColor none;
        const QColor red(Qt::red);
        QTest::newRow("gray 124") << qRgba(200, 100, 50, 255) << true << 0.0 << none << qRgba(124, 124, 124, 255);
        QTest::newRow("white stays") << qRgba(255, 255, 255, 255) << true << 0.0 << none << qRgba(255, 255, 255, 255);
        QTest::newRow("gray 1 stays") << qRgba(1, 1, 1, 255) << true << 0.0 << none << qRgba(1, 1, 1, 255);
        QTest::newRow("transparent kept") << qRgba(0, 0, 0, 0) << true << 0.0 << none << qRgba(0, 0, 0, 0);
        QTest::newRow("half alpha kept") << qRgba(100, 0, 0, 128) << true << 0.0 << none << qRgba(30, 30, 30, 128);
        QTest::newRow("opacity 0 tint") << qRgba(200, 100, 50, 255) << false << 0.0 << red << qRgba(200, 100, 50, 255);
        QTest::newRow("no tint") << qRgba(200, 100, 50, 255) << false << 0.7 << none << qRgba(200, 100, 50, 255);
        QTest::newRow("tint over transparent") << qRgba(0, 0, 0, 0) << false << 0.5 << red << qRgba(128, 0, 0, 128);
        QTest::newRow("full tint") << qRgba(0, 0, 255, 255) << false << 1.0 << red << qRgba(255, 0, 0, 255);
        QTest::newRow("opacity above 1 held") << qRgba(0, 0, 255, 255) << false << 1.5 << red << qRgba(255, 0, 0, 255);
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
                QVERIFY2(qAbs(qRed(got) - qRed(expected)) <= 1 && qAbs(qGreen(got) - qGreen(expected)) <= 1
                             && qAbs(qBlue(got) - qBlue(expected)) <= 1 && qAbs(qAlpha(got) - qAlpha(expected)) <= 1,
                         qPrintable(QStringLiteral("%1").arg(got, 8, 16)));
            }
        }
    }

    // Every gray level comes out as it went in (floating-point weights lost one level).
    void desaturationKeepsGrays()
    {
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
        QVERIFY(d.userAgent().isEmpty());
        auto *label = namedChild<QLabel>(&d, "tintLabel");
        QCOMPARE(label->text(), QStringLiteral("Aucune"));
        QCOMPARE(namedChild<QCheckBox>(&d, "desaturateCheck")->text(), QStringLiteral("Désaturer (N&&B)"));

        answers.colorAnswer = QColor(0x12, 0x34, 0x56);
        namedChild<QPushButton>(&d, "tintButton")->click();
        QCOMPARE(answers.colorInitial, QColor(QStringLiteral("#55aaff")));
        QCOMPARE(answers.colorTitle, QStringLiteral("Choisir une teinte"));
        QCOMPARE(d.tint(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(label->text(), QStringLiteral("#123456"));

        answers.colorAnswer = QColor();
        namedChild<QPushButton>(&d, "tintButton")->click();
        QCOMPARE(answers.colorInitial, QColor(0x12, 0x34, 0x56));
        QVERIFY(!d.tint().isValid());
        QCOMPARE(label->text(), QStringLiteral("Aucune"));
    }
};

KALVIO_TEST(TestOpenStreetMap)
#include "tst_openstreetmap.moc"

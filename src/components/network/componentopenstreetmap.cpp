#include "componentopenstreetmap.h"

#include "components/componentprogressdialog.h"
#include "components/network/componentopenstreetmapdialog.h"
#include "components/network/osmpreview.h"
#include "components/network/osmtiles.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>

namespace {

// The tile service asks every application to name itself and a contact.
const char kDefaultUserAgent[] = "KalvioOSM/1.0 (contact: kalvio@example.org)";

} // namespace

ComponentOpenStreetMap::ComponentOpenStreetMap(QGraphicsScene *scene, Graph *graph, QObject *parent)
    : QObject(parent)
    , scene_(scene)
    , graph_(graph)
{
}

QString ComponentOpenStreetMap::defaultUserAgent()
{
    return QString::fromLatin1(kDefaultUserAgent);
}

bool ComponentOpenStreetMap::run()
{
    missingTiles_ = 0;
    preview_.clear();
    if (!graph_)
        return false;
    ComponentOpenStreetMapDialog options;
    if (DialogSeam::exec(&options) != QDialog::Accepted)
        return false;
    QString userAgent = options.userAgent();
    if (userAgent.isEmpty())
        userAgent = defaultUserAgent();
    const int zoom = options.zoom();
    const QRect block =
        tileBlockAround(options.longitude(), options.latitude(), zoom, options.tilesWide(), options.tilesHigh());

    QWidget *parentWindow = nullptr;
    if (scene_ && !scene_->views().isEmpty())
        parentWindow = scene_->views().constFirst()->window();

    ComponentUtils::ComponentProgressDialog progress(tr("Chargement OpenStreetMap…"), false, true, parentWindow);
    progress.setObjectName(QStringLiteral("componentProgress"));
    // The graph is read once the tiles are in: its tab cannot close meanwhile.
    progress.holdGraph(graph_);
    progress.show();
    QCoreApplication::processEvents();

    MosaicControl control;
    control.cancelled = [&progress] { return progress.cancelled; };
    QPointF origin;
    const QImage mosaic = buildTileMosaic(
        zoom, block, kTileSize, &origin, userAgent,
        [&progress, zoom](int done, int total, int x, int y) {
            progress.setProgress(done, total, tr("Téléchargement des tuiles"),
                                 tr("z=%1, x=%2, y=%3").arg(zoom).arg(x).arg(y));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        },
        &control);
    missingTiles_ = control.failedTiles;
    if (mosaic.isNull()) {
        progress.accept();
        return false;
    }
    OsmPreviewContent content;
    content.image = applyImageFilters(mosaic, options.desaturate(), options.tintOpacity(), options.tint());
    content.origin = origin;
    content.zoom = zoom;
    content.placeNodes = options.placeNodes();
    content.ignoreAnchored = options.ignoreAnchored();
    content.graph = graph_;
    progress.accept();
    preview_ = openOsmPreview(content, parentWindow);
    return true;
}

/*
 * Runs the map component in one blocking call: options dialog, tile-server check, progress window,
 * mosaic download through buildTileMosaic, image filters, then the preview window. Cancellation
 * reaches the download through MosaicControl: the dialog's `cancelled` flag is polled, and its
 * cancelRequested signal quits any wait loop. preview_ is cleared at the start of each run, so
 * preview() only ever points to a window opened by the latest run.
 */
#include "componentopenstreetmap.h"

#include "components/componentprogressdialog.h"
#include "components/network/componentopenstreetmapdialog.h"
#include "components/network/osmpreview.h"
#include "components/network/osmtiles.h"
#include "ui/dialogseam.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QGraphicsView>

ComponentOpenStreetMap::ComponentOpenStreetMap(QGraphicsScene *scene, Graph *graph, QObject *parent)
    : QObject(parent)
    , scene_(scene)
    , graph_(graph)
{
}

bool ComponentOpenStreetMap::run()
{
    // Forgets, without closing it, the window of an earlier run, so preview() is null whenever
    // this run fails.
    preview_.clear();
    if (!graph_)
        return false;
    ComponentOpenStreetMapDialog options;
    if (DialogSeam::exec(&options) != QDialog::Accepted)
        return false;

    QWidget *parentWindow = nullptr;
    if (scene_ && !scene_->views().isEmpty())
        parentWindow = scene_->views().constFirst()->window();

    // Checked before any progress window appears, so a bad template downloads nothing.
    const QString serverProblem = tileUrlTemplateProblem(options.tileUrlTemplate());
    if (!serverProblem.isEmpty()) {
        showMessageBox(parentWindow, QMessageBox::Warning, tr("OpenStreetMap"),
                       tr("La carte ne peut pas être chargée : %1.").arg(serverProblem), Qt::PlainText);
        return false;
    }
    // A blank field sends the default one, with the contact given, if any.
    const QString userAgent =
        options.userAgent().isEmpty() ? QString::fromUtf8(tileUserAgent(options.contact())) : options.userAgent();

    const int zoom = options.zoom();
    // The tile block around the centre at this zoom, its width and height taken from the dialog (1
    // to 16 tiles each).
    const QRect block =
        tileBlockAround(options.longitude(), options.latitude(), zoom, options.tilesWide(), options.tilesHigh());

    ComponentUtils::ComponentProgressDialog progress(tr("Chargement OpenStreetMap…"), false, true, parentWindow);
    progress.setObjectName(QStringLiteral("componentProgress"));
    // The graph is read once the tiles are in: its tab cannot close meanwhile.
    progress.holdGraph(graph_);
    progress.show();
    // Lets the progress window paint before the first blocking request.
    QCoreApplication::processEvents();

    MosaicControl control;
    // Checked by the download between tiles.
    control.cancelled = [&progress] { return progress.cancelled; };
    // Connects Cancel to the quit slot of each wait loop, so a wait ends at once instead of
    // running out.
    control.armWait = [&progress](QEventLoop &loop) {
        QObject::connect(&progress, &ComponentUtils::ComponentProgressDialog::cancelRequested, &loop,
                         &QEventLoop::quit);
    };
    control.urlTemplate = options.tileUrlTemplate();
    QPointF origin;
    const QImage mosaic = buildTileMosaic(
        zoom, block, kTileSize, &origin,
        userAgent,
        [&progress, zoom](int done, int total, int x, int y) {
            progress.setProgress(done, total, tr("Téléchargement des tuiles"),
                                 tr("z=%1, x=%2, y=%3").arg(zoom).arg(x).arg(y));
            // Up to 10 ms of event handling per tile lets Cancel clicks and repaints through
            // during the download.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        },
        &control);
    // A null mosaic covers both a cancelled download and one that could not be built; the progress
    // window is closed either way.
    if (mosaic.isNull()) {
        progress.accept();
        return false;
    }
    OsmPreviewContent content;
    // The filters run once, over the whole mosaic.
    content.image = applyImageFilters(mosaic, options.desaturate(), options.tintOpacity(), options.tint());
    content.origin = origin;
    content.zoom = zoom;
    content.placeNodes = options.placeNodes();
    content.ignoreAnchored = options.ignoreAnchored();
    content.graph = graph_;
    // The progress window closes before the preview opens.
    progress.accept();
    preview_ = openOsmPreview(content, parentWindow);
    return true;
}

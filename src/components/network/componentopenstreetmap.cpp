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
    preview_.clear();
    if (!graph_)
        return false;
    ComponentOpenStreetMapDialog options;
    if (DialogSeam::exec(&options) != QDialog::Accepted)
        return false;

    QWidget *parentWindow = nullptr;
    if (scene_ && !scene_->views().isEmpty())
        parentWindow = scene_->views().constFirst()->window();

    // The tile service's usage policy: every application names a contact that reaches someone.
    // A User-Agent typed by the analyst is sent as typed.
    const QString typedAgent = options.userAgent();
    const QString contactProblem = typedAgent.isEmpty() ? mapContactProblem(options.contact()) : QString();
    const QString serverProblem = tileUrlTemplateProblem(options.tileUrlTemplate());
    if (!contactProblem.isEmpty() || !serverProblem.isEmpty()) {
        const QString text =
            !serverProblem.isEmpty()
                ? tr("La carte ne peut pas être chargée : %1.").arg(serverProblem)
                : tr("La carte ne peut pas être chargée : le serveur de tuiles OpenStreetMap demande à chaque "
                     "application un contact joignable, envoyé avec chaque requête. Saisissez votre adresse e-mail "
                     "ou une page web dans le champ « Contact » (ou « map_contact » dans kalvio_config.json).\n\n"
                     "Détail : %1.")
                      .arg(contactProblem);
        showMessageBox(parentWindow, QMessageBox::Warning, tr("OpenStreetMap"), text, Qt::PlainText);
        return false;
    }

    const int zoom = options.zoom();
    const QRect block =
        tileBlockAround(options.longitude(), options.latitude(), zoom, options.tilesWide(), options.tilesHigh());

    ComponentUtils::ComponentProgressDialog progress(tr("Chargement OpenStreetMap…"), false, true, parentWindow);
    progress.setObjectName(QStringLiteral("componentProgress"));
    // The graph is read once the tiles are in: its tab cannot close meanwhile.
    progress.holdGraph(graph_);
    progress.show();
    QCoreApplication::processEvents();

    MosaicControl control;
    control.cancelled = [&progress] { return progress.cancelled; };
    control.armWait = [&progress](QEventLoop &loop) {
        QObject::connect(&progress, &ComponentUtils::ComponentProgressDialog::cancelRequested, &loop,
                         &QEventLoop::quit);
    };
    control.urlTemplate = options.tileUrlTemplate();
    QPointF origin;
    const QImage mosaic = buildTileMosaic(
        zoom, block, kTileSize, &origin,
        typedAgent.isEmpty() ? QString::fromUtf8(tileUserAgent(options.contact())) : typedAgent,
        [&progress, zoom](int done, int total, int x, int y) {
            progress.setProgress(done, total, tr("Téléchargement des tuiles"),
                                 tr("z=%1, x=%2, y=%3").arg(zoom).arg(x).arg(y));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        },
        &control);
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

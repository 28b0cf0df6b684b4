#include "virustotallookupcomponent.h"

#include "virustotallookupdialog.h"
#include "components/componentutils.h"
#include "components/componentrun.h"
#include "components/serviceurls.h"
#include "model/graph.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>

VirusTotalLookupComponent::VirusTotalLookupComponent(const VirusTotalMember &member, QWidget *parentWidget,
                                                     Graph *graph, const QStringList &nodeIds, QObject *parent)
    : EnrichmentComponent(parentWidget, graph, nodeIds, parent)
    , member_(member)
{
}

VirusTotalLookupComponent::~VirusTotalLookupComponent() = default;

bool VirusTotalLookupComponent::askOptions(VirusTotalOptions &options)
{
    const std::unique_ptr<VirusTotalLookupDialog> dialog = member_.makeDialog(parentWidget);
    if (DialogSeam::exec(dialog.get()) != QDialog::Accepted)
        return false;
    options.url = dialog->providerUrl();
    options.apiKey = dialog->apiKey();
    options.timeoutMs = dialog->timeoutMs();
    return true;
}

void VirusTotalLookupComponent::afterNode() const
{
    if (member_.eventsMs > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, member_.eventsMs);
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void VirusTotalLookupComponent::run()
{
    if (!graph)
        return;
    VirusTotalOptions options;
    options.url = serviceUrl(Service::VirusTotal, member_.path);
    if (!askOptions(options))
        return;
    // The key's quota counts every lookup, whatever its kind and its run; the pause between two
    // comes before the next request, and follows the last node only where the member says so.
    RequestPacer &pacer = servicePacer(QUrl(options.url), options.apiKey);
    pacer.setMinIntervalMs(qMax(member_.paceMs, RequestPacer::intervalFor(kVirusTotalLookupsPerMinute)));
    const auto lookUp = [&](ComponentRun &progress, const Node &node, int position, int total) {
        const QString key = member_.pickKey(node);
        const QString segment = key.isEmpty() || !member_.requestKey ? key : member_.requestKey(key);
        // "." and ".." would be read as path steps: such a key is no key.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) {
            progress.log(member_.skipLine(node.id, node));
            afterNode();
            if (member_.skipPauseMs > 0)
                progress.pause(member_.skipPauseMs, 3);
            return;
        }
        progress.progress(position, total, tr("Interrogation VirusTotal"), key);

        const BoundedRequest request = virusTotalRequest(segment, options);
        const BoundedReply reply = progress.sendPaced(request, pacer);
        if (reply.cancelled)
            return; // Cancel stopped a wait or the transfer: the node is not processed
        VirusTotalReport report;
        QString error;
        if (!readVirusTotalReply(request, reply, member_, &report, &error)) {
            progress.log(tr("[ERREUR] %1 — %2").arg(key, error));
        } else {
            applyVtAttributes(graph, node.id, report, member_); // nothing when the node has gone
            progress.log(tr("[OK] %1 → %2")
                             .arg(key, QStringList{QStringLiteral("malicious:%1").arg(report.malicious),
                                                   QStringLiteral("suspicious:%1").arg(report.suspicious),
                                                   QStringLiteral("reputation:%1").arg(report.reputation)}
                                           .join(QStringLiteral(", "))));
        }
        afterNode();
        // Within the node, so that a Cancel during the wait leaves the next nodes counted as
        // not processed.
        if (position < total || member_.paceAfterLast)
            progress.waitForPace(pacer, position, total);
    };
    runOverNodes(member_.nodeTypes, member_.progressTitle, lookUp);
}

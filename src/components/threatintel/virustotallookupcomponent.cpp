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

void VirusTotalLookupComponent::afterNode(ComponentRun &progress, int pauseMs) const
{
    if (member_.eventsMs > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, member_.eventsMs);
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (pauseMs > 0)
        progress.pause(pauseMs, 3);
}

void VirusTotalLookupComponent::run()
{
    if (!graph)
        return;
    VirusTotalOptions options;
    options.url = serviceUrl(Service::VirusTotal, member_.path);
    if (!askOptions(options))
        return;
    const auto lookUp = [&](ComponentRun &progress, const Node &node, int position, int total) {
        const QString key = member_.pickKey(node);
        const QString segment = key.isEmpty() || !member_.requestKey ? key : member_.requestKey(key);
        // "." and ".." would be read as path steps: such a key is no key.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) {
            progress.log(member_.skipLine(node.id, node));
            afterNode(progress, member_.skipPauseMs);
            return;
        }
        progress.progress(position, total, tr("Interrogation VirusTotal"), key);

        VirusTotalReport report;
        QString error;
        if (!fetchVirusTotalReport(member_, segment, options, &report, &error)) {
            progress.log(tr("[ERREUR] %1 — %2").arg(key, error));
            afterNode(progress, member_.errorPauseMs);
            return;
        }
        applyVtAttributes(graph, node.id, report, member_); // nothing when the node has gone
        progress.log(tr("[OK] %1 → %2")
                         .arg(key, QStringList{QStringLiteral("malicious:%1").arg(report.malicious),
                                               QStringLiteral("suspicious:%1").arg(report.suspicious),
                                               QStringLiteral("reputation:%1").arg(report.reputation)}
                                       .join(QStringLiteral(", "))));
        afterNode(progress, member_.successPauseMs);
    };
    runOverNodes(member_.nodeTypes, member_.progressTitle, lookUp);
}

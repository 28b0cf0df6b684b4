#pragma once

#include "virustotallookup.h"
#include "components/enrichmentcomponent.h"

// The run shared by the VirusTotal lookups: for each selected node of the member's types, one
// request for its key and, on success, "vt_" attributes appended to that node. No node, no
// relation is created and no attribute is changed or removed. Built on its launcher's stack
// for one run; the graph is changed in place, never saved.
class VirusTotalLookupComponent : public EnrichmentComponent
{
    Q_OBJECT

public:
    ~VirusTotalLookupComponent() override;

    // Options dialog (cancelled: return), nodes of the member's types (none: return, no
    // window), progress window, then per node: Cancel check, key (none: skip line and the
    // member's pause), request at the key's pace (a 429 waits and asks again), attributes, log
    // line. Every node is looked up again
    // by id after each wait; one that is gone is skipped or left unwritten.
    void run() override;

protected:
    VirusTotalLookupComponent(const VirusTotalMember &member, QWidget *parentWidget, Graph *graph,
                              const QStringList &nodeIds, QObject *parent);

    // The options dialog, modal on `parentWidget`; false (options unchanged) unless accepted.
    bool askOptions(VirusTotalOptions &options);

private:
    // Events processed as the member says.
    void afterNode() const;

    const VirusTotalMember &member_;
};

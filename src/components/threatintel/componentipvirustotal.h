#pragma once

#include "virustotallookupcomponent.h"

// Options of one run of ComponentIpVirusTotal.
using IpVirusTotalOptions = VirusTotalOptions;

// The member of ComponentIpVirusTotal: path "/api/v3/ip_addresses/%1", IP nodes, its texts.
const VirusTotalMember &ipVirusTotalMember();

// The address of a node, trimmed: the first "ip" attribute with a value (taken as it is), else
// the label when it is four dot-separated groups of 1 to 3 digits or a run of hexadecimal
// digits and colons; empty when none.
QString ipFromNode(const Node &node);

// Looks the selected IP nodes up in VirusTotal (Service::VirusTotal) and appends the counts,
// reputation, date, resolved host names and tags as "vt_" attributes.
class ComponentIpVirusTotal : public VirusTotalLookupComponent
{
    Q_OBJECT

public:
    using VtReport = VirusTotalReport;

    ComponentIpVirusTotal(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                          QObject *parent = nullptr);
};

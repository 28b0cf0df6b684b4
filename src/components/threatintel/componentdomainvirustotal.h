#pragma once

#include "virustotallookupcomponent.h"

// Options of one run of ComponentDomainVirusTotal.
using DomainVirusTotalOptions = VirusTotalOptions;

// The member of ComponentDomainVirusTotal: path "/api/v3/domains/%1", DOMAINE nodes, its texts.
const VirusTotalMember &domainVirusTotalMember();

// The domain of a node, trimmed and in its own case: the first "domain" attribute with a value
// (taken as it is), else the label when it is dot-separated labels of ASCII letters, digits
// and hyphens ending with two or more letters; empty when none.
QString domainFromNode(const Node &node);

// Looks the selected DOMAINE nodes up in VirusTotal (Service::VirusTotal) and appends the
// counts, reputation, date, AS owner, AS number, country, resolved host names and tags as
// "vt_" attributes.
class ComponentDomainVirusTotal : public VirusTotalLookupComponent
{
    Q_OBJECT

public:
    using VtReport = VirusTotalReport;

    ComponentDomainVirusTotal(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                              QObject *parent = nullptr);
};

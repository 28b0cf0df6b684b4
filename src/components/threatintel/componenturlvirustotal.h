#pragma once

#include "virustotallookupcomponent.h"

// Options of one run of ComponentUrlVirusTotal.
using UrlVirusTotalOptions = VirusTotalOptions;

// The member of ComponentUrlVirusTotal: path "/api/v3/urls/%1", URL nodes, its texts.
const VirusTotalMember &urlVirusTotalMember();

// The URL of a node, trimmed: the first "url" attribute with a value (taken as it is), else
// the label when it is an http(s) URL; empty when none.
QString urlFromNode(const Node &node);
// True when the text, blanks around it allowed, is "http://" or "https://" (case ignored)
// followed by non-blank characters only.
bool isHttpUrl(const QString &text);
// The URL identifier of the VirusTotal API: the URL's UTF-8 bytes in URL-safe Base64 without
// its padding ("http://a" gives "aHR0cDovL2E").
QString vtUrlId(const QString &url);

// Looks the selected URL nodes up in VirusTotal (Service::VirusTotal) by their URL identifier
// and appends the counts, reputation, date, tags, reported URLs, HTTP status and length,
// threat label, categories and families as "vt_" attributes.
class ComponentUrlVirusTotal : public VirusTotalLookupComponent
{
    Q_OBJECT

public:
    using VtReport = VirusTotalReport;

    ComponentUrlVirusTotal(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                           QObject *parent = nullptr);
};

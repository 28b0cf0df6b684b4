#pragma once

#include "virustotallookupcomponent.h"

// Options of one run of ComponentFileVirusTotal.
using FileVirusTotalOptions = VirusTotalOptions;

// The member of ComponentFileVirusTotal: path "/api/v3/files/%1", FICHIER and MALWARE nodes,
// its texts.
const VirusTotalMember &fileVirusTotalMember();

// True when the type, trimmed, is "FICHIER" or "MALWARE" (case ignored).
bool isFileNode(const QString &type);
// The hash of a node, trimmed and in its own case: the first "sha256" attribute, else the
// first "sha1", else the first "md5" (each only when its value is not blank, taken as it is),
// else the label when it is 32 to 64 hexadecimal digits; empty when none.
QString hashFromNode(const Node &node);

// Looks the selected FICHIER and MALWARE nodes up in VirusTotal (Service::VirusTotal) by hash
// and appends the counts, reputation, date, tags, threat categories and families as "vt_"
// attributes. The suggested threat label is read into the report and not written.
class ComponentFileVirusTotal : public VirusTotalLookupComponent
{
    Q_OBJECT

public:
    using VtReport = VirusTotalReport;

    ComponentFileVirusTotal(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                            QObject *parent = nullptr);
};

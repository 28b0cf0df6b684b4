#pragma once

#include "components/enrichmentcomponent.h"

#include <QString>

class ComponentRun;
struct Node;

// Options of one run of ComponentFileVirusTotalDownload, from its dialog.
struct FileVirusTotalDownloadOptions
{
    QString apiKey; // "x-apikey" when not empty, sent to the VirusTotal origin only
    int timeoutMs = 15000;
};

// True for 32, 40 or 64 hexadecimal digits: an MD5, SHA-1 or SHA-256 digest.
bool isHexDigest(const QString &text);
// The hash to download, trimmed and lower-cased: the first "sha256", "sha1" or "md5" attribute
// (keys trimmed, case ignored) holding a digest (any other value counts as empty), else the
// label when it is 32 to 64 hexadecimal digits; empty when none. Only hexadecimal digits ever
// come out, so the hash is safe in a file name and a URL path.
QString sampleHashFromNode(const Node &node);
// A job id of the service goes into file names and URL paths: letters, digits, "-" and "_".
bool isValidJobId(const QString &id);
// The canonical folder "kalvio_vt" of the temporary folder, created when missing; empty with a
// reason when it cannot be made or is a symbolic link.
QString sampleArchiveFolder(QString *error);
// The absolute path of a file named by `relativePath` beside the executable or the working
// folder (or one of their parents); `relativePath` itself when none exists.
QString findDiskIcon(const QString &relativePath);

// Downloads, for each selected node that carries a hash, the sample from VirusTotal as a ZIP
// archive protected by the password "zoblatin", stored as "kalvio_vt/<hash>.zip" in the
// temporary folder, and attaches it as a media: to the node itself when it is a FICHIER or
// MALWARE node, else to a new MALWARE node linked to it.
class ComponentFileVirusTotalDownload : public EnrichmentComponent
{
    Q_OBJECT

public:
    ComponentFileVirusTotalDownload(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                    QObject *parent = nullptr);
    ~ComponentFileVirusTotalDownload() override;

    // Options, then per selected node: Cancel check, hash (none: "[SKIP]"), download (failed:
    // "[KO]"; stopped by Cancel: no line, the node is not processed), media; a node gone during
    // its download gets nothing.
    void run() override;

    // Creates the service's ZIP job, polls it (at most 40 times; "timeout" and "error-…" end
    // it as failures), streams the archive into the folder and moves it to "<hash>.zip"; the
    // path, or empty with a French reason in `error`. `run`, when given, receives the "[VT]"
    // lines and sends the requests (a 429 waits as it says and asks again; Cancel ends them).
    static QString downloadZip(const QString &hash, const QString &apiKey, int timeoutMs, QString *error,
                               ComponentRun *run);

signals:
    void fileDownloadedForNode(const QString &nodeId, const QString &filePath);

protected:
    bool askOptions(FileVirusTotalDownloadOptions &options);

private:
    // Appends the archive's media record to `node`.
    static void attachZipMedia(Node &node, const QString &filePath, const QString &hash);
    // A new MALWARE node beside `sourceId` holding the archive, and its "lié à" relation.
    QString createMalwareNode(const QString &sourceId, const QString &hash, const QString &filePath,
                              ComponentRun *run);
};

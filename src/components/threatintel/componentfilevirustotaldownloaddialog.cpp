/*
 * Builds the download options dialog from a fixed form: title, help text outside the group and a
 * 520×220 size. Below the form sit an API key row for VirusTotal and a time-out row.
 */
#include "componentfilevirustotaldownloaddialog.h"

namespace {

ComponentOptionsForm downloadForm()
{
    ComponentOptionsForm form;
    form.windowTitle = QObject::tr("VirusTotal — Télécharger le sample");
    form.helpText = QObject::tr("Télécharge un binaire depuis VirusTotal si disponible.\n"
                                "Si le nœud n’est pas de type FICHIER/MALWARE, un nœud MALWARE est créé et relié.");
    form.helpInGroup = false;
    form.size = QSize(520, 220);
    return form;
}

} // namespace

ComponentFileVirusTotalDownloadDialog::ComponentFileVirusTotalDownloadDialog(QWidget *parent)
    : ComponentOptionsDialog(downloadForm(), parent)
{
    addApiKeyRow(tr("Clé API"), QStringLiteral("VirusTotal"), QString());
    // The time-out ranges from 1 to 120 s with 15 s preset, the same as the default in
    // FileVirusTotalDownloadOptions.
    addTimeoutRow(1000, 120000, 15000);
}

ComponentFileVirusTotalDownloadDialog::~ComponentFileVirusTotalDownloadDialog() = default;

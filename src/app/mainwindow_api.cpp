/*
 * Starts and stops an HTTP API server tied to the front tab's project database, and answers the
 * server's callbacks. A start passes a warning, a check that the tab has a database, and an
 * address and port dialog. It then opens the database and installs callbacks that list open
 * projects, resolve a project name to a database path, and apply an edit. An edit is not applied
 * directly: it is queued on every tab showing or loading that file.
 */
#include "mainwindow.h"

#include "api/apiconfigdialog.h"
#include "api/apiserver.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "model/projectpaths.h"
#include "ui/dialogseam.h"
#include "ui/messagebox.h"

#include <QAction>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// Changes that arrive within this time are made together, with one rebuild of the items.
constexpr int kApiChangeBurstMs = 100;

} // namespace

void MainWindow::startApiServer()
{
    QMessageBox warning(QMessageBox::Warning, tr("Exposer l’API"),
                        tr("Vous allez démarrer un serveur HTTP pour exposer une API.\n"
                           "\n"
                           "• Cela peut rendre l’application accessible sur le réseau.\n"
                           "• Assurez-vous d’être dans un environnement de confiance.\n"
                           "\n"
                           "Continuer ?"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
    warning.setDefaultButton(QMessageBox::Cancel);
    // Cancel is the default button, so any answer other than an explicit Ok stops here.
    if (DialogSeam::exec(&warning) != QMessageBox::Ok)
        return;
    TabContext *tab = currentTab();
    if (!tab)
        return;
    if (tab->dbPath.isEmpty()) {
        showMessageBox(this, QMessageBox::Warning, tr("API"), tr("Ouvre d’abord un projet pour stocker les clés API."));
        return;
    }
    // The keys of this project authorise every request until the next start.
    const QString dbPath = tab->dbPath;
    // The path was copied before this modal dialog, and every later step uses the copy rather than
    // the tab.
    ApiConfigDialog dialog(this);
    dialog.setDbPath(dbPath);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;

    // One server object is kept and reused by later starts; each start reopens the database and
    // reinstalls the callbacks.
    if (!apiServer_)
        apiServer_ = new ApiServer(this);
    if (!apiServer_->openDb(dbPath)) {
        showMessageBox(this, QMessageBox::Critical, tr("Erreur"), tr("Impossible d’initialiser la base pour l’API."));
        return;
    }
    apiServer_->setProjectsProvider([this] { return listOpenProjectsForApi(); });
    apiServer_->setDbResolver([this](const QString &name) { return resolveProjectForApi(name); });
    apiServer_->setChangeListener([this](const QString &path, const ApiEdit &change) { applyApiChange(path, change); });
    // On failure the actions keep their state, so Expose stays available for another try.
    if (!apiServer_->start(dialog.address(), quint16(dialog.port()))) {
        showMessageBox(this, QMessageBox::Critical, tr("Erreur"), tr("Impossible de démarrer le serveur API."));
        return;
    }
    exposeApiAction_->setEnabled(false);
    stopApiAction_->setEnabled(true);
    statusBar()->showMessage(tr("API exposée sur %1:%2").arg(dialog.address().toString(), QString::number(dialog.port())),
                             4000);
}

void MainWindow::stopApiServer()
{
    // The actions are reset and the message is shown even when nothing was listening.
    if (apiServer_ && apiServer_->isListening())
        apiServer_->stop();
    exposeApiAction_->setEnabled(true);
    stopApiAction_->setEnabled(false);
    statusBar()->showMessage(tr("API stoppée"), 2500);
}

QJsonArray MainWindow::listOpenProjectsForApi() const
{
    QJsonArray projects;
    // There is one entry per tab, in tab order, and an unsaved tab gives three empty strings; for
    // example "/p/Case.db" gives key "Case", file "Case.db" and its absolute path.
    for (const TabContext *tab : tabs_) {
        const QFileInfo file(tab->dbPath);
        const bool saved = !tab->dbPath.isEmpty();
        projects.append(QJsonObject{{QStringLiteral("key"), saved ? file.baseName() : QString()},
                                    {QStringLiteral("file"), saved ? file.fileName() : QString()},
                                    {QStringLiteral("path"), saved ? file.absoluteFilePath() : QString()}});
    }
    return projects;
}

QString MainWindow::resolveProjectForApi(const QString &name) const
{
    const QString wanted = name.trimmed();
    // An empty or blank name means the front tab, whose path may itself be empty.
    if (wanted.isEmpty()) {
        const TabContext *tab = currentTab();
        return tab ? tab->dbPath : QString();
    }
    for (const TabContext *tab : tabs_) {
        if (tab->dbPath.isEmpty())
            continue;
        const QFileInfo file(tab->dbPath);
        // The match is case-insensitive on base name or file name, and the first tab in order
        // wins, so "case" and "CASE.DB" both select "/p/Case.db". No match gives an empty path.
        if (file.baseName().compare(wanted, Qt::CaseInsensitive) == 0
            || file.fileName().compare(wanted, Qt::CaseInsensitive) == 0)
            return tab->dbPath;
    }
    return QString();
}

void MainWindow::applyApiChange(const QString &dbPath, const std::function<bool(Graph &graph)> &change)
{
    // The tabs on the file now, and those loading it: the load may not have read the change.
    // A tab opened later has read it from the database.
    const QString file = projectFileKey(dbPath);
    for (TabContext *tab : std::as_const(tabs_)) {
        // Both sides go through projectFileKey, and a tab already on the file is never also
        // counted as loading it.
        const bool on = !tab->dbPath.isEmpty() && projectFileKey(tab->dbPath) == file;
        const bool loading = !on && tab->loadingFile == file;
        if (!on && !loading)
            continue;
        // Each matching tab gets a Rest entry that carries the edit as its write, marked
        // duringLoad when the tab is still loading the file.
        OutsideChange rest;
        rest.kind = OutsideChange::Kind::Rest;
        rest.file = file;
        rest.duringLoad = loading;
        rest.write = change;
        queueOutside(tab, rest, kApiChangeBurstMs);
    }
}

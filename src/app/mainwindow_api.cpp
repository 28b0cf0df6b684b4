#include "mainwindow.h"

#include "api/apiconfigdialog.h"
#include "api/apiserver.h"
#include "components/componentprogressdialog.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "model/projectpaths.h"
#include "ui/dialogseam.h"
#include "ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace {

// Changes that arrive within this time are made together, with one rebuild of the items.
constexpr int kApiChangeBurstMs = 100;
// How soon a change kept back (modal dialog, component run) is tried again.
constexpr int kApiChangeRetryMs = 250;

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
    ApiConfigDialog dialog(this);
    dialog.setDbPath(dbPath);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;

    if (!apiServer_)
        apiServer_ = new ApiServer(this);
    if (!apiServer_->openDb(dbPath)) {
        showMessageBox(this, QMessageBox::Critical, tr("Erreur"), tr("Impossible d’initialiser la base pour l’API."));
        return;
    }
    apiServer_->setProjectsProvider([this] { return listOpenProjectsForApi(); });
    apiServer_->setDbResolver([this](const QString &name) { return resolveProjectForApi(name); });
    apiServer_->setChangeListener([this](const QString &path, const ApiEdit &change) { applyApiChange(path, change); });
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
    if (apiServer_ && apiServer_->isListening())
        apiServer_->stop();
    exposeApiAction_->setEnabled(true);
    stopApiAction_->setEnabled(false);
    statusBar()->showMessage(tr("API stoppée"), 2500);
}

QJsonArray MainWindow::listOpenProjectsForApi() const
{
    QJsonArray projects;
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
    if (wanted.isEmpty()) {
        const TabContext *tab = currentTab();
        return tab ? tab->dbPath : QString();
    }
    for (const TabContext *tab : tabs_) {
        if (tab->dbPath.isEmpty())
            continue;
        const QFileInfo file(tab->dbPath);
        if (file.baseName().compare(wanted, Qt::CaseInsensitive) == 0
            || file.fileName().compare(wanted, Qt::CaseInsensitive) == 0)
            return tab->dbPath;
    }
    return QString();
}

void MainWindow::applyApiChange(const QString &dbPath, const std::function<bool(Graph &graph)> &change)
{
    // The tabs on the file now: a tab opened later has read the change from the database.
    const QString file = projectFileKey(dbPath);
    const quint64 serial = ++apiChangeSerial_;
    for (TabContext *tab : std::as_const(tabs_)) {
        if (!tab->dbPath.isEmpty() && projectFileKey(tab->dbPath) == file)
            pendingApiChanges_.append({tab->view, file, serial, change});
    }
    if (pendingApiChanges_.isEmpty())
        return;
    if (!apiChangeTimer_) {
        apiChangeTimer_ = new QTimer(this);
        apiChangeTimer_->setSingleShot(true);
        connect(apiChangeTimer_, &QTimer::timeout, this, &MainWindow::flushApiChanges);
    }
    if (!apiChangeTimer_->isActive())
        apiChangeTimer_->start(kApiChangeBurstMs);
}

void MainWindow::flushApiChanges()
{
    // A modal dialog may be editing a copy of a record that it writes back when accepted.
    if (QApplication::activeModalWidget()) {
        apiChangeTimer_->start(kApiChangeRetryMs);
        return;
    }
    applyApiChangesTo(nullptr);
}

void MainWindow::applyPendingApiChanges(TabContext *tab, bool itemsLater)
{
    // The API hands its changes over through the event queue: take those sent so far.
    if (apiServer_)
        QCoreApplication::sendPostedEvents(apiServer_);
    applyApiChangesTo(tab, itemsLater);
}

void MainWindow::applyApiChangesTo(TabContext *only, bool itemsLater)
{
    QList<TabContext *> changed;
    QList<PendingApiChange> waiting;
    QSet<const GraphView *> held;
    for (const PendingApiChange &pending : std::as_const(pendingApiChanges_)) {
        TabContext *tab = nullptr;
        for (TabContext *t : std::as_const(tabs_)) {
            if (pending.view && t->view == pending.view)
                tab = t;
        }
        if (!tab)
            continue; // the tab was closed
        // The tab has moved on to another file (a load, "Enregistrer sous"): the change is in
        // its own project's file, and must reach neither this tab nor the file it now shows.
        if (projectFileKey(tab->dbPath) != pending.file)
            continue;
        // A component run writes into the graph: its changes wait, in their order.
        if ((only && tab != only) || held.contains(tab->view)
            || ComponentUtils::ComponentProgressDialog::isGraphHeld(&tab->graph)) {
            held.insert(tab->view);
            waiting.append(pending);
            continue;
        }
        if (pending.change(tab->graph)) {
            if (!changed.contains(tab))
                changed.append(tab);
        } else {
            statusBar()->showMessage(
                tr("Modification API non appliquée à l’onglet %1").arg(tabWidget_->tabText(tabIndexOf(tab))), 3000);
        }
    }
    pendingApiChanges_ = waiting;
    // The project already holds these changes: a tab saved before them is still saved, and one
    // with changes of its own keeps them to save.
    for (TabContext *tab : std::as_const(changed)) {
        if (!itemsLater) {
            refreshSceneItems(tab);
            continue;
        }
        const QPointer<GraphScene> scene = tab->scene;
        QTimer::singleShot(0, this, [this, tab, scene] {
            if (TabContext *live = liveTab(tab, scene))
                refreshSceneItems(live);
        });
    }
    if (!waiting.isEmpty() && apiChangeTimer_ && !apiChangeTimer_->isActive())
        apiChangeTimer_->start(kApiChangeRetryMs);
}

bool MainWindow::hasPendingApiChanges(const TabContext *tab) const
{
    for (const PendingApiChange &pending : pendingApiChanges_) {
        if (tab && pending.view && pending.view == tab->view)
            return true;
    }
    return false;
}

void MainWindow::dropApiChangesReadBy(const TabContext *tab, quint64 loadStart)
{
    pendingApiChanges_.removeIf([tab, loadStart](const PendingApiChange &pending) {
        return pending.serial <= loadStart && pending.view && pending.view == tab->view;
    });
}

#include "mainwindow.h"

#include "components/componentprogressdialog.h"
#include "components/componentutils.h"
#include "app/longtaskprogress.h"
#include "assistant/aigraphextract.h"
#include "assistant/chataidialog.h"
#include "assistant/proposedchanges.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "canvas/nodeitem.h"
#include "model/projectpaths.h"
#include "ui/dialogseam.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

void MainWindow::tellAiChangesDropped(bool tabClosed)
{
    if (!chatAi_)
        return;
    chatAi_->showActionNotice(tabClosed ? tr("[Info] Onglet fermé : actions ignorées.")
                                        : tr("[Info] L’onglet montre un autre projet : actions ignorées."));
}

ChatAIDialog *MainWindow::chatAiDialog() const
{
    return chatAi_;
}

void MainWindow::onOpenAiChat()
{
    if (!chatAi_) {
        chatAi_ = new ChatAIDialog(this);
        chatAi_->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(chatAi_, &ChatAIDialog::actionsRequested, this, &MainWindow::onAiActionsRequested);
        connect(chatAi_, &ChatAIDialog::userMessageEntered, this, &MainWindow::onAiUserMessageEntered);
    }
    chatAi_->show();
    chatAi_->raise();
    chatAi_->activateWindow();
}

QJsonObject MainWindow::buildSubGraphJson(TabContext *t, const QStringList &seedNodeIds, int depth, int maxNodes,
                                          const std::function<bool()> &step) const
{
    return t ? aiSubGraph(t->graph, seedNodeIds, depth, maxNodes, step) : QJsonObject();
}

QJsonObject MainWindow::buildSelectedSubGraphJson(TabContext *t, const QStringList &selectedNodeIds) const
{
    return t ? aiSelectionSubGraph(t->graph, selectedNodeIds) : QJsonObject();
}

QJsonObject MainWindow::buildFullGraphJson(TabContext *t) const
{
    if (!t || t->graph.nodes.isEmpty())
        return QJsonObject();
    return buildSubGraphJson(t, t->graph.nodes.keys(), 9999, int(t->graph.nodes.size()));
}

void MainWindow::onAiUserMessageEntered(AiMode mode, const QString &text)
{
    if (!chatAi_)
        return;
    TabContext *tab = currentTab();
    // The reply's actions go to this tab, whichever is current when they come.
    aiTab_ = tab;
    aiScene_ = tab ? tab->scene : nullptr;
    aiFile_ = tab ? projectFileKey(tab->dbPath) : QString();
    QString message = text;
    if ((mode == AiMode::Reflection || mode == AiMode::Action) && tab) {
        const QJsonObject extract = buildSelectedSubGraphJson(tab, ComponentUtils::selectedNodeIds(tab->scene));
        message += QStringLiteral("\n\n[GRAPH_SELECTION_JSON]\n")
                   + QString::fromUtf8(QJsonDocument(extract).toJson(QJsonDocument::Compact));
    }
    chatAi_->sendMessage(message);
}

void MainWindow::onAiActionsRequested(const QJsonArray &actions)
{
    TabContext *tab = liveTab(aiTab_, aiScene_);
    if (!tab) {
        if (aiTab_)
            tellAiChangesDropped(true);
        return;
    }
    // The reply is about the project the question was asked on.
    if (projectFileKey(tab->dbPath) != aiFile_) {
        tellAiChangesDropped(false);
        return;
    }
    for (const QJsonValue &value : actions) {
        const QJsonObject act = value.toObject();
        const QString kind = act.value(QLatin1String("kind")).toString();
        if (kind == QLatin1String("graph_query"))
            handleGraphQueryFromAi(tab, act);
        else if (kind == QLatin1String("highlight_nodes"))
            handleHighlightNodesFromAi(tab, act);
    }
    QJsonArray all;
    for (const QJsonValue &value : actions) {
        const QJsonObject act = value.toObject();
        if (act.value(QLatin1String("kind")).toString() != QLatin1String("propose_changes"))
            continue;
        const QJsonValue changes = act.value(QLatin1String("changes"));
        if (!changes.isArray())
            continue;
        for (const QJsonValue &change : changes.toArray()) {
            if (change.isObject())
                all.append(change);
        }
    }
    // Offered through the tab's queue, after what came before them, once the tab is free.
    if (!all.isEmpty()) {
        OutsideChange offer;
        offer.kind = OutsideChange::Kind::AiOffered;
        offer.file = aiFile_;
        offer.aiChanges = all;
        queueOutside(tab, offer);
    }
}

void MainWindow::handleGraphQueryFromAi(TabContext *t, const QJsonObject &act)
{
    if (act.value(QLatin1String("operation")).toString() != QLatin1String("neighbors"))
        return;
    // A whole number within int's range, else the default; the walk is bounded by the graph
    // whatever the numbers.
    const int depth = act.value(QLatin1String("depth")).toInt(1);
    const int maxNodes = act.value(QLatin1String("max_nodes")).toInt(200);
    QStringList seeds;
    for (const QJsonValue &id : act.value(QLatin1String("node_ids")).toArray())
        seeds.append(id.toString());
    if (!chatAi_)
        return; // nothing would show the result
    // The numbers are the service's: a query may reach the whole tab. The walk stops at Cancel;
    // the input then keeps what it held.
    LongTaskProgress progress(chatAi_, tr("Requête de graphe de l'IA"), true, t ? &t->graph : nullptr,
                              layoutProgressDelay());
    const QJsonObject result = buildSubGraphJson(t, seeds, depth, maxNodes,
                                                 [&progress] { return progress.update(tr("Parcours du graphe…")); });
    // Writing the text and laying it out in the input are each one piece that nothing can
    // interrupt (the input lays a paragraph out whole, about a quarter of a second per million
    // characters): for a large result the window says so before they start.
    constexpr qsizetype kLargeResultRecords = 5000;
    constexpr qsizetype kSlowInputText = 1000 * 1000;
    const QString writing = tr("Écriture du résultat…");
    if (result.value(QLatin1String("nodes")).toArray().size() + result.value(QLatin1String("edges")).toArray().size()
        >= kLargeResultRecords)
        progress.showNow(writing);
    if (!progress.update(writing))
        return;
    const QString text = aiToolResultText(QStringLiteral("graph_query"), result);
    if (text.size() >= kSlowInputText)
        progress.showNow(tr("Insertion du résultat dans la zone de saisie…"));
    if (progress.cancelled() || !chatAi_)
        return;
    chatAi_->putToolResultText(text);
}

void MainWindow::handleHighlightNodesFromAi(TabContext *t, const QJsonObject &act)
{
    if (!t || !t->scene)
        return;
    QStringList ids;
    for (const QJsonValue &id : act.value(QLatin1String("node_ids")).toArray()) {
        if (id.isString())
            ids.append(id.toString());
    }
    if (ids.isEmpty())
        return;
    t->scene->clearSelection();
    bool centred = false;
    for (const QString &id : std::as_const(ids)) {
        NodeItem *item = t->scene->nodeItem(id);
        if (!item)
            continue;
        item->setSelected(true);
        if (!centred && t->view) {
            t->view->centerOn(item);
            centred = true;
        }
    }
}

void MainWindow::askUserToApplyChangesFromAi(TabContext *t, const QJsonArray &changes)
{
    if (!t)
        return;
    // The summary comes from applying the changes to a copy: it shows exactly what
    // "Appliquer" will do to this graph.
    Graph preview = t->graph;
    const ProposedChangesOutcome outcome = applyProposedChanges(preview, changes);

    QDialog dialog(this);
    dialog.setWindowTitle(tr("Appliquer les changements proposés par l'IA ?"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("L'IA propose les changements suivants sur le graphe :"), &dialog));
    auto *summary = new QTextEdit(&dialog);
    summary->setObjectName(QStringLiteral("summaryEdit"));
    summary->setReadOnly(true);
    summary->setPlainText(proposedChangesSummary(outcome));
    layout->addWidget(summary);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Appliquer"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Annuler"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(560, 420);

    const QPointer<GraphScene> scene = t->scene;
    const QString file = projectFileKey(t->dbPath);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;
    // The dialog ran an event loop: the tab may be gone or on another file. Accepted, the changes
    // land after whatever came meanwhile.
    TabContext *live = liveTab(t, scene);
    if (!live || projectFileKey(live->dbPath) != file) {
        tellAiChangesDropped(!live);
        return;
    }
    OutsideChange accepted;
    accepted.kind = OutsideChange::Kind::AiAccepted;
    accepted.file = file;
    accepted.aiChanges = changes;
    queueOutside(live, accepted);
}

void MainWindow::applyChangesFromAi(TabContext *t, const QJsonArray &changes)
{
    if (!t)
        return;
    const ProposedChangesOutcome outcome = applyProposedChanges(t->graph, changes);
    if (outcome.changed)
        connectSceneItems(t);
}

#pragma once

// A run of an EVM component against the fake HTTP server (every Etherscan query goes to
// "/v2/api"), with its dialogs answered, its log, pauses and developer traces recorded.

#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedserviceurl.h"
#include "common/tracerecorder.h"

#include "components/componentprogressdialog.h"
#include "components/blockchain/componentethtotxconfirmdialog.h"
#include "components/blockchain/evmoptionsdialog.h"
#include "model/graph.h"
#include "net/requestpacer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <functional>

struct EvmRunFixture
{
    static inline const QString kKey = QStringLiteral("K3y-s3cret");

    FakeHttpServer server;
    ScopedServiceUrl serviceUrl{Service::Etherscan, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    TraceRecorder traces;
    QWidget parent;
    Graph graph;

    // The options dialog: the key typed, `options` applied, then OK pressed (its key check
    // runs) unless `acceptOptions` is false.
    std::function<void(EvmOptionsDialog *)> options;
    bool acceptOptions = true;

    // Each confirmation: seen, its spin box set (when `chosen` > 0) and its balance box, then
    // accepted or refused.
    bool confirmAccept = true;
    int chosen = 0;
    bool balance = true;
    QStringList confirmTitles;
    QStringList confirmTexts;
    bool progressAsideDuringConfirm = true;
    std::function<void()> duringConfirm;

    // The answer of each query, from the request (chosen before the server looks at its script).
    std::function<FakeHttpResponse(const FakeHttpRequest &)> route;

    EvmRunFixture()
    {
        // The fake may listen on a port an earlier test's fake had: no wait is inherited.
        resetServicePacers();
        server.onRequest = [this](const FakeHttpRequest &request) {
            if (route)
                server.enqueue(request.path, route(request));
        };
        answers.onExec = [this](QDialog *d) {
            if (auto *dialog = qobject_cast<EvmOptionsDialog *>(d)) {
                namedChild<QLineEdit>(dialog, "keyEdit")->setText(kKey);
                if (options)
                    options(dialog);
                if (!acceptOptions)
                    return int(QDialog::Rejected);
                pressButton(dialog, QDialogButtonBox::Ok);
                return dialog->result();
            }
            if (auto *confirm = qobject_cast<ComponentEthToTxConfirmDialog *>(d)) {
                confirmTitles.append(confirm->windowTitle());
                confirmTexts.append(namedChild<QLabel>(confirm, "countLabel")->text());
                const auto *progress = parent.findChild<ComponentUtils::ComponentProgressDialog *>();
                progressAsideDuringConfirm = progressAsideDuringConfirm && progress && progress->isHidden()
                                             && !progress->isEnabled();
                if (chosen > 0)
                    namedChild<QSpinBox>(confirm, "countSpin")->setValue(chosen);
                namedChild<QCheckBox>(confirm, "balanceCheck")->setChecked(balance);
                if (duringConfirm)
                    duringConfirm();
                return int(confirmAccept ? QDialog::Accepted : QDialog::Rejected);
            }
            return int(QDialog::Rejected);
        };
    }

    Node &addAddressNode(const QString &id, const QString &label, const QString &address = QString(),
                         const QString &type = QStringLiteral("ADRESSE ETH"), double size = 1.0)
    {
        Node n;
        n.id = id;
        n.label = label;
        n.type = type;
        n.size = size;
        if (!address.isNull())
            n.attrs.append({id + QStringLiteral("-adresse"), QStringLiteral("adresse"), address});
        return graph.nodes.insert(id, n).value();
    }

    // What deleting a node on the canvas does: the node and its relations go.
    void deleteNode(const QString &id)
    {
        graph.nodes.remove(id);
        graph.edges.removeIf([&id](const QHash<QString, Edge>::iterator it) {
            return it->src == id || it->dst == id;
        });
    }

    template<class Component>
    void run(const QStringList &ids)
    {
        Component component(&parent, &graph, ids, nullptr);
        component.run();
    }

    // The "action" query item of each request, in order.
    QStringList actions() const
    {
        QStringList list;
        for (const FakeHttpRequest &r : server.requests())
            list.append(r.queryItems().queryItemValue(QStringLiteral("action")));
        return list;
    }

    // The waits of the service's pace (3 calls a second between two requests, the wait after a
    // rate-limit answer), and the run's own pauses (which always have a jitter) apart from them.
    QList<QPair<int, int>> pacingPauses() const { return pauses(true); }
    QList<QPair<int, int>> componentPauses() const { return pauses(false); }
    QList<QPair<int, int>> pauses(bool pacing) const
    {
        QList<QPair<int, int>> kept;
        for (const auto &pause : recorded.pauses) {
            if ((pause.second == 0) == pacing)
                kept.append(pause);
        }
        return kept;
    }

    bool tracesHoldTheKey() const
    {
        for (const QString &line : TraceRecorder::lines()) {
            if (line.contains(kKey))
                return true;
        }
        return false;
    }
};

// Attribute values of `node` under `key`, in order.
inline QStringList valuesOf(const Node &node, const QString &key)
{
    QStringList values;
    for (const Attribute &a : node.attrs) {
        if (a.key == key)
            values.append(a.value);
    }
    return values;
}

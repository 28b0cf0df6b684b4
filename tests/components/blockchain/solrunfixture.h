#pragma once

// A run of the Solana component against the fake HTTP server, with its dialogs answered and
// its log, pauses and developer traces recorded.

#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedserviceurl.h"
#include "common/tracerecorder.h"

#include "components/componentprogressdialog.h"
#include "components/blockchain/componentsoltotx.h"
#include "components/blockchain/componentsoltotxconfirmdialog.h"
#include "components/blockchain/componentsoltotxdialog.h"
#include "model/graph.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <functional>

// Base58 addresses and signatures of the tests.
inline QString solAddress(int i)
{
    return QStringLiteral("So1ana%1Addr").arg(i, 28, 10, QLatin1Char('A')).replace(QLatin1Char('0'), QLatin1Char('z'));
}
inline QString solSignature(int i)
{
    return QStringLiteral("5ig%1").arg(i, 85, 10, QLatin1Char('x')).replace(QLatin1Char('0'), QLatin1Char('z'));
}

// The address of the tests' wallet node.
inline const QString kSolWallet = solAddress(1);

inline QByteArray jsonBody(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// A complete detail: block time, account list (the address, the system program, the peer) and
// the address's balance falling from 5000000 to 3000000 lamports (direction 0), or rising.
inline QJsonObject completeDetail(const QString &signature, const QString &address, const QString &peer,
                                  bool rising = false)
{
    const QJsonArray accounts{address, QStringLiteral("11111111111111111111111111111111"), peer};
    const QJsonArray before{rising ? 3000000 : 5000000, 1, 0};
    const QJsonArray after{rising ? 5000000 : 3000000, 1, 2000000};
    QJsonObject detail{{"transaction", QJsonObject{}},
                       {"signatures", QJsonArray{signature}},
                       {"message", QJsonObject{{"accountKeys", accounts}}},
                       {"meta", QJsonObject{{"fee", 5000}, {"preBalances", before}, {"postBalances", after}}}};
    return QJsonObject{{"txHash", signature}, {"blockTime", 1700000000}, {"lamport", 2000000}, {"detail", detail}};
}

struct SolRunFixture
{
    static inline const QString kKey = QStringLiteral("s0l-K3y");

    FakeHttpServer server;
    ScopedServiceUrl serviceUrl{Service::Solscan, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    TraceRecorder traces;
    QWidget parent;
    Graph graph;

    // The options dialog: the key typed, `options` applied, then OK pressed (its base URL
    // check runs) unless `acceptOptions` is false.
    QString key = kKey;
    std::function<void(ComponentSolToTxDialog *)> options;
    bool acceptOptions = true;

    // Each confirmation: seen (title, count text, spin range and value), its spin box set
    // (when `chosen` > 0) and its balance box, then accepted or refused.
    bool confirmAccept = true;
    int chosen = 0;
    bool balance = false;
    QStringList confirmTitles;
    QStringList confirmTexts;
    QList<QList<int>> confirmSpins; // minimum, maximum, value
    bool progressAsideDuringConfirm = true;

    // The answer of each request, from the request (chosen before the server looks at its script).
    std::function<FakeHttpResponse(const FakeHttpRequest &)> route;

    SolRunFixture()
    {
        server.onRequest = [this](const FakeHttpRequest &request) {
            if (route)
                server.enqueue(request.path, route(request));
        };
        answers.onExec = [this](QDialog *d) {
            if (auto *dialog = qobject_cast<ComponentSolToTxDialog *>(d)) {
                namedChild<QLineEdit>(dialog, "apiKeyEdit")->setText(key);
                if (options)
                    options(dialog);
                if (!acceptOptions)
                    return int(QDialog::Rejected);
                pressButton(dialog, QDialogButtonBox::Ok);
                return dialog->result();
            }
            if (auto *confirm = qobject_cast<ComponentSolToTxConfirmDialog *>(d)) {
                confirmTitles.append(confirm->windowTitle());
                confirmTexts.append(namedChild<QLabel>(confirm, "countLabel")->text());
                auto *spin = namedChild<QSpinBox>(confirm, "countSpin");
                confirmSpins.append({spin->minimum(), spin->maximum(), spin->value()});
                const auto *progress = parent.findChild<ComponentUtils::ComponentProgressDialog *>();
                progressAsideDuringConfirm = progressAsideDuringConfirm && progress && progress->isHidden()
                                             && !progress->isEnabled();
                if (chosen > 0)
                    spin->setValue(chosen);
                namedChild<QCheckBox>(confirm, "balanceCheck")->setChecked(balance);
                return int(confirmAccept ? QDialog::Accepted : QDialog::Rejected);
            }
            return int(QDialog::Rejected);
        };
    }

    Node &addSolNode(const QString &id, const QString &label, const QString &type = QStringLiteral("ADRESSE SOLANA"))
    {
        Node n;
        n.id = id;
        n.label = label;
        n.type = type;
        n.size = 2.5;
        return graph.nodes.insert(id, n).value();
    }

    void run(const QStringList &ids)
    {
        ComponentSolToTx component(&parent, &graph, ids, nullptr);
        component.run();
    }

    // The standing answers of one address: its list (`count` complete transactions to
    // distinct peers unless `list` is given), its balance and each detail.
    void serveAddress(const QString &address, int count, const QByteArray &balanceBody = QByteArray())
    {
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(QJsonObject{{"txHash", solSignature(i)}, {"blockTime", 1700000000 + i}});
        server.answer(QStringLiteral("/account/transactions"), FakeHttpResponse::json(jsonBody(QJsonObject{{"data", list}})));
        server.answer(QStringLiteral("/account"),
                      FakeHttpResponse::json(balanceBody.isEmpty() ? QByteArray(R"({"data":{"lamports":7}})") : balanceBody));
        for (int i = 0; i < count; ++i) {
            server.answer(QStringLiteral("/transaction/") + solSignature(i),
                          FakeHttpResponse::json(jsonBody(QJsonObject{
                              {"data", completeDetail(solSignature(i), address, solAddress(100 + i))}})));
        }
    }

    QStringList pathsStartingWith(const QString &prefix) const
    {
        QStringList list;
        for (const QString &p : server.paths()) {
            if (p.startsWith(prefix))
                list.append(p);
        }
        return list;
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

// Relations of `graph` from `src`.
inline QList<Edge> edgesFrom(const Graph &graph, const QString &src)
{
    QList<Edge> list;
    for (const Edge &e : graph.edges) {
        if (e.src == src)
            list.append(e);
    }
    return list;
}

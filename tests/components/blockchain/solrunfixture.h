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
#include "net/requestpacer.h"

#include <QCheckBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <functional>
#include <optional>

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

inline constexpr char kSystemProgram[] = "11111111111111111111111111111111";

// One "getTransaction" result as Solana's JSON-RPC gives it: the address sends 2000000 lamports
// to the peer and pays the 5000 fee as the first account (balance 5005000 → 3000000,
// direction 0), or receives them from the peer, who pays (direction 1).
inline QJsonObject completeDetail(const QString &signature, const QString &address, const QString &peer,
                                  bool rising = false)
{
    const QJsonArray accounts = rising ? QJsonArray{peer, address, kSystemProgram}
                                       : QJsonArray{address, peer, kSystemProgram};
    const QJsonArray before = rising ? QJsonArray{5005000, 3000000, 1} : QJsonArray{5005000, 0, 1};
    const QJsonArray after = rising ? QJsonArray{3000000, 5000000, 1} : QJsonArray{3000000, 2000000, 1};
    const QJsonObject meta{{"err", QJsonValue::Null},
                           {"fee", 5000},
                           {"preBalances", before},
                           {"postBalances", after},
                           {"loadedAddresses", QJsonObject{{"writable", QJsonArray{}}, {"readonly", QJsonArray{}}}}};
    const QJsonObject transaction{{"signatures", QJsonArray{signature}},
                                  {"message", QJsonObject{{"accountKeys", accounts}}}};
    return QJsonObject{{"blockTime", 1700000000}, {"slot", 250000000}, {"meta", meta}, {"transaction", transaction}};
}

// A JSON-RPC answer: its "result", or its "error".
inline FakeHttpResponse rpcResult(const QJsonValue &result)
{
    return FakeHttpResponse::json(jsonBody(QJsonObject{{"jsonrpc", "2.0"}, {"result", result}, {"id", 1}}));
}
inline FakeHttpResponse rpcError(int code, const QString &message)
{
    return FakeHttpResponse::json(jsonBody(QJsonObject{
        {"jsonrpc", "2.0"}, {"error", QJsonObject{{"code", code}, {"message", message}}}, {"id", 1}}));
}

// The method and the parameters of a JSON-RPC request.
inline QString rpcMethod(const FakeHttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value("method").toString();
}
inline QJsonArray rpcParams(const FakeHttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value("params").toArray();
}

struct SolRunFixture
{
    static inline const QString kKey = QStringLiteral("s0l-K3y");

    FakeHttpServer server;
    ScopedServiceUrl serviceUrl{Service::SolanaRpc, server.baseUrl()};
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
        // The fake may listen on a port an earlier test's fake had: no wait is inherited.
        resetServicePacers();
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

    // What the fake endpoint holds for one address: `count` signatures (newest first) with a
    // complete detail each, to distinct peers, and its balance; `answer`, when set, may answer a
    // call first (nothing: the data answer).
    QJsonArray signatures;
    QHash<QString, QJsonObject> details;
    QJsonValue balanceResult = QJsonObject{{"context", QJsonObject{{"slot", 1}}}, {"value", 7}};
    std::function<std::optional<FakeHttpResponse>(const QString &method, const QJsonArray &params)> answer;

    void serveAddress(const QString &address, int count)
    {
        signatures = QJsonArray();
        for (int i = 0; i < count; ++i) {
            signatures.append(QJsonObject{{"signature", solSignature(i)}, {"slot", 250000000 - i},
                                          {"blockTime", 1700000000 - i}, {"err", QJsonValue::Null},
                                          {"memo", QJsonValue::Null}});
            details.insert(solSignature(i), completeDetail(solSignature(i), address, solAddress(100 + i)));
        }
        route = [this](const FakeHttpRequest &request) { return rpcAnswer(request); };
    }

    FakeHttpResponse rpcAnswer(const FakeHttpRequest &request)
    {
        const QString method = rpcMethod(request);
        const QJsonArray params = rpcParams(request);
        if (answer) {
            if (const std::optional<FakeHttpResponse> first = answer(method, params))
                return *first;
        }
        if (method == QLatin1String("getSignaturesForAddress")) {
            const QJsonObject config = params.at(1).toObject();
            const QString before = config.value("before").toString();
            const int limit = config.value("limit").toInt(1000);
            QJsonArray page;
            bool started = before.isEmpty();
            for (const QJsonValue &item : std::as_const(signatures)) {
                if (!started) {
                    started = item.toObject().value("signature").toString() == before;
                    continue;
                }
                if (page.size() >= limit)
                    break;
                page.append(item);
            }
            return rpcResult(page);
        }
        if (method == QLatin1String("getBalance"))
            return rpcResult(balanceResult);
        if (method == QLatin1String("getTransaction")) {
            const QString signature = params.at(0).toString();
            return rpcResult(details.contains(signature) ? QJsonValue(details.value(signature)) : QJsonValue::Null);
        }
        return rpcError(-32601, QStringLiteral("Method not found"));
    }

    // The methods called, in order; the signatures whose detail was asked, in order.
    QStringList methods() const
    {
        QStringList list;
        for (const FakeHttpRequest &r : server.requests())
            list.append(rpcMethod(r));
        return list;
    }
    QStringList detailCalls() const
    {
        QStringList list;
        for (const FakeHttpRequest &r : server.requests()) {
            if (rpcMethod(r) == QLatin1String("getTransaction"))
                list.append(rpcParams(r).at(0).toString());
        }
        return list;
    }

    // The waits of the endpoint's pace (no jitter), and the run's own pauses apart from them.
    QList<QPair<int, int>> componentPauses() const
    {
        QList<QPair<int, int>> kept;
        for (const auto &pause : recorded.pauses) {
            if (pause.second != 0)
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

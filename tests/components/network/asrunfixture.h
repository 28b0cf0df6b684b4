#pragma once

// A run of a network component against the fake HTTP server (the AS lookup and IP-information
// services both point at it), with its dialogs answered and its log and pauses recorded.

#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/graphfixtures.h"
#include "common/runrecorder.h"
#include "common/scopedserviceurl.h"

#include "components/componentconfirmdialog.h"
#include "components/componentoptionsdialog.h"
#include "components/network/componentastocidrdialog.h"
#include "components/network/componentastodownstreamsdialog.h"
#include "components/network/componentastopeersdialog.h"
#include "components/network/componentastoupstreamsdialog.h"
#include "components/network/componentcidrtoasdialog.h"
#include "components/network/pacedrequests.h"
#include "model/graph.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <functional>

struct AsRunFixture
{
    FakeHttpServer server;
    ScopedServiceUrl serviceUrl{Service::AsLookup, server.baseUrl()};
    ScopedServiceUrl ipInfoUrl{Service::IpInfo, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    QWidget parent;
    Graph graph;

    // The options dialog: changed by `options`, then accepted unless `acceptOptions` is false.
    std::function<void(ComponentOptionsDialog *)> options;
    // The AS components ask the default service (RIPEstat answers) when set; otherwise their
    // provider field points at a service of the older forms ("/asn/%1/downstreams", ...), as
    // a user may still do.
    bool ripeStat = false;
    bool acceptOptions = true;
    int optionDialogs = 0;

    // Each confirmation: seen, its boxes set, then accepted or refused.
    bool confirmAccept = true;
    bool addAttributes = true;
    bool createNodes = true; // applied only when the box is offered
    QStringList confirmTitles;
    QStringList confirmMessages;
    std::function<void(ComponentConfirmDialog *)> duringConfirm;

    AsRunFixture()
    {
        // A fresh fake server may get the port of an earlier test's: no wait carries over.
        resetServicePacers();
        answers.onExec = [this](QDialog *d) {
            if (auto *dialog = qobject_cast<ComponentOptionsDialog *>(d)) {
                ++optionDialogs;
                const QString legacy = legacyPath(dialog);
                if (!ripeStat && !legacy.isEmpty())
                    namedChild<QLineEdit>(dialog, "providerEdit")->setText(server.baseUrl() + legacy);
                if (options)
                    options(dialog);
                return int(acceptOptions ? QDialog::Accepted : QDialog::Rejected);
            }
            if (auto *confirm = qobject_cast<ComponentConfirmDialog *>(d)) {
                confirmTitles.append(confirm->windowTitle());
                confirmMessages.append(namedChild<QLabel>(confirm, "messageLabel")->text());
                namedChild<QCheckBox>(confirm, "addAttributesCheck")->setChecked(addAttributes);
                auto *create = namedChild<QCheckBox>(confirm, "createNodesCheck");
                if (!create->isHidden())
                    create->setChecked(createNodes);
                if (duringConfirm)
                    duringConfirm(confirm);
                return int(confirmAccept ? QDialog::Accepted : QDialog::Rejected);
            }
            return int(QDialog::Rejected);
        };
    }

    // The path of an older-form service for the AS components' dialogs; empty for the others.
    static QString legacyPath(ComponentOptionsDialog *d)
    {
        if (dynamic_cast<ComponentAsToDownstreamsDialog *>(d))
            return QStringLiteral("/asn/%1/downstreams");
        if (dynamic_cast<ComponentAsToUpstreamsDialog *>(d))
            return QStringLiteral("/asn/%1/upstreams");
        if (dynamic_cast<ComponentAsToPeersDialog *>(d))
            return QStringLiteral("/asn/%1/peers");
        if (dynamic_cast<ComponentAsToCidrDialog *>(d))
            return QStringLiteral("/asn/%1/prefixes");
        if (dynamic_cast<ComponentCidrToAsDialog *>(d))
            return QStringLiteral("/prefix/%1");
        return QString();
    }

    // Options with node creation offered (and a short time-out when given).
    void offerCreation(int timeoutMs = 0)
    {
        options = [timeoutMs](ComponentOptionsDialog *d) {
            namedChild<QCheckBox>(d, "createNodesCheck")->setChecked(true);
            if (timeoutMs > 0)
                namedChild<QSpinBox>(d, "timeoutSpin")->setValue(timeoutMs);
        };
    }

    Node &addNode(const QString &id, const QString &label, const QString &type, double size = 1.0)
    {
        Node n;
        n.id = id;
        n.label = label;
        n.type = type;
        n.size = size;
        return graph.nodes.insert(id, n).value();
    }

    Node &addAsNode(const QString &id, const QString &label, const QString &asn,
                    const QString &type = QStringLiteral("AS"), double size = 1.0)
    {
        Node &n = addNode(id, label, type, size);
        if (!asn.isNull())
            n.attrs.append({id + QStringLiteral("-asn"), QStringLiteral("asn"), asn});
        return n;
    }

    void addRelation(const QString &id, const QString &src, const QString &dst, const QString &label,
                     EdgeDirection direction)
    {
        Edge e = makeEdge(id, src, dst, direction);
        e.label = label;
        addEdge(graph, e);
    }

    template<class Component>
    void run(const QStringList &ids)
    {
        Component component(&parent, &graph, ids, nullptr);
        component.run();
    }
};

// An answer of ip-api.com as it documents them: the JSON body with the headers of its limit,
// "X-Rl" (requests left in the window) and "X-Ttl" (seconds until the window resets).
inline FakeHttpResponse ipApiAnswer(const QByteArray &body, int left = 44, int ttl = 60, int status = 200)
{
    FakeHttpResponse r = FakeHttpResponse::json(body, status);
    r.headers = {{"X-Rl", QByteArray::number(left)}, {"X-Ttl", QByteArray::number(ttl)}};
    return r;
}

// Attribute values of `node` under `key`, in order.
inline QStringList attributeValues(const Node &node, const QString &key)
{
    QStringList values;
    for (const Attribute &a : node.attrs) {
        if (a.key == key)
            values.append(a.value);
    }
    return values;
}

// The (key, value) pairs of `node`, in order.
inline QList<QPair<QString, QString>> attributePairs(const Node &node)
{
    QList<QPair<QString, QString>> pairs;
    for (const Attribute &a : node.attrs)
        pairs.append({a.key, a.value});
    return pairs;
}

// The node of `graph` labelled `label`; an empty record when there is none.
inline Node nodeLabelled(const Graph &graph, const QString &label)
{
    for (const Node &n : graph.nodes) {
        if (n.label == label)
            return n;
    }
    return Node();
}

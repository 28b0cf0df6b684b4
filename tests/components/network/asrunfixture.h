#pragma once

// A run of an AS neighbour component against the fake HTTP server, with its dialogs answered
// and its log and pauses recorded.

#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedserviceurl.h"

#include "components/network/asneighbourconfirmdialog.h"
#include "components/network/asneighbourdialog.h"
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
    DialogAnswers answers;
    RunRecorder recorded;
    QWidget parent;
    Graph graph;

    // The options dialog: changed by `options`, then accepted unless `acceptOptions` is false.
    std::function<void(AsNeighbourDialog *)> options;
    bool acceptOptions = true;
    int optionDialogs = 0;

    // Each confirmation: seen, its boxes set, then accepted or refused.
    bool confirmAccept = true;
    bool addAttributes = true;
    bool createNodes = true; // applied only when the box is offered
    QStringList confirmTitles;
    QStringList confirmMessages;
    std::function<void(AsNeighbourConfirmDialog *)> duringConfirm;

    AsRunFixture()
    {
        answers.onExec = [this](QDialog *d) {
            if (auto *dialog = qobject_cast<AsNeighbourDialog *>(d)) {
                ++optionDialogs;
                if (options)
                    options(dialog);
                return int(acceptOptions ? QDialog::Accepted : QDialog::Rejected);
            }
            if (auto *confirm = qobject_cast<AsNeighbourConfirmDialog *>(d)) {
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

    // Options with node creation offered (and a short time-out when given).
    void offerCreation(int timeoutMs = 0)
    {
        options = [timeoutMs](AsNeighbourDialog *d) {
            namedChild<QCheckBox>(d, "createNodesCheck")->setChecked(true);
            if (timeoutMs > 0)
                namedChild<QSpinBox>(d, "timeoutSpin")->setValue(timeoutMs);
        };
    }

    Node &addAsNode(const QString &id, const QString &label, const QString &asn,
                    const QString &type = QStringLiteral("AS"), double size = 1.0)
    {
        Node n;
        n.id = id;
        n.label = label;
        n.type = type;
        n.size = size;
        if (!asn.isNull())
            n.attrs.append({id + QStringLiteral("-asn"), QStringLiteral("asn"), asn});
        return graph.nodes.insert(id, n).value();
    }

    template<class Component>
    void run(const QStringList &ids)
    {
        Component component(&parent, &graph, ids, nullptr);
        component.run();
    }
};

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

#pragma once

// A run of a VirusTotal lookup against the fake HTTP server, with its options dialog answered
// and its log and pauses recorded.

#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedserviceurl.h"

#include "components/threatintel/componentdomainvirustotal.h"
#include "components/threatintel/componentfilevirustotal.h"
#include "components/threatintel/componentipvirustotal.h"
#include "components/threatintel/componenturlvirustotal.h"
#include "components/threatintel/virustotallookupdialog.h"
#include "model/graph.h"
#include "net/requestpacer.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <functional>

// The four lookups, as data-table values.
enum class VtMember { Url, Ip, Domain, File };
Q_DECLARE_METATYPE(VtMember)

// VirusTotal's answer to a lookup: the object form, `attributes` inside "data"."attributes".
inline QByteArray vtObject(const QByteArray &attributes)
{
    return R"({"data":{"id":"x","type":"object","links":{"self":"x"},"attributes":{)" + attributes + "}}}";
}

// Its answer over the key's quota.
inline FakeHttpResponse vtQuotaExceeded()
{
    return FakeHttpResponse::json(
        R"({"error":{"code":"QuotaExceededError","message":"Quota exceeded"}})", 429);
}

inline QString vtPath(VtMember member, const QString &segment)
{
    static const char *const paths[] = {"/api/v3/urls/", "/api/v3/ip_addresses/", "/api/v3/domains/",
                                        "/api/v3/files/"};
    return QLatin1String(paths[int(member)]) + segment;
}

// An attribute as "key=value" (the first "=" splits).
inline Attribute attributeOf(const QString &pair, int n)
{
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    return {QStringLiteral("a%1").arg(n), pair.left(eq), pair.mid(eq + 1)};
}

// The attributes of `node` from `from` on, as "key=value".
inline QStringList attributePairs(const Node &node, qsizetype from = 0)
{
    QStringList pairs;
    for (qsizetype i = from; i < node.attrs.size(); ++i)
        pairs.append(node.attrs.at(i).key + QLatin1Char('=') + node.attrs.at(i).value);
    return pairs;
}

struct VtRunFixture
{
    FakeHttpServer server;
    ScopedServiceUrl serviceUrl{Service::VirusTotal, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    QWidget parent;
    Graph graph;

    // Typed into the options dialog before it is accepted (unless `acceptOptions` is false).
    QString apiKey;
    int timeoutMs = 4000;
    std::function<void(VirusTotalLookupDialog *)> options;
    bool acceptOptions = true;
    int optionDialogs = 0;

    VtRunFixture()
    {
        // The fake may listen on a port an earlier test's fake had: no wait is inherited.
        resetServicePacers();
        answers.onExec = [this](QDialog *d) {
            auto *dialog = qobject_cast<VirusTotalLookupDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            ++optionDialogs;
            namedChild<QLineEdit>(dialog, "apiKeyEdit")->setText(apiKey);
            namedChild<QSpinBox>(dialog, "timeoutSpin")->setValue(timeoutMs);
            if (options)
                options(dialog);
            return int(acceptOptions ? QDialog::Accepted : QDialog::Rejected);
        };
    }

    // A node with attributes given as "key=value".
    Node &addNode(const QString &id, const QString &type, const QString &label,
                  const QStringList &attributes = {})
    {
        Node n;
        n.id = id;
        n.type = type;
        n.label = label;
        for (const QString &pair : attributes)
            n.attrs.append(attributeOf(pair, int(n.attrs.size())));
        return graph.nodes.insert(id, n).value();
    }

    void run(VtMember member, const QStringList &ids)
    {
        switch (member) {
        case VtMember::Url:
            ComponentUrlVirusTotal(&parent, &graph, ids, nullptr).run();
            break;
        case VtMember::Ip:
            ComponentIpVirusTotal(&parent, &graph, ids, nullptr).run();
            break;
        case VtMember::Domain:
            ComponentDomainVirusTotal(&parent, &graph, ids, nullptr).run();
            break;
        case VtMember::File:
            ComponentFileVirusTotal(&parent, &graph, ids, nullptr).run();
            break;
        }
    }
};

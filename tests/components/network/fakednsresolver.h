#pragma once

// Answers the DNS component's lookups (components/network/dnsquery.h) from a script, at once,
// late or never, and records every lookup asked; real lookups come back when it is destroyed.

#include "components/network/dnsquery.h"

#include <QHash>
#include <QMetaType>
#include <QTimer>

#include <functional>

struct FakeDnsAnswer
{
    // The name server's response code (DnsCode: 0 NOERROR, 2 SERVFAIL, 3 NXDOMAIN, 5 REFUSED).
    int code = DnsCode::NoError;
    QList<QHostAddress> addresses;
    // Milliseconds before the answer; negative: never answered.
    int delayMs = 0;
    // Answered inside start(), before any wait.
    bool immediate = false;
};

// Scripted answers can fill data-driven tests.
Q_DECLARE_METATYPE(FakeDnsAnswer)

class FakeDnsQuery : public DnsQuery
{
public:
    explicit FakeDnsQuery(const FakeDnsAnswer &answer)
        : answer_(answer)
    {
    }

    void start() override
    {
        if (answer_.immediate)
            emit finished(answer_.code, answer_.addresses);
        else if (answer_.delayMs >= 0)
            QTimer::singleShot(answer_.delayMs, this, [this] { emit finished(answer_.code, answer_.addresses); });
    }

private:
    FakeDnsAnswer answer_;
};

struct FakeDnsResolver
{
    struct Lookup
    {
        QString host;
        QDnsLookup::Type type;
        QHostAddress server;
    };

    // By host and record type; a lookup without an answer here fails at once (SERVFAIL).
    QHash<QString, FakeDnsAnswer> answers;
    QList<Lookup> lookups;
    // Called as each lookup is built, before it starts.
    std::function<void(const Lookup &lookup)> onLookup;

    static QString keyOf(const QString &host, QDnsLookup::Type type)
    {
        return host + QLatin1Char('|') + QString::number(int(type));
    }

    void answer(const QString &host, QDnsLookup::Type type, const FakeDnsAnswer &a) { answers.insert(keyOf(host, type), a); }

    FakeDnsResolver()
    {
        DnsQuery::setFactory([this](const QString &host, QDnsLookup::Type type, const QHostAddress &server) {
            const Lookup lookup{host, type, server};
            lookups.append(lookup);
            if (onLookup)
                onLookup(lookup);
            FakeDnsAnswer failed;
            failed.code = DnsCode::ServerFailure;
            return std::unique_ptr<DnsQuery>(new FakeDnsQuery(answers.value(keyOf(host, type), failed)));
        });
    }
    ~FakeDnsResolver() { DnsQuery::setFactory({}); }
    FakeDnsResolver(const FakeDnsResolver &) = delete;
    FakeDnsResolver &operator=(const FakeDnsResolver &) = delete;
};

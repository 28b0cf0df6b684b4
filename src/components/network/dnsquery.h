#pragma once

#include <QDnsLookup>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

// One DNS lookup of the DNS resolution component, behind a seam so tests can answer it late,
// never, or at once: built unstarted, started once, and `finished` follows once (or never).
// Destroying the query abandons it: no answer is delivered afterwards.
class DnsQuery : public QObject
{
    Q_OBJECT

public:
    ~DnsQuery() override;
    virtual void start() = 0;

    // Builds an unstarted lookup of `type` records (A or AAAA) of `host`, asked of `server`, or
    // of the system's resolver when `server` is null.
    using Factory = std::function<std::unique_ptr<DnsQuery>(const QString &host, QDnsLookup::Type type,
                                                            const QHostAddress &server)>;
    // The factory in force: QDnsLookup (default port 53) unless a test set another.
    static std::unique_ptr<DnsQuery> create(const QString &host, QDnsLookup::Type type, const QHostAddress &server);
    // An empty factory brings QDnsLookup back. Process-wide, GUI thread.
    static void setFactory(Factory factory);

signals:
    // `ok` false: an error of any kind, and no address. The addresses come in answer order.
    void finished(bool ok, const QList<QHostAddress> &addresses);

protected:
    DnsQuery() = default;
};

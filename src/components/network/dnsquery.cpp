#include "dnsquery.h"

namespace {

// The real lookup.
class SystemDnsQuery : public DnsQuery
{
public:
    SystemDnsQuery(const QString &host, QDnsLookup::Type type, const QHostAddress &server)
        : lookup_(type, host)
    {
        if (!server.isNull())
            lookup_.setNameserver(server);
        connect(&lookup_, &QDnsLookup::finished, this, [this] {
            QList<QHostAddress> addresses;
            const bool ok = lookup_.error() == QDnsLookup::NoError;
            if (ok) {
                const QList<QDnsHostAddressRecord> records = lookup_.hostAddressRecords();
                for (const QDnsHostAddressRecord &record : records)
                    addresses.append(record.value());
            }
            emit finished(ok, addresses);
        });
    }

    void start() override { lookup_.lookup(); }

private:
    QDnsLookup lookup_;
};

DnsQuery::Factory &factory()
{
    static DnsQuery::Factory instance;
    return instance;
}

} // namespace

DnsQuery::~DnsQuery() = default;

std::unique_ptr<DnsQuery> DnsQuery::create(const QString &host, QDnsLookup::Type type, const QHostAddress &server)
{
    if (factory())
        return factory()(host, type, server);
    return std::make_unique<SystemDnsQuery>(host, type, server);
}

void DnsQuery::setFactory(Factory f)
{
    factory() = std::move(f);
}

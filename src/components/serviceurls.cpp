/*
 * Maps each outside service to the base URL that request URLs are built from. The built-in
 * defaults come from a switch, and a process-wide table keyed by the enumeration value can replace
 * any of them. serviceBaseUrl and serviceUrl read the table first. setServiceBaseUrl writes or
 * clears an entry, so it has to be called before the URLs it should affect are built.
 */
#include "serviceurls.h"

#include <QHash>

namespace {

// A function-local static, created on first use and shared by every caller in the process.
QHash<int, QString> &overrides()
{
    static QHash<int, QString> table;
    return table;
}

} // namespace

QString defaultServiceBaseUrl(Service service)
{
    switch (service) {
    case Service::AsLookup:
        return QStringLiteral("https://stat.ripe.net");
    case Service::IpInfo:
        // Plain HTTP: the free service answers these paths over HTTPS only with a paid key.
        return QStringLiteral("http://ip-api.com");
    case Service::DnsResolver:
        return QStringLiteral("1.1.1.1");
    case Service::Etherscan:
        return QStringLiteral("https://api.etherscan.io");
    case Service::VirusTotal:
        return QStringLiteral("https://www.virustotal.com");
    case Service::AiProvider:
        return QStringLiteral("https://api.openai.com");
    case Service::MapTiles:
        return QStringLiteral("https://tile.openstreetmap.org");
    case Service::HaveIBeenPwned:
        return QStringLiteral("https://haveibeenpwned.com");
    case Service::HaveIBeenPwnedLogos:
        return QStringLiteral("https://logos.haveibeenpwned.com");
    case Service::RansomwareLive:
        return QStringLiteral("https://api.ransomware.live");
    case Service::SolanaRpc:
        return QStringLiteral("https://api.mainnet-beta.solana.com");
    }
    // Reached only for a value outside the enumerators, such as an int cast to Service, which gets
    // an empty string.
    return QString();
}

QString serviceBaseUrl(Service service)
{
    // value() gives an empty QString for an absent key, so empty means "no override".
    // setServiceBaseUrl never stores an empty one.
    const QString replaced = overrides().value(int(service));
    return replaced.isEmpty() ? defaultServiceBaseUrl(service) : replaced;
}

QString serviceUrl(Service service, const QString &path)
{
    return serviceBaseUrl(service) + path;
}

void setServiceBaseUrl(Service service, const QString &baseUrl)
{
    // An empty base removes the entry, which brings the built-in default back.
    if (baseUrl.isEmpty())
        overrides().remove(int(service));
    else
        overrides().insert(int(service), baseUrl);
}

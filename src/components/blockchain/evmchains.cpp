/*
 * Holds the table of EVM chains and the Etherscan request templates, each built on the base URL
 * that serviceUrl gives. The table is built once, on the first call, and shared by every caller.
 * The templates differ in action, sort order and which placeholder sets the record count. A caller
 * fills "%C", "%1" and "%2", plus "%3" or "%4" where the template has one.
 */
#include "evmchains.h"

#include "components/serviceurls.h"

const QList<EvmChain> &evmChains()
{
    static const QList<EvmChain> chains{
        {1, QStringLiteral("Ethereum Mainnet"), QStringLiteral("ETH")},
        {56, QStringLiteral("BNB Smart Chain"), QStringLiteral("BNB")},
        {137, QStringLiteral("Polygon"), QStringLiteral("MATIC")},
        {42161, QStringLiteral("Arbitrum One"), QStringLiteral("ETH")},
        {10, QStringLiteral("Optimism"), QStringLiteral("ETH")},
        {8453, QStringLiteral("Base"), QStringLiteral("ETH")},
        {43114, QStringLiteral("Avalanche C-Chain"), QStringLiteral("AVAX")},
        {250, QStringLiteral("Fantom"), QStringLiteral("FTM")},
    };
    return chains;
}

QString evmFunderTxListTemplate()
{
    // Ascending sort, so the page starts with the address's oldest transactions.
    return serviceUrl(Service::Etherscan,
                      QStringLiteral("/v2/api?chainid=%C&module=account&action=txlist&address=%1"
                                     "&sort=asc&page=1&offset=%4&apikey=%2"));
}

QString evmTxListTemplate()
{
    // Descending sort, with the count taken from "%3".
    return serviceUrl(Service::Etherscan,
                      QStringLiteral("/v2/api?chainid=%C&module=account&action=txlist&address=%1"
                                     "&sort=desc&page=1&offset=%3&apikey=%2"));
}

QString evmBalanceTemplate()
{
    return serviceUrl(Service::Etherscan,
                      QStringLiteral("/v2/api?chainid=%C&module=account&action=balance&address=%1"
                                     "&tag=latest&apikey=%2"));
}

// Same query as evmTxListTemplate, but the count comes from "%4" rather than "%3".
QString evmPreCountTemplate()
{
    return serviceUrl(Service::Etherscan,
                      QStringLiteral("/v2/api?chainid=%C&module=account&action=txlist&address=%1"
                                     "&sort=desc&page=1&offset=%4&apikey=%2"));
}

#pragma once

#include <QList>
#include <QString>

// The Ethereum-family chains that the EVM components offer, and the Etherscan API v2 request
// templates they share.

// One chain of the table: its "chainid", display name and native coin (which names node and
// relation types: "ADRESSE ETH", "Txn MATIC").
struct EvmChain
{
    int chainId = 0;
    QString name;
    QString symbol;
};

// The eight chains, in the order of the dialogs' lists (Ethereum Mainnet first, Fantom last).
// A chain the service does not serve (or not on the key's plan) is refused by it: the run
// shows that refusal as the node's error.
const QList<EvmChain> &evmChains();

// Default request templates: the Etherscan base URL in force (table of base URLs) followed by
// the path and query. Placeholders: "%C" chain id, "%1" address, "%2" API key, "%3" number of
// transactions, "%4" offset.
QString evmFunderTxListTemplate(); // oldest first, "%4"
QString evmTxListTemplate();       // newest first, "%3"
QString evmBalanceTemplate();
QString evmPreCountTemplate();     // newest first, "%4"

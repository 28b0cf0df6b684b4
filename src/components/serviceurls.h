#pragma once

#include <QString>

// The one table of the outside services' default base URLs ("https://host", no trailing
// slash). Components and their options dialogs build every request URL from it, so a test
// points a service at the fake server on 127.0.0.1 with setServiceBaseUrl (see
// tests/common/scopedserviceurl.h) and nothing reaches the outside.
//
// A later component adds its service at the end of the enumeration and its default in
// serviceurls.cpp.
enum class Service {
    // AS and prefix lookups, the RIPEstat Data API: "/data/asn-neighbours/data.json?resource=AS%1"
    // (the three neighbour components), "/data/announced-prefixes/data.json?resource=AS%1",
    // "/data/prefix-overview/data.json?resource=%1". The options still read services of the
    // older forms ("/asn/%1/downstreams", ...) when the provider field points at one.
    AsLookup,
    // IP information (AS and position of an address): "/json/%1?fields=…".
    IpInfo,
    // Not a URL: the address of the public DNS resolver that the DNS options preset (and show
    // as their example).
    DnsResolver,
    // Etherscan API v2, multichain: "/v2/api?chainid=%C&module=account&…".
    Etherscan,
    // VirusTotal API v3: "/api/v3/urls/%1", "/api/v3/ip_addresses/%1", "/api/v3/domains/%1",
    // "/api/v3/files/%1", "/api/v3/intelligence/zip_files[/<id>[/download]]".
    VirusTotal,
    // The AI assistant's default chat-completions provider (OpenAI protocol): the sample of
    // the configuration's "Base URL" field ("/v1/chat/completions", the complete address: the
    // assistant posts to the configured URL as it stands).
    AiProvider,
    // Map tiles: 256-pixel PNG tiles under "/%1/%2/%3.png" (zoom, x, y), XYZ numbering.
    MapTiles,
    // Have I Been Pwned API v3: "/api/v3/breachedaccount/%1".
    HaveIBeenPwned,
    // Where the breach logos are served. A logo is fetched over https, or from this origin
    // (which a test points at its fake server on plain http).
    HaveIBeenPwnedLogos,
    // The ransomware-group tracking API: "/v2/group/%1".
    RansomwareLive,
    // Solana's JSON-RPC (the public mainnet endpoint, no key): every call is a POST to the base
    // URL itself ("getSignaturesForAddress", "getTransaction", "getBalance").
    SolanaRpc,
};

// The built-in base URL of `service`.
QString defaultServiceBaseUrl(Service service);
// The base URL in force: the built-in one unless a test replaced it.
QString serviceBaseUrl(Service service);
// The base URL in force followed by `path` ("/asn/%1/peers"); what options dialogs preset.
QString serviceUrl(Service service, const QString &path);
// Replaces the base URL in force (empty: back to the built-in one). Process-wide, GUI thread.
void setServiceBaseUrl(Service service, const QString &baseUrl);

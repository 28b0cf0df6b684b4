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
    // AS and prefix lookups: "/asn/%1/downstreams", "/asn/%1/upstreams", "/asn/%1/peers",
    // "/asn/%1/prefixes", "/prefix/%1".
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
    // Solscan public API (Solana): "/account/transactions?address=…&limit=…",
    // "/transaction/<signature>", "/account?address=…".
    Solscan,
    // The AI assistant's default chat-completions provider (OpenAI protocol): the sample of
    // the configuration's "Base URL" field ("/v1"); the assistant posts to the configured URL.
    AiProvider,
};

// The built-in base URL of `service`.
QString defaultServiceBaseUrl(Service service);
// The base URL in force: the built-in one unless a test replaced it.
QString serviceBaseUrl(Service service);
// The base URL in force followed by `path` ("/asn/%1/peers"); what options dialogs preset.
QString serviceUrl(Service service, const QString &path);
// Replaces the base URL in force (empty: back to the built-in one). Process-wide, GUI thread.
void setServiceBaseUrl(Service service, const QString &baseUrl);

#pragma once

#include <QDnsLookup>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

// What one lookup came to: the response code of the name server (RFC 1035; the ones a run
// tells apart are named), or a failure of Kalvio's side, below 0.
namespace DnsCode {
constexpr int NoError = 0;
constexpr int ServerFailure = 2; // SERVFAIL
constexpr int NameError = 3;     // NXDOMAIN: the name does not exist
constexpr int Refused = 5;       // REFUSED
// The name cannot be asked (empty, a label over 63 bytes, over 253 bytes in all).
constexpr int InvalidName = -1;
// The question could not leave (no socket), or the system's resolver failed.
constexpr int NotSent = -2;
// No answer within the time-out (told by the waiting side, never by a query).
constexpr int TimedOut = -3;
} // namespace DnsCode

// One DNS lookup of the DNS resolution component, behind a seam so tests can answer it late,
// never, or at once: built unstarted, started once, and `finished` follows once (or never).
// Destroying the query abandons it: no answer is delivered afterwards, and nothing of it
// goes on working. The real one is a UDP question of its own to the chosen name server, or
// to the system's first one (/etc/resolv.conf): closing its socket really ends it, where an
// abandoned QDnsLookup would keep one of Qt's few resolver threads busy for the system's
// whole time-out and stall the lookups that follow.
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
    // The factory in force: the UDP question (port 53 unless a test set another) unless a
    // test set another factory. Without a usable name server (none chosen, none in
    // /etc/resolv.conf) the system's resolver is asked through QDnsLookup.
    static std::unique_ptr<DnsQuery> create(const QString &host, QDnsLookup::Type type, const QHostAddress &server);
    // An empty factory brings the real lookups back. Process-wide, GUI thread.
    static void setFactory(Factory factory);
    // The UDP port of the name servers asked (0: back to 53). Process-wide, for tests.
    static void setServerPort(quint16 port);
    // The name servers of /etc/resolv.conf, in their order ("nameserver" lines).
    static QList<QHostAddress> systemNameServers(const QString &resolvConfPath = QStringLiteral("/etc/resolv.conf"));

    // The question of a lookup (RFC 1035): header with `id` and recursion desired, one
    // question of `type` for `host` (IDN names in their ASCII form). Empty for a name that
    // cannot be asked (empty, a label longer than 63 bytes, over 253 bytes in all).
    static QByteArray buildQuestion(quint16 id, const QString &host, QDnsLookup::Type type);
    // Reads an answer to the question `id` of `type`: false for another id, a truncated or
    // malformed datagram, or a query; otherwise true with the answer's response code in `code`
    // (DnsCode) and, for NOERROR, the addresses of the records of `type`, in answer order.
    static bool readAnswer(const QByteArray &datagram, quint16 id, QDnsLookup::Type type, int *code,
                           QList<QHostAddress> *addresses);

signals:
    // `code`: the server's response code, or a failure of this side (DnsCode); addresses only
    // with NOERROR, in answer order.
    void finished(int code, const QList<QHostAddress> &addresses);

protected:
    DnsQuery() = default;
};

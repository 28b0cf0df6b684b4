/*
 * Runs one A or AAAA lookup, either by sending a hand-built DNS question over UDP to a single name
 * server or, when no server is known, through Qt's QDnsLookup. DnsQuery::create picks the kind: a
 * factory set by setFactory wins, then the given server, then the first nameserver line of the
 * resolv.conf file, then the system resolver. The UDP query builds its packet with buildQuestion
 * and sends it from an ephemeral port. Each datagram from the asked server and port goes to
 * readAnswer until one parses. The server port and the factory live in function-local statics
 * shared by every query in the process.
 */
#include "dnsquery.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QUrl>

namespace {

constexpr quint16 kDnsPort = 53;
// A DNS header is the id, the flags and four 16-bit counts: 2 + 2 + 4 × 2 = 12 bytes.
constexpr int kHeaderBytes = 12;

// A function-local static, so that setServerPort and every UdpDnsQuery read and write the same
// port; it starts at 53.
quint16 &serverPortSetting()
{
    static quint16 port = kDnsPort;
    return port;
}

// The system's resolver, for a machine where no name server can be asked directly.
class SystemDnsQuery : public DnsQuery
{
public:
    SystemDnsQuery(const QString &host, QDnsLookup::Type type)
        : lookup_(type, host)
    {
        // Addresses are gathered only when the lookup succeeded; on any error finished carries an
        // empty list.
        connect(&lookup_, &QDnsLookup::finished, this, [this] {
            QList<QHostAddress> addresses;
            const int code = codeOf(lookup_.error());
            if (code == DnsCode::NoError) {
                const QList<QDnsHostAddressRecord> records = lookup_.hostAddressRecords();
                for (const QDnsHostAddressRecord &record : records)
                    addresses.append(record.value());
            }
            emit finished(code, addresses);
        });
    }

    void start() override { lookup_.lookup(); }

private:
    // Maps Qt's lookup errors onto the server response codes they correspond to. Any other error
    // falls to NotSent, a failure of this side.
    static int codeOf(QDnsLookup::Error error)
    {
        switch (error) {
        case QDnsLookup::NoError:
            return DnsCode::NoError;
        case QDnsLookup::NotFoundError:
            return DnsCode::NameError;
        case QDnsLookup::ServerFailureError:
            return DnsCode::ServerFailure;
        case QDnsLookup::ServerRefusedError:
            return DnsCode::Refused;
        case QDnsLookup::InvalidRequestError:
            return DnsCode::InvalidName;
        default:
            return DnsCode::NotSent;
        }
    }

    QDnsLookup lookup_;
};

// One question on a socket of its own; destroying it closes the socket and ends everything.
class UdpDnsQuery : public DnsQuery
{
public:
    // The id is drawn across the full 16-bit range so that an answer can be matched to this
    // question; readAnswer drops datagrams carrying another id.
    UdpDnsQuery(const QString &host, QDnsLookup::Type type, const QHostAddress &server)
        : host_(host), type_(type), server_(server), id_(quint16(QRandomGenerator::global()->bounded(65536)))
    {
        connect(&socket_, &QUdpSocket::readyRead, this, [this] { read(); });
    }

    void start() override
    {
        const QByteArray question = buildQuestion(id_, host_, type_);
        // An unaskable name makes start emit finished synchronously, before it returns, so the
        // caller must connect to finished before calling start.
        if (question.isEmpty()) {
            done_ = true;
            emit finished(DnsCode::InvalidName, {});
            return;
        }
        // Binds the wildcard address of the server's family on port 0, so the system picks an
        // ephemeral local port.
        const QHostAddress any = server_.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6
                                                                                      : QHostAddress::AnyIPv4;
        // A short write counts as not sent. After a good send nothing more happens here: the
        // answer arrives through readyRead, and start sets no timer of its own.
        if (!socket_.bind(any, 0) || socket_.writeDatagram(question, server_, serverPortSetting()) != question.size()) {
            done_ = true;
            emit finished(DnsCode::NotSent, {});
        }
    }

private:
    void read()
    {
        // done_ ends the loop after the first accepted answer, so finished is emitted at most once
        // even with several datagrams queued. Datagrams that fail the checks are read and
        // discarded.
        while (!done_ && socket_.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket_.receiveDatagram();
            // Only the server asked, from the port asked, may answer.
            if (datagram.senderPort() != serverPortSetting() || !sameAddress(datagram.senderAddress()))
                continue;
            int code = DnsCode::NoError;
            QList<QHostAddress> addresses;
            // A datagram with another id, a truncated one or a query is skipped, and the socket
            // keeps listening for the real answer.
            if (!readAnswer(datagram.data(), id_, type_, &code, &addresses))
                continue;
            done_ = true;
            // Once closed, the socket receives no later datagrams for this query.
            socket_.close();
            emit finished(code, addresses);
        }
    }

    bool sameAddress(const QHostAddress &sender) const
    {
        return sender.isEqual(server_, QHostAddress::TolerantConversion);
    }

    QString host_;
    QDnsLookup::Type type_;
    QHostAddress server_;
    quint16 id_;
    QUdpSocket socket_;
    bool done_ = false;
};

// Empty until setFactory installs one; while it is empty, create builds the real queries.
DnsQuery::Factory &factory()
{
    static DnsQuery::Factory instance;
    return instance;
}

quint16 read16(const QByteArray &data, qsizetype at)
{
    // Big-endian, as DNS writes numbers on the wire: the bytes 0x12, 0x34 give 0x1234. Callers
    // first check that at + 1 is inside the data.
    return quint16(quint8(data.at(at)) << 8 | quint8(data.at(at + 1)));
}

// The offset just past the name at `at` (labels or a compression pointer); -1 when malformed.
qsizetype skipName(const QByteArray &data, qsizetype at)
{
    // For 3 www 7 example 3 com 0 starting at 12, the offset goes 12 → 16 → 24 → 28 and 29 is
    // returned. Both top bits set mark a two-byte pointer, which ends the name without being
    // followed. Only one top bit set is a reserved label type and is rejected.
    while (at < data.size()) {
        const quint8 length = quint8(data.at(at));
        if (length == 0)
            return at + 1;
        if ((length & 0xC0) == 0xC0)
            return at + 2 <= data.size() ? at + 2 : -1;
        if (length & 0xC0)
            return -1;
        at += 1 + length;
    }
    return -1;
}

} // namespace

DnsQuery::~DnsQuery() = default;

std::unique_ptr<DnsQuery> DnsQuery::create(const QString &host, QDnsLookup::Type type, const QHostAddress &server)
{
    if (factory())
        return factory()(host, type, server);
    QHostAddress asked = server;
    if (asked.isNull()) {
        const QList<QHostAddress> system = systemNameServers();
        if (!system.isEmpty())
            asked = system.first();
    }
    if (asked.isNull())
        return std::make_unique<SystemDnsQuery>(host, type);
    return std::make_unique<UdpDnsQuery>(host, type, asked);
}

void DnsQuery::setFactory(Factory f)
{
    factory() = std::move(f);
}

void DnsQuery::setServerPort(quint16 port)
{
    // 0 means reset, so the port itself can never be set to 0.
    serverPortSetting() = port == 0 ? kDnsPort : port;
}

QList<QHostAddress> DnsQuery::systemNameServers(const QString &resolvConfPath)
{
    QList<QHostAddress> servers;
    QFile file(resolvConfPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return servers;
    while (!file.atEnd()) {
        const QList<QByteArray> words = file.readLine().simplified().split(' ');
        if (words.size() < 2 || words.first() != "nameserver")
            continue;
        QString text = QString::fromLatin1(words.at(1));
        text = text.section(QLatin1Char('%'), 0, 0); // a zone of a link-local address
        const QHostAddress address(text);
        if (!address.isNull())
            servers.append(address);
    }
    return servers;
}

QByteArray DnsQuery::buildQuestion(quint16 id, const QString &host, QDnsLookup::Type type)
{
    // One trailing dot, as in example.com., is removed; otherwise it would leave an empty last
    // label that the label loop rejects.
    QString name = host.trimmed();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    // toAce gives the ASCII form of an internationalized name and returns empty when the name
    // cannot be converted, which lands in the same rejection as an empty name.
    const QByteArray ascii = QUrl::toAce(name);
    if (ascii.isEmpty() || ascii.size() > 253)
        return QByteArray();
    QByteArray packet;
    // The reservation is exact. A name of n ASCII bytes encodes in n + 2 (each dot becomes a
    // length byte, plus a leading length and the final zero), and type and class add 4. For
    // example, a.bc (4) becomes 1 a 2 b c 0 (6).
    packet.reserve(kHeaderBytes + ascii.size() + 6);
    packet.append(char(id >> 8)).append(char(id & 0xff));
    packet.append(QByteArray::fromHex("0100")); // a standard query, recursion desired
    packet.append(QByteArray::fromHex("0001000000000000")); // one question
    const QList<QByteArray> labels = ascii.split('.');
    // A leading dot or two consecutive dots give an empty label and reject the whole name.
    for (const QByteArray &label : labels) {
        if (label.isEmpty() || label.size() > 63)
            return QByteArray();
        packet.append(char(label.size())).append(label);
    }
    packet.append('\0');
    // The type goes out as two bytes with a zero high byte; QDnsLookup::Type's values are the DNS
    // type codes (A = 1, AAAA = 28).
    packet.append(char(0)).append(char(type));
    packet.append(QByteArray::fromHex("0001")); // class IN
    return packet;
}

bool DnsQuery::readAnswer(const QByteArray &datagram, quint16 id, QDnsLookup::Type type, int *code,
                          QList<QHostAddress> *addresses)
{
    // Any false return here leaves code and addresses untouched, and the caller keeps waiting for
    // another datagram.
    if (datagram.size() < kHeaderBytes || read16(datagram, 0) != id)
        return false;
    const quint16 flags = read16(datagram, 2);
    if (!(flags & 0x8000))
        return false; // a query, not an answer
    const int questions = read16(datagram, 4);
    const int answers = read16(datagram, 6);
    *code = flags & 0x000F;
    addresses->clear();
    if (*code != DnsCode::NoError)
        return true;
    qsizetype at = kHeaderBytes;
    // Questions echoed by the server are skipped; each is a name plus 4 bytes of type and class.
    for (int i = 0; i < questions; ++i) {
        at = skipName(datagram, at);
        if (at < 0 || at + 4 > datagram.size())
            return false;
        at += 4;
    }
    // Every type other than AAAA is read as four-byte IPv4 data.
    const int wantedSize = type == QDnsLookup::AAAA ? 16 : 4;
    for (int i = 0; i < answers; ++i) {
        at = skipName(datagram, at);
        // Each record is a name followed by type (2), class (2), TTL (4) and data length (2): 10
        // bytes read at fixed offsets, with the TTL unused.
        if (at < 0 || at + 10 > datagram.size())
            return false;
        const quint16 recordType = read16(datagram, at);
        const quint16 recordClass = read16(datagram, at + 2);
        const quint16 length = read16(datagram, at + 8);
        at += 10;
        // One record claiming more data than the datagram holds makes the whole answer malformed,
        // even after good records.
        if (at + length > datagram.size())
            return false;
        // CNAME records of the chain are passed over: the addresses follow them.
        if (recordType == quint16(type) && recordClass == 1 && length == wantedSize) {
            // Only records of the asked type, class IN (1) and the family's data length are taken;
            // CNAME and other records are passed over by their length.
            const auto *bytes = reinterpret_cast<const quint8 *>(datagram.constData() + at);
            if (wantedSize == 4)
                addresses->append(QHostAddress(quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16
                                               | quint32(bytes[2]) << 8 | quint32(bytes[3])));
            else
                addresses->append(QHostAddress(bytes));
        }
        at += length;
    }
    return true;
}

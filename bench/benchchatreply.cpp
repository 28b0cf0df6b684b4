/*
 * Serves one large reply shaped like a chat completion from a loopback TCP server and times the
 * chat window receiving it. runChatReply points XDG_CONFIG_HOME at a temporary directory, writes
 * an AI config whose base URL is the server, and sends one message. It then pumps the event loop
 * until the window is no longer busy, while a 5 ms timer records the longest gap. Afterwards it
 * times one wheel step and the parsing of the reply alone, then restores the environment variable.
 */
#include "benchregistry.h"

#include "assistant/chataidialog.h"
#include "model/configfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

// The chat window showing one long reply (7 MB by default, under the 8 MiB cap) of a provider
// on loopback: the time from the request to the reply on screen, the longest time the event
// loop went without turning meanwhile (a 5 ms timer measures it), and a wheel step over the
// conversation afterwards. Goal: the reply on screen within 200 ms of its arrival; no stall of
// the window above 200 ms.
namespace {

QByteArray chatReplyBody(qsizetype bytes)
{
    QString content;
    content.reserve(bytes);
    // Lines are appended until there are at least `bytes` characters, then cut to exactly that
    // many. The JSON body can be larger, since 'é' takes two UTF-8 bytes.
    for (int i = 0; content.size() < bytes; ++i)
        content += QStringLiteral("ligne %1 : indicator--%2 relié à malware--%3\n").arg(i).arg(i * 7).arg(i * 13);
    content.truncate(bytes);
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    const QJsonObject root{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void runChatReply(const QStringList &args)
{
    const double megabytes = args.isEmpty() ? 7.0 : args.first().toDouble();
    QTemporaryDir home;
    // Saved to be restored at the end; isNull tells an unset variable from an empty one.
    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    // Decimal megabytes: 7 gives 7,000,000 characters.
    const QByteArray body = chatReplyBody(qsizetype(megabytes * 1000 * 1000));
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QElapsedTimer sinceAnswer;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        // One buffer per connection, deleted once the answer is written.
        auto *request = new QByteArray;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket, request] {
            *request += socket->readAll();
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const qsizetype at = request->toLower().indexOf("content-length:");
            // The 15 is the length of "content-length:"; the lowercased copy has the same offsets
            // for ASCII headers. A missing header means no body.
            const qsizetype length = at < 0 ? 0 : request->mid(at + 15, request->indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            if (request->size() < end + 4 + length)
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [&, socket] {
                // Starts once, when the write buffer has drained, so "shown" is counted from the
                // last byte handed to the socket.
                if (socket->bytesToWrite() == 0 && !sinceAnswer.isValid())
                    sinceAnswer.start();
            });
            delete request;
        });
    });
    const QJsonObject ai{
        {QStringLiteral("provider"), QStringLiteral("openai_compatible")},
        {QStringLiteral("openai_compatible"),
         QJsonObject{{QStringLiteral("base_url"),
                      QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(server.serverPort())}}}};
    ConfigFile::writeConfigFile(QString(), QJsonObject{{QStringLiteral("ai"), ai}});

    ChatAIDialog chat;
    chat.resize(600, 500);
    chat.show();
    QApplication::processEvents();

    // The longest gap between two turns of the event loop.
    QElapsedTimer tick;
    double longestStall = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        // Each tick records the time since the previous one; a blocked loop shows up as a gap far
        // above 5 ms.
        longestStall = std::max(longestStall, tick.nsecsElapsed() / 1e6);
        tick.restart();
    });
    tick.start();
    watch.start();

    QElapsedTimer total;
    total.start();
    chat.sendMessage(QStringLiteral("rapport complet"));
    while (chat.isBusy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // -1 when the server never finished writing.
    const double shown = sinceAnswer.isValid() ? sinceAnswer.nsecsElapsed() / 1e6 : -1;
    const double all = total.nsecsElapsed() / 1e6;
    QApplication::processEvents();
    watch.stop();

    QListWidget *list = chat.findChild<QListWidget *>(QStringLiteral("messageList"));
    const QPoint centre = list->viewport()->rect().center();
    const double wheel = kalviobench::timeMs([&] {
        // A delta of -120 is one notch of the wheel, downwards.
        QWheelEvent step(centre, list->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &step);
        list->viewport()->repaint();
    });

    // Parsing alone, outside the window, separates the cost of reading from the cost of display.
    const double reading = kalviobench::timeMs([&] { readAiReply(body, AiMode::Discussion); });
    std::printf("  reading the reply alone: %.1f ms\n", reading);
    std::printf("chat reply: %.1f MB body; request to reply shown %.1f ms, of which after the last byte sent %.1f ms; "
                "longest stall of the window %.1f ms; one wheel step %.1f ms; %d bubbles\n",
                body.size() / 1e6, all, shown, longestStall, wheel, list->count());
    if (oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfigHome);
}

} // namespace

KALVIO_BENCH_CASE(chatreply, "[megabytes]", runChatReply)

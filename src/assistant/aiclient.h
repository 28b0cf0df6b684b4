#pragma once

#include "net/boundedrequest.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

// What the chat window says to the chat-completions service and reads back, without widgets:
// the "ai" section of the configuration, the system prompt of a mode, the request of one
// message and the reading of a reply. The window (chataidialog.h) sends and shows.

// The chat window's modes; sent as "discussion", "reflection" and "action".
enum class AiMode : qint32 {
    Discussion = 0,
    Reflection = 1,
    Action = 2,
};

QString aiModeWord(AiMode mode);

// The model asked for when the configuration names none.
inline constexpr char kDefaultAiModel[] = "gpt-4.1-mini";
// Replies are capped: beyond it the transfer is aborted.
inline constexpr qint64 kMaxAiReplyBytes = 8 * 1024 * 1024;
// The key of the provider's settings that adds the mode word ("mode") to the request body, for
// a service of one's own that reads it. Off unless true: OpenAI refuses any field it does not
// document (HTTP 400), and the mode already shapes the system prompt.
inline constexpr char kAiSendModeKey[] = "send_mode";

// The "ai" object of the default configuration file, read again at each call; empty when the
// file or the section is missing or not an object.
QJsonObject loadAiConfig();
// "provider" of the section as a string, "openai_compatible" when absent or not a string.
QString aiProvider(const QJsonObject &aiConfig);
// The system prompt of `mode`: the configured "system_prompt" (provider "openai_compatible"
// only) or the built-in base text, then the mode's own text.
QString aiSystemPrompt(const QJsonObject &aiConfig, AiMode mode);

// One request, or the notice that stops it before anything is sent.
struct AiRequest
{
    // Not empty: a configuration failure ("[Erreur] ..."); nothing else is filled.
    QString error;
    QUrl url;
    // In sending order, a later header of a name having replaced an earlier one (names
    // compared ignoring case): the bearer key, the extra headers, the content type. All of
    // them are secrets for the frame: they stay on the service's origin.
    HttpHeaders headers;
    QByteArray body;
};

// The request that carries `text` in `mode` with the configuration `aiConfig`.
AiRequest buildAiRequest(const QJsonObject &aiConfig, AiMode mode, const QString &text);

// What a reply body gives.
struct AiReply
{
    // Not empty: the reply cannot be shown ("[Erreur] Réponse IA invalide (JSON)." or
    // "[Info] Réponse sans contenu lisible."); no text, no actions.
    QString notice;
    QString text;
    // Only read in the action mode.
    QJsonArray actions;
};

AiReply readAiReply(const QByteArray &body, AiMode mode);

// The line of a failed exchange in the conversation: "[Erreur réseau] " and the reply's error
// text. No key or header value ever shows: Qt's text names the address, whose query may hold one.
QString aiFailureText(const BoundedRequest &request, const BoundedReply &reply);

// The text put into the chat input to hand a graph query's result to the service.
QString aiToolResultText(const QString &toolName, const QJsonObject &result);

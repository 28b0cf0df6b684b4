#pragma once

// The chat window against the fake HTTP server as its provider: the "ai" section written into
// a configuration file of a home folder of its own, and the bubbles of a conversation read
// back as the analyst sees them.

#include "common/fakehttpserver.h"
#include "common/scopedhome.h"
#include "common/testfiles.h"

#include "assistant/chataidialog.h"
#include "ui/titledtabwidget.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <memory>

// The "ai" section for the provider at `url`, with an optional key, model and extra headers.
inline QJsonObject aiSection(const QString &url, const QString &key = QString(), const QString &model = QString(),
                             const QJsonArray &headers = QJsonArray())
{
    QJsonObject settings{{QStringLiteral("base_url"), url}};
    if (!key.isEmpty())
        settings.insert(QStringLiteral("api_key"), key);
    if (!model.isEmpty())
        settings.insert(QStringLiteral("model_id"), model);
    if (!headers.isEmpty())
        settings.insert(QStringLiteral("headers"), headers);
    return QJsonObject{{QStringLiteral("provider"), QStringLiteral("openai_compatible")},
                       {QStringLiteral("openai_compatible"), settings}};
}

// A configuration file holding `root` (no file at all when `root` is null).
inline void writeConfigRoot(const QJsonObject &root)
{
    QDir().mkpath(ScopedHome::configFolder());
    QVERIFY(writeTestFile(ScopedHome::configFile(), QJsonDocument(root).toJson()));
}

inline void writeAiConfig(const QJsonObject &ai)
{
    writeConfigRoot(QJsonObject{{QStringLiteral("ai"), ai}});
}

// A chat-completions answer whose message holds `content`.
inline QByteArray completion(const QString &content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), content}};
    const QJsonObject root{
        {QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Its titles read as written (TitledTabWidget::tabText); the bar holds them with their marks.
inline TitledTabWidget *conversationTabs(ChatAIDialog &d)
{
    return static_cast<TitledTabWidget *>(d.findChild<QTabWidget *>(QStringLiteral("conversationTabs")));
}

inline QTextEdit *messageInput(ChatAIDialog &d)
{
    return d.findChild<QTextEdit *>(QStringLiteral("messageInput"));
}

inline QListWidget *conversationList(ChatAIDialog &d, int tab)
{
    return conversationTabs(d)->widget(tab)->findChild<QListWidget *>(QStringLiteral("messageList"));
}

inline QTextEdit *bubbleText(QListWidget *list, int row)
{
    return list->itemWidget(list->item(row))->findChild<QTextEdit *>(QStringLiteral("bubbleText"));
}

// The texts of the bubbles of conversation `tab`, in order.
inline QStringList bubbleTexts(ChatAIDialog &d, int tab = 0)
{
    QStringList texts;
    QListWidget *list = conversationList(d, tab);
    for (int i = 0; i < list->count(); ++i)
        texts.append(bubbleText(list, i)->toPlainText());
    return texts;
}

inline QTextEdit *lastBubbleText(ChatAIDialog &d, int tab = 0)
{
    QListWidget *list = conversationList(d, tab);
    return bubbleText(list, list->count() - 1);
}

// A home of its own, the fake provider and the chat window.
struct ChatFixture
{
    ScopedHome home;
    FakeHttpServer server;
    QString url = server.baseUrl() + QStringLiteral("/v1/chat/completions");
    std::unique_ptr<ChatAIDialog> dialog;

    ChatAIDialog &chat()
    {
        if (!dialog)
            dialog = std::make_unique<ChatAIDialog>();
        return *dialog;
    }
    // Sends `text` as the window does after the analyst's message and waits for the reply.
    void send(const QString &text)
    {
        chat().sendMessage(text);
        QTRY_VERIFY_WITH_TIMEOUT(!chat().isBusy(), 10000);
    }
};

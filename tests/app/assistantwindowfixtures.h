#pragma once

// The main window with its chat window open against the fake provider, for the tests of the
// assistant's actions in the window.

#include "assistant/assistantfixtures.h"

#include "app/mainwindowfixtures.h"

#include <QRadioButton>
#include <QTextEdit>

// The main window with its chat window open, the fake provider answering every request with
// `reply` (a JSON body), the confirmation dialogs answered by `onConfirm`.
struct AssistantFixture : ChatFixture
{
    MainWindow window;
    DialogAnswers answers;
    QStringList summaries;
    std::function<int(QDialog *)> onConfirm = [](QDialog *) { return int(QDialog::Rejected); };

    AssistantFixture()
    {
        writeAiConfig(aiSection(url));
        answers.onExec = [this](QDialog *d) {
            if (auto *summary = d->findChild<QTextEdit *>(QStringLiteral("summaryEdit")))
                summaries.append(summary->toPlainText());
            return onConfirm(d);
        };
        window.onOpenAiChat();
    }
    ChatAIDialog &chat() { return *window.chatAiDialog(); }
    TabContext *tab() { return window.currentTab(); }

    void reply(const QByteArray &body, int delayMs = 0)
    {
        FakeHttpResponse r = FakeHttpResponse::json(body);
        r.delayMs = delayMs;
        server.answer(QStringLiteral("/v1/chat/completions"), r);
    }
    void actionMode() { chat().findChild<QRadioButton *>(QStringLiteral("actionButton"))->setChecked(true); }
    // The analyst types and sends; returns once the reply was handled.
    void say(const QString &text)
    {
        messageInput(chat())->setPlainText(text);
        chat().onSendClicked();
        QTRY_VERIFY_WITH_TIMEOUT(!chat().isBusy(), 10000);
    }
    QString lastUserMessage() const
    {
        const QJsonObject body = QJsonDocument::fromJson(server.requests().last().body).object();
        return body.value(QLatin1String("messages")).toArray().at(1).toObject().value(QLatin1String("content")).toString();
    }
    void fill(int count)
    {
        for (int i = 0; i < count; ++i)
            addNode(tab()->graph, makeNode(QStringLiteral("n%1").arg(i), QPointF(i * 80, (i % 3) * 60)));
        window.connectSceneItems(tab());
    }
};

inline QByteArray withActions(const char *actions)
{
    return QByteArray(R"({"content":"Voici","actions":)") + actions + "}";
}


#pragma once

#include "assistant/aiclient.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

class BoundedExchange;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTimer;
class TitledTabWidget;

// The chat window: several conversations (one per tab), one bubble per message, three modes,
// a busy indicator with Stop while a reply is awaited. It shows the analyst's message and
// emits it; the main window adds the graph extract and calls sendMessage. Every request stands
// alone (system prompt and one message) and goes through the bounded request of the frame:
// the key stays on the service's origin and a reply over 8 MiB is given up. A request has no
// time limit: Stop ends it. Long replies are shown a part at a time ("Afficher la suite"), so
// that showing one never stops the window.
// Closing only hides it: the conversations live as long as the window's parent.
class ChatAIDialog : public QDialog
{
    Q_OBJECT

public:
    using Mode = AiMode;

    explicit ChatAIDialog(QWidget *parent = nullptr);

    // Posts one request with `text` as the user message; notices for configuration failures.
    void sendMessage(const QString &text);
    // Shows the "[Tool]" notice and puts the graph query's result into the input, to be read
    // and sent by the analyst.
    void sendToolResult(const QString &toolName, const QJsonObject &result);
    // The same with the text already made (aiToolResultText). The input lays a text out whole
    // at each change: a result of megabytes takes it seconds.
    void putToolResultText(const QString &text);
    // A notice of the main window about the last reply's actions, in the conversation that
    // got that reply (the current one when it is gone).
    void showActionNotice(const QString &text);

    bool isBusy() const { return busy; }

signals:
    void actionsRequested(const QJsonArray &actions);
    void userMessageEntered(ChatAIDialog::Mode mode, const QString &text);

public slots:
    void onSendClicked();
    void onMessageFinished();
    void onModeChanged();
    void onClearClicked();
    void onStopClicked();
    void onCurrentTabChanged(int index);
    void onTabContextMenuRequested(const QPoint &pos);
    void onAddTabRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appendUserMessage(const QString &text);
    void appendAssistantMessageTo(QListWidget *list, const QString &text);
    void appendAssistantMessage(const QString &text);
    void setBusy(bool b);
    void scrollToBottom();
    QFrame *makeBubble(const QString &text, const QString &background, const QString &textColour,
                       bool alignRight, QWidget *parent);
    void addBubble(QListWidget *list, const QString &text, bool user);
    // The part of `text` from `from` as the bubble at `row`, with "Afficher la suite" when more
    // is left.
    void addBubblePart(QListWidget *list, int row, const QString &text, qsizetype from, bool user);
    void adjustInputHeight();
    void advanceSpinner();
    void buildUi();
    QListWidget *addConversation(const QString &title);
    void renameTab(int index);
    void closeTab(int index);

    TitledTabWidget *tabs = nullptr;
    QList<QListWidget *> lists;
    QListWidget *currentList = nullptr;
    // Guarded: a closed conversation's list is deleted while its reply may still come.
    QPointer<QListWidget> replyTargetList;
    QPointer<QListWidget> lastReplyList;
    QTextEdit *input = nullptr;
    QPushButton *sendButton = nullptr;
    QPushButton *clearChatButton = nullptr;
    QPushButton *stopButton = nullptr;
    QRadioButton *discussionButton = nullptr;
    QRadioButton *reflectionButton = nullptr;
    QRadioButton *actionButton = nullptr;
    Mode mode = Mode::Discussion;
    QPointer<BoundedExchange> pendingReply;
    QLabel *spinnerLabel = nullptr;
    QTimer *spinnerTimer = nullptr;
    bool busy = false;
    int spinnerFrame = 0;
    QJsonObject aiConfig;
};

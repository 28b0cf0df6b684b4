/*
 * Runs a chat window with tabbed conversations. Each conversation is a QListWidget whose rows hold
 * bubble widgets, and long messages are split into parts that are shown on demand. The lists
 * vector holds one list per tab in the same order, and currentList follows the current tab. Return
 * in the input, or the send button, shows the text and emits userMessageEntered with the mode.
 * sendMessage builds the request from the configuration, starts a BoundedExchange and records
 * which conversation will get the reply. onMessageFinished reads the reply and appends it to that
 * conversation, and in Action mode it emits the returned actions. busy, pendingReply and the
 * spinner keep to one exchange at a time and let Stop end it.
 */
#include "chataidialog.h"

#include "canvas/canvasmenu.h"
#include "model/wholecharacters.h"
#include "ui/dialogseam.h"
#include "ui/titledtabwidget.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Backgrounds of the analyst's bubbles and of the service's bubbles; the text is black on both.
const QString kUserBackground = QStringLiteral("#D9CCFF");
const QString kReplyBackground = QStringLiteral("#D9E6FF");
const QString kBubbleText = QStringLiteral("#000000");

// The ten frames that advanceSpinner cycles through while a reply is awaited.
const char16_t kSpinnerFrames[] = {0x280B, 0x2819, 0x2839, 0x2838, 0x283C, 0x2834, 0x2826, 0x2827, 0x2807, 0x280F};

// A bubble shows at most this many characters; a longer message goes on in further bubbles,
// each shown on demand. Laying out megabytes of text at once stopped the window for a minute,
// and every scroll over it afterwards for seconds.
constexpr qsizetype kBubblePartChars = 20000;

// Where the part of `text` that starts at `from` ends: after a line break or a blank in the
// last tenth of the part when there is one, never between the halves of a surrogate pair.
qsizetype bubblePartEnd(const QString &text, qsizetype from)
{
    // Worked case: a text of 50000 characters with from at 0 gives end 20000 and lowest 18000. A
    // newline at 19500 ends the part at 19501. With no newline or blank from 18000 on, the cut
    // stays at 20000, or falls one unit earlier when 20000 lies inside a surrogate pair.
    qsizetype end = from + kBubblePartChars;
    if (end >= text.size())
        return text.size();
    const qsizetype lowest = end - kBubblePartChars / 10;
    // The search starts at end - 1, so a break as the part's last character ends the part exactly
    // at end.
    const qsizetype lineBreak = text.lastIndexOf(QLatin1Char('\n'), end - 1);
    if (lineBreak >= lowest)
        return lineBreak + 1;
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), end - 1);
    if (blank >= lowest)
        return blank + 1;
    if (splitsSurrogatePair(text, end))
        --end;
    return end;
}

// The part's text, laid out in `room` pixels at most: as wide as its longest line, wrapping at
// word boundaries or, for a word wider than the room (a long token, JSON), anywhere.
QTextEdit *newBubbleText(const QString &text, const QString &textColour, int room, QWidget *parent)
{
    auto *edit = new QTextEdit(parent);
    edit->setObjectName(QStringLiteral("bubbleText"));
    // Replies and notices come from outside: shown as written, never as HTML (no link, no
    // local picture).
    edit->setAcceptRichText(false);
    edit->setReadOnly(true);
    edit->setUndoRedoEnabled(false);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // No frame, padding or background of the theme's text fields: the bubble is the frame.
    edit->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0px; margin: 0px;"
                                       " color: %1; selection-background-color: palette(Highlight);"
                                       " selection-color: palette(HighlightedText); }")
                            .arg(textColour));
    edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    edit->viewport()->setAutoFillBackground(false);
    QTextDocument *doc = edit->document();
    doc->setDocumentMargin(0);
    edit->setPlainText(text);
    // A first layout at the full room measures idealWidth, the width of the longest laid-out line.
    doc->setTextWidth(room);
    // Shrinks to the longest line plus one pixel, kept between 1 and room. With room 400 and
    // idealWidth 123.4, the width is 125.
    const int width = std::max(1, std::min(room, int(std::ceil(doc->idealWidth())) + 1));
    doc->setTextWidth(width);
    edit->setLineWrapColumnOrWidth(width);
    // Scroll bars are off and the size is fixed to the whole document's height, so the bubble
    // shows all of its part without scrolling.
    edit->setFixedSize(width, int(std::ceil(doc->size().height())));
    return edit;
}

} // namespace

ChatAIDialog::ChatAIDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Chat IA — Kalvio"));
    // Closing only hides the window: the dialog and its conversations survive and come back when
    // it is shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(600, 500);
    // Read here for the first use; sendMessage reads the file again before each request.
    aiConfig = loadAiConfig();
    buildUi();
}

// Adds one conversation page whose list index matches its tab index. closeTab removes from both so
// that the pairing holds.
QListWidget *ChatAIDialog::addConversation(const QString &title)
{
    auto *page = new QWidget(tabs);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *list = new QListWidget(page);
    list->setObjectName(QStringLiteral("messageList"));
    list->setWordWrap(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setSpacing(4);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    layout->addWidget(list);
    // The list first: adding the tab may make it current, which reads `lists`.
    lists.append(list);
    tabs->addTab(page, title);
    return list;
}

void ChatAIDialog::buildUi()
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    main->setSpacing(6);

    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(tr("Mode :"), this));
    discussionButton = new QRadioButton(tr("Discussion"), this);
    reflectionButton = new QRadioButton(tr("Réflexion"), this);
    actionButton = new QRadioButton(tr("Action"), this);
    discussionButton->setObjectName(QStringLiteral("discussionButton"));
    reflectionButton->setObjectName(QStringLiteral("reflectionButton"));
    actionButton->setObjectName(QStringLiteral("actionButton"));
    discussionButton->setChecked(true);
    // toggled fires for the button being unchecked as well as for the one being checked.
    // onModeChanged reads whichever is checked, so both calls leave the same mode.
    for (QRadioButton *button : {discussionButton, reflectionButton, actionButton}) {
        modeRow->addWidget(button);
        connect(button, &QRadioButton::toggled, this, &ChatAIDialog::onModeChanged);
    }
    modeRow->addStretch(1);
    main->addLayout(modeRow);

    tabs = new TitledTabWidget(this);
    tabs->setObjectName(QStringLiteral("conversationTabs"));
    tabs->setTabsClosable(false);
    auto *corner = new QWidget(tabs);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(6, 3, 6, 0);
    auto *addButton = new QPushButton(QStringLiteral("+"), corner);
    addButton->setObjectName(QStringLiteral("addTabButton"));
    addButton->setFixedSize(16, 16);
    addButton->setToolTip(tr("Nouvelle session de chat"));
    addButton->setStyleSheet(QStringLiteral(
        "QPushButton { padding: 0px; margin: 0px; border-radius: 4px; border: 1px solid #ff00ff; "
        "font-size: 11px; font-weight: bold; color: #ff00ff; background: transparent; }"
        "QPushButton:hover { background-color: rgba(255, 0, 255, 40); }"));
    cornerLayout->addWidget(addButton, 0, Qt::AlignVCenter);
    tabs->setCornerWidget(corner, Qt::TopRightCorner);
    connect(addButton, &QPushButton::clicked, this, &ChatAIDialog::onAddTabRequested);
    tabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs->tabBar(), &QWidget::customContextMenuRequested, this, &ChatAIDialog::onTabContextMenuRequested);
    connect(tabs, &QTabWidget::currentChanged, this, &ChatAIDialog::onCurrentTabChanged);
    // The first addTab makes tab 0 current, which already sets currentList through
    // onCurrentTabChanged; the assignment here sets it to the same list.
    currentList = addConversation(tr("Session 1"));
    main->addWidget(tabs, 1);

    auto *inputRow = new QHBoxLayout;
    input = new QTextEdit(this);
    input->setObjectName(QStringLiteral("messageInput"));
    input->setAcceptRichText(false);
    input->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    input->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // eventFilter takes Return and Enter from the input so that they send instead of inserting a
    // line.
    input->installEventFilter(this);
    connect(input, &QTextEdit::textChanged, this, &ChatAIDialog::adjustInputHeight);

    spinnerLabel = new QLabel(this);
    spinnerLabel->setObjectName(QStringLiteral("spinnerLabel"));
    spinnerLabel->setFixedWidth(18);
    spinnerLabel->setAlignment(Qt::AlignCenter);
    spinnerLabel->hide();
    spinnerTimer = new QTimer(this);
    spinnerTimer->setInterval(120);
    connect(spinnerTimer, &QTimer::timeout, this, &ChatAIDialog::advanceSpinner);

    stopButton = new QPushButton(tr("Stop"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    stopButton->setToolTip(tr("Arrêter la réponse de l'IA"));
    stopButton->setEnabled(false);
    stopButton->setFixedWidth(50);
    connect(stopButton, &QPushButton::clicked, this, &ChatAIDialog::onStopClicked);

    clearChatButton = new QPushButton(this);
    clearChatButton->setObjectName(QStringLiteral("clearButton"));
    clearChatButton->setToolTip(tr("Effacer le contenu du chat de l'onglet courant"));
    clearChatButton->setFlat(false);
    const QIcon clearIcon = QIcon::fromTheme(QStringLiteral("edit-clear"));
    if (clearIcon.isNull())
        clearChatButton->setText(QString(QChar(0x2716)));
    else
        clearChatButton->setIcon(clearIcon);
    clearChatButton->setFixedWidth(28);
    connect(clearChatButton, &QPushButton::clicked, this, &ChatAIDialog::onClearClicked);

    sendButton = new QPushButton(tr("Envoyer"), this);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    connect(sendButton, &QPushButton::clicked, this, &ChatAIDialog::onSendClicked);

    inputRow->addWidget(input, 1);
    inputRow->addWidget(spinnerLabel);
    inputRow->addWidget(stopButton);
    inputRow->addWidget(sendButton);
    inputRow->addWidget(clearChatButton);
    main->addLayout(inputRow);
    // No button is the window's default: Return sends from the input only, and does nothing
    // elsewhere (it opened a conversation through "+" after a click on a mode button).
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    adjustInputHeight();
}

void ChatAIDialog::adjustInputHeight()
{
    const int line = input->fontMetrics().lineSpacing();
    QTextDocument *doc = input->document();
    // Setting the width lays the whole text out again, even at the width it has: with a text
    // of megabytes (a graph query's result) every key typed took seconds more.
    if (doc->textWidth() != input->viewport()->width())
        doc->setTextWidth(input->viewport()->width());
    // The height of the laid-out text, wrapped lines included.
    const qreal docHeight = doc->documentLayout()->documentSize().height();
    // Worked case: with a line spacing of 16, minimum is 28 and maximum 92. One line of text of
    // height 16 gives h = 20, plus a frame of 1 on each side and 4 makes 26, which is clamped up
    // to 28.
    const int h = int(std::ceil(std::max<qreal>(line + 4, docHeight)));
    const int minimum = line + 12;
    const int maximum = 5 * line + 12;
    input->setMinimumHeight(minimum);
    input->setMaximumHeight(maximum);
    input->setFixedHeight(std::clamp(h + 2 * input->frameWidth() + 4, minimum, maximum));
    // Counts blocks (paragraphs), not wrapped lines. Past five, the fixed maximum height may hide
    // text, so the scroll bar is allowed.
    input->setVerticalScrollBarPolicy(doc->blockCount() > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QFrame *ChatAIDialog::makeBubble(const QString &text, const QString &background, const QString &textColour,
                                 bool alignRight, QWidget *parent)
{
    Q_UNUSED(alignRight) // the row that holds the bubble places it
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("bubble"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(4);
    // The room the caller left for the bubble, less its margins.
    const int room = std::max(40, parent->maximumWidth() - 28);
    layout->addWidget(newBubbleText(text, textColour, room, frame));
    frame->setStyleSheet(QStringLiteral("QFrame#bubble {  background-color: %1;  border-radius: 12px;  border: 0px solid "
                                        "rgba(0,0,0,25);}")
                             .arg(background));
    return frame;
}

void ChatAIDialog::addBubble(QListWidget *list, const QString &text, bool user)
{
    // Starts a new message at the end of the list with its first part; later parts are inserted by
    // the "more" button.
    addBubblePart(list, list->count(), text, 0, user);
}

void ChatAIDialog::addBubblePart(QListWidget *list, int row, const QString &text, qsizetype from, bool user)
{
    const qsizetype to = bubblePartEnd(text, from);
    auto *item = new QListWidgetItem;
    item->setFlags(Qt::ItemIsEnabled);
    // Inserting at a row lets a continuation land right under the part it continues, even when
    // more rows follow.
    list->insertItem(row, item);

    // A row across the list; the bubble sits on its right (the analyst) or left (the service).
    auto *line = new QWidget(list);
    line->setObjectName(QStringLiteral("bubbleRow"));
    // The viewport width at the time of insertion fixes the bubble's room. The bubble is not laid
    // out again when the list is later resized.
    line->setMaximumWidth(std::max(68, list->viewport()->width() - 24));
    auto *lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    QFrame *bubble = makeBubble(text.mid(from, to - from), user ? kUserBackground : kReplyBackground, kBubbleText,
                                user, line);
    if (user)
        lineLayout->addStretch();
    lineLayout->addWidget(bubble);
    if (!user)
        lineLayout->addStretch();

    // Only a part that stops before the end of the text gets the button; the tooltip counts what
    // remains, here text.size() - to characters.
    if (to < text.size()) {
        auto *more = new QPushButton(tr("Afficher la suite"), bubble);
        more->setObjectName(QStringLiteral("moreButton"));
        more->setAutoDefault(false);
        more->setToolTip(tr("%1 caractères de plus").arg(text.size() - to));
        bubble->layout()->addWidget(more);
        bubble->layout()->setAlignment(more, Qt::AlignLeft);
        // The list may be cleared, or its tab closed, before a click. The guarded row then reads
        // as null and the click does nothing.
        const QPointer<QWidget> shown(line);
        // text is captured by value, so the whole message stays in memory for as long as the
        // button exists.
        connect(more, &QPushButton::clicked, this, [this, list, shown, bubble, more, text, to, user] {
            if (!shown)
                return;
            more->hide();
            // The row is found by its widget because the rows may have moved since the part was
            // added, for example when continuations were inserted above.
            for (int i = 0; i < list->count(); ++i) {
                QListWidgetItem *it = list->item(i);
                if (list->itemWidget(it) != shown)
                    continue;
                // The bubble without its button: laid out again before it is measured.
                bubble->layout()->activate();
                shown->layout()->activate();
                shown->adjustSize();
                // Hiding the button shrinks the bubble, and the item's size hint must follow or a
                // gap remains under it.
                it->setSizeHint(shown->sizeHint());
                addBubblePart(list, i + 1, text, to, user);
                break;
            }
        });
    }
    list->setItemWidget(item, line);
    line->adjustSize();
    // The list sizes rows from the item's hint, not from the widget set on it, so the hint is
    // copied from the laid-out row.
    item->setSizeHint(line->sizeHint());
}

void ChatAIDialog::appendUserMessage(const QString &text)
{
    // With no current conversation, after the current tab was closed and before the index is
    // resynced, the message is dropped.
    if (!currentList)
        return;
    addBubble(currentList, text, true);
    scrollToBottom();
}

void ChatAIDialog::appendAssistantMessageTo(QListWidget *list, const QString &text)
{
    if (!list)
        return;
    addBubble(list, text, false);
    // Only the visible conversation scrolls; a reply landing in another tab leaves the view where
    // it is.
    if (list == currentList)
        scrollToBottom();
}

void ChatAIDialog::appendAssistantMessage(const QString &text)
{
    appendAssistantMessageTo(currentList, text);
}

void ChatAIDialog::scrollToBottom()
{
    if (currentList && currentList->count() > 0)
        currentList->scrollToItem(currentList->item(currentList->count() - 1), QAbstractItemView::PositionAtBottom);
}

void ChatAIDialog::onSendClicked()
{
    // While an exchange is running nothing is sent, from the button or from Return, and the input
    // keeps its text.
    if (busy)
        return;
    const QString text = input->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    appendUserMessage(text);
    input->clear();
    // The window shows the text but does not send it; whatever receives this signal decides and
    // may call sendMessage.
    emit userMessageEntered(mode, text);
}

bool ChatAIDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift+Return is passed on, so it inserts a line break in the input.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & Qt::ShiftModifier)) {
            onSendClicked();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ChatAIDialog::onModeChanged()
{
    if (discussionButton->isChecked())
        mode = Mode::Discussion;
    else if (reflectionButton->isChecked())
        mode = Mode::Reflection;
    else if (actionButton->isChecked())
        mode = Mode::Action;
}

void ChatAIDialog::setBusy(bool b)
{
    // Repeated calls with the same state change nothing; in particular the spinner is not
    // restarted from its first frame.
    if (busy == b)
        return;
    busy = b;
    sendButton->setEnabled(!busy);
    stopButton->setEnabled(busy);
    if (busy) {
        spinnerFrame = 0;
        spinnerLabel->setFixedWidth(18);
        spinnerLabel->show();
        spinnerTimer->start();
    } else {
        spinnerTimer->stop();
        spinnerLabel->clear();
        spinnerLabel->hide();
        // The width of 18 is restored whenever the spinner is shown again.
        spinnerLabel->setFixedWidth(0);
    }
}

void ChatAIDialog::advanceSpinner()
{
    // The label stays empty until the first tick, 120 ms after busy starts. From then on it shows
    // frames 1, 2 … 9, 0, 1 and so on.
    spinnerFrame = (spinnerFrame + 1) % 10;
    spinnerLabel->setText(QString(QChar(kSpinnerFrames[spinnerFrame])));
}

void ChatAIDialog::onStopClicked()
{
    if (pendingReply)
        pendingReply->cancel(); // finishes it as cancelled, told apart from a time-out
    // The window is freed at once; the later finished signal calls setBusy(false) again, which
    // then does nothing.
    setBusy(false);
}

void ChatAIDialog::onClearClicked()
{
    // Only the current conversation's bubbles go; other tabs and any running exchange are left as
    // they are.
    if (currentList)
        currentList->clear();
    input->clear();
}

void ChatAIDialog::onAddTabRequested()
{
    // Titles come from the count: with three tabs the new one is "Session 4", even if a tab
    // already bears that name after earlier closes.
    const int n = tabs->count();
    addConversation(tr("Session %1").arg(n + 1));
    tabs->setCurrentIndex(tabs->count() - 1);
}

void ChatAIDialog::onCurrentTabChanged(int index)
{
    currentList = index >= 0 && index < lists.size() ? lists.at(index) : nullptr;
}

void ChatAIDialog::onTabContextMenuRequested(const QPoint &pos)
{
    const int index = tabs->tabBar()->tabAt(pos);
    if (index < 0)
        return;
    QMenu menu(this);
    QAction *rename = menu.addAction(tr("Renommer l'onglet"));
    QAction *close = nullptr;
    // Closing is offered only while two tabs or more exist, so one conversation always remains;
    // closeTab checks this again.
    if (tabs->count() > 1) {
        menu.addSeparator();
        close = menu.addAction(tr("Fermer l'onglet"));
    }
    QAction *chosen = CanvasMenu::exec(menu, tabs->tabBar()->mapToGlobal(pos));
    if (!chosen)
        return;
    if (chosen == rename)
        renameTab(index);
    else if (chosen == close)
        closeTab(index);
}

void ChatAIDialog::renameTab(int index)
{
    QInputDialog dialog(this);
    dialog.setWindowTitle(tr("Renommer l'onglet"));
    dialog.setLabelText(tr("Nouveau nom :"));
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(tabs->tabText(index));
    // The index is checked again because the tabs can change while the modal dialog is open.
    if (DialogSeam::exec(&dialog) != QDialog::Accepted || index >= tabs->count())
        return;
    const QString name = dialog.textValue().trimmed();
    if (!name.isEmpty())
        tabs->setTabText(index, name);
}

void ChatAIDialog::closeTab(int index)
{
    // Out-of-range indexes are ignored, and so is closing the last tab.
    if (index < 0 || index >= tabs->count() || tabs->count() < 2)
        return;
    // The list leaves first, so that the tab bar's report of its new current index during the
    // removal never picks the closed list.
    QListWidget *closed = lists.takeAt(index);
    QWidget *page = tabs->widget(index);
    tabs->removeTab(index);
    // Deferred deletion, because the page can still be in use during the current event.
    page->deleteLater();
    if (currentList == closed)
        currentList = nullptr;
    // The reply of the exchange still running then goes to whatever conversation is current when
    // it arrives.
    if (replyTargetList == closed)
        replyTargetList = nullptr; // its reply goes to the current conversation
    if (lastReplyList == closed)
        lastReplyList = nullptr;
    // Resyncs currentList with the tab left current after the removal.
    onCurrentTabChanged(tabs->currentIndex());
}

void ChatAIDialog::sendMessage(const QString &text)
{
    // Captured before anything else, so a reply goes to the conversation it was asked from even if
    // the tabs change meanwhile. A configuration error is shown in the current conversation.
    replyTargetList = currentList;
    // Read on each send, so edits to the configuration file take effect without reopening the
    // window.
    aiConfig = loadAiConfig();
    const AiRequest planned = buildAiRequest(aiConfig, mode, text);
    if (!planned.error.isEmpty()) {
        appendAssistantMessage(planned.error);
        return;
    }
    BoundedRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = planned.url;
    // Every header may hold a secret (the bearer key, a key of an extra header): none leaves
    // the service's origin, nor does the message with its graph extract.
    request.keyHeaders = planned.headers;
    request.body = planned.body;
    request.timeoutMs = -1; // a long answer is fine; Stop ends a wait
    request.maxBodyBytes = kMaxAiReplyBytes;
    // Redirects to other origins are not followed, which keeps the key headers and the body on the
    // service's origin.
    request.sameOriginRedirectsOnly = true;

    setBusy(true);
    // A previous exchange still held is scheduled for deletion before its slot is taken.
    if (pendingReply)
        pendingReply->deleteLater();
    auto *exchange = new BoundedExchange(request, this);
    pendingReply = exchange;
    connect(exchange, &BoundedExchange::finished, this, &ChatAIDialog::onMessageFinished);
    exchange->start();
}

void ChatAIDialog::onMessageFinished()
{
    setBusy(false);
    // Falls back to the current conversation when the one asked from was closed meanwhile.
    QListWidget *target = replyTargetList ? replyTargetList.data() : currentList;
    replyTargetList = nullptr;
    // Remembered for showActionNotice, so notices about actions land in the conversation that
    // received the reply.
    lastReplyList = target;
    auto *exchange = qobject_cast<BoundedExchange *>(sender());
    if (!exchange)
        return;
    // Cleared only when this is the exchange still tracked, so a newer exchange is never
    // forgotten.
    if (pendingReply == exchange)
        pendingReply = nullptr;
    // Deletion waits for the event loop, so the reference to result() stays valid until this
    // method returns.
    exchange->deleteLater();
    const BoundedReply &reply = exchange->result();
    if (reply.cancelled) {
        // A cancellation notice is shown in the current conversation, not in the reply's target.
        appendAssistantMessage(tr("[Info] Réponse de l'IA annulée."));
        return;
    }
    if (reply.tooLarge) {
        appendAssistantMessageTo(target, tr("[Erreur] Réponse IA trop volumineuse."));
        return;
    }
    if (reply.error != QNetworkReply::NoError) {
        appendAssistantMessageTo(target, aiFailureText(exchange->request(), reply));
        return;
    }
    // The mode at this moment decides: switching it while waiting changes the handling.
    const AiReply read = readAiReply(reply.body, mode);
    if (!read.notice.isEmpty()) {
        appendAssistantMessageTo(target, read.notice);
        return;
    }
    appendAssistantMessageTo(target, read.text);
    // Actions are emitted only when the mode is Action at the moment of arrival, and only when the
    // reply carries some.
    if (mode == Mode::Action && !read.actions.isEmpty())
        emit actionsRequested(read.actions);
}

void ChatAIDialog::sendToolResult(const QString &toolName, const QJsonObject &result)
{
    putToolResultText(aiToolResultText(toolName, result));
}

// The result is not sent directly: it is put into the input for the analyst to send, with the
// cursor at its end.
void ChatAIDialog::putToolResultText(const QString &text)
{
    appendAssistantMessage(tr("[Tool] Envoi du résultat de la requête de graphe à l'IA."));
    input->setPlainText(text);
    input->moveCursor(QTextCursor::End);
}

void ChatAIDialog::showActionNotice(const QString &text)
{
    // Falls back to the current conversation when no reply has arrived yet or its conversation was
    // closed.
    appendAssistantMessageTo(lastReplyList ? lastReplyList.data() : currentList, text);
}

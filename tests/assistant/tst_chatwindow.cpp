/*
 * Qt Test cases for the chat dialog ChatAIDialog: keyboard sending, growth of the input box,
 * conversation tabs with their rename and close menu, which conversation a reply lands in,
 * clearing, the busy indicator, long replies shown in parts, and wrapping inside bubbles. Each
 * test builds its own ChatFixture and, when a reply is wanted, writes an AI config with
 * aiSection(f.url) and registers a canned FakeHttpResponse for "/v1/chat/completions". It then
 * drives the dialog through child widgets found by object name. Context menus and modal dialogs
 * are scripted by MenuAnswers and DialogAnswers: menus.choice names the entry to pick,
 * answers.onExec decides a dialog's result, and menus.topLevel and answers.execTitles record what
 * was offered.
 */
#include "assistantfixtures.h"

#include "common/dialoganswers.h"
#include "common/menuanswers.h"
#include "common/testregistry.h"

#include <QAccessible>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>

namespace {

// Opens the context menu of conversation tab `index`.
void tabMenu(ChatAIDialog &d, int index)
{
    QTabBar *bar = conversationTabs(d)->tabBar();
    // Emitting the signal directly, at the centre of the tab's rectangle, reaches the tab bar's
    // context-menu handler with a point inside tab `index` and no real mouse event; the menu that
    // opens is answered by the caller's MenuAnswers.
    emit bar->customContextMenuRequested(bar->tabRect(index).center());
}

} // namespace

// Qt Test runs each private slot as one test case, and every slot here sets up its own
// ChatFixture.
class TestChatWindow : public QObject
{
    Q_OBJECT

private slots:
    void returnSendsShiftReturnBreaks();
    void inputGrowsUpToFiveLines();
    void conversationTabs();
    void renameAndCloseFromTheTabMenu();
    void renamedTabShownAsWritten();
    void replyGoesToTheSendingConversation();
    void closedConversationsReplyGoesToTheCurrentOne();
    void clearEmptiesTheCurrentConversationOnly();
    void busyIndicator();
    void longReplyShownByParts();
    void unbrokenTextWrapsInTheBubble();
};

void TestChatWindow::returnSendsShiftReturnBreaks()
{
    ChatFixture f;
    writeAiConfig(aiSection(f.url));
    FakeHttpResponse slow = FakeHttpResponse::json(completion(QStringLiteral("ok")));
    // A 400 ms delay keeps the dialog busy long enough for the keys typed while the reply is
    // awaited.
    slow.delayMs = 400;
    f.server.answer(QStringLiteral("/v1/chat/completions"), slow);
    ChatAIDialog &chat = f.chat();
    // Wiring userMessageEntered to sendMessage makes Return start a real request, so the busy
    // state that follows can be checked.
    QObject::connect(&chat, &ChatAIDialog::userMessageEntered, &chat,
                     [&chat](ChatAIDialog::Mode, const QString &text) { chat.sendMessage(text); });
    QSignalSpy entered(&chat, &ChatAIDialog::userMessageEntered);
    QTextEdit *input = messageInput(chat);
    chat.show();
    QTest::keyClicks(input, QStringLiteral("un"));
    // Shift+Return inserts a line break instead of sending, which is why the text reads
    // "un\ndeux".
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(input, QStringLiteral("deux"));
    QCOMPARE(input->toPlainText(), QStringLiteral("un\ndeux"));
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(entered.size(), 1);
    // Argument 1 of the signal is the text; argument 0 is the Mode.
    QCOMPARE(entered.first().at(1).toString(), QStringLiteral("un\ndeux"));
    QVERIFY(input->toPlainText().isEmpty());
    QVERIFY(chat.isBusy());

    // While the reply is awaited, Return does nothing and inserts nothing.
    QTest::keyClicks(input, QStringLiteral("trois"));
    // Key_Enter is the keypad key; it is held to the same rule as Return, and "trois" stays
    // without a line break.
    QTest::keyClick(input, Qt::Key_Enter);
    QCOMPARE(entered.size(), 1);
    QCOMPARE(input->toPlainText(), QStringLiteral("trois"));
    // Polls for up to 10 s until the delayed reply has arrived and the busy state ends.
    QTRY_VERIFY_WITH_TIMEOUT(!chat.isBusy(), 10000);
    QCOMPARE(bubbleTexts(chat), (QStringList{QStringLiteral("un\ndeux"), QStringLiteral("ok")}));

    // Blanks alone are not a message.
    input->setPlainText(QStringLiteral("   \n "));
    // "   \n " holds only blanks and a line break, so the count stays at 1.
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(entered.size(), 1);

    // Outside the input Return sends nothing and opens nothing: the window has no default
    // button ("+" was one, and opened an empty conversation).
    input->setPlainText(QStringLiteral("quatre"));
    for (QPushButton *button : chat.findChildren<QPushButton *>())
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
    auto *reflection = chat.findChild<QRadioButton *>(QStringLiteral("reflectionButton"));
    // The click moves focus off the input, so the loop below presses Return and Enter on three
    // other widgets: this radio button, the tab bar and the first conversation's list.
    QTest::mouseClick(reflection, Qt::LeftButton);
    QVERIFY(reflection->isChecked());
    for (QWidget *target : {static_cast<QWidget *>(reflection), static_cast<QWidget *>(::conversationTabs(chat)->tabBar()),
                            static_cast<QWidget *>(conversationList(chat, 0))}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    // Still one tab, one message, the draft untouched and the dialog not closed: none of those key
    // presses reached a button or the dialog.
    QCOMPARE(::conversationTabs(chat)->count(), 1);
    QCOMPARE(entered.size(), 1);
    QCOMPARE(input->toPlainText(), QStringLiteral("quatre"));
    QVERIFY(chat.isVisible());
}

void TestChatWindow::inputGrowsUpToFiveLines()
{
    ChatFixture f;
    ChatAIDialog &chat = f.chat();
    chat.show();
    QTextEdit *input = messageInput(chat);
    const int line = input->fontMetrics().lineSpacing();
    const int one = input->height();
    // The 12 pixels are the fixed room the box keeps beyond its text lines, as the five-line check
    // below shows exactly.
    QVERIFY(one >= line + 12);
    QCOMPARE(input->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    input->setPlainText(QStringLiteral("1\n2\n3"));
    const int three = input->height();
    QVERIFY(three > one);
    input->setPlainText(QStringLiteral("1\n2\n3\n4\n5"));
    const int five = input->height();
    // With a line spacing of 16, for example, five lines give 5 * 16 + 12 = 92 pixels.
    QCOMPARE(five, 5 * line + 12);
    QCOMPARE(input->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    input->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    // Seven lines keep the five-line height, and only then may a scroll bar appear.
    QCOMPARE(input->height(), five);
    QCOMPARE(input->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // One long paragraph wraps without a scroll bar.
    input->setPlainText(QString(2000, QLatin1Char('a')));
    // Two thousand characters without a break wrap over many lines, yet only the height cap
    // applies and the policy stays AlwaysOff, unlike the seven paragraphs above.
    QCOMPARE(input->height(), five);
    QCOMPARE(input->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestChatWindow::conversationTabs()
{
    ChatFixture f;
    DialogAnswers answers;
    MenuAnswers menus;
    ChatAIDialog &chat = f.chat();
    TitledTabWidget *tabs = ::conversationTabs(chat);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Session 1"));
    // Tabs carry no close buttons; closing goes through the tab context menu.
    QVERIFY(!tabs->tabsClosable());
    auto *add = chat.findChild<QPushButton *>(QStringLiteral("addTabButton"));
    QCOMPARE(add->toolTip(), QStringLiteral("Nouvelle session de chat"));
    add->click();
    add->click();
    QCOMPARE(tabs->currentIndex(), 2);
    // Each click adds a tab, makes it current and names it from the new count: the third tab is
    // "Session 3".
    QCOMPARE(tabs->tabText(2), QStringLiteral("Session 3"));

    // Closing "Session 2", then adding: numbered by the count, so two tabs bear one name.
    menus.choice = QStringLiteral("Fermer l'onglet");
    tabMenu(chat, 1);
    QCOMPARE(tabs->count(), 2);
    add->click();
    // After the close the tabs are "Session 1" and "Session 3"; the count is 2, so the new third
    // tab becomes "Session 3" as well.
    QCOMPARE(tabs->tabText(1), QStringLiteral("Session 3"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Session 3"));
}

void TestChatWindow::renameAndCloseFromTheTabMenu()
{
    ChatFixture f;
    writeAiConfig(QJsonObject()); // every message then gets a notice, in the current conversation
    DialogAnswers answers;
    MenuAnswers menus;
    ChatAIDialog &chat = f.chat();
    TitledTabWidget *tabs = ::conversationTabs(chat);

    // The only tab offers renaming alone; blanks leave the name.
    tabMenu(chat, 0);
    // With one tab the menu offers renaming alone; menus.choice is still empty here, so nothing is
    // picked.
    QCOMPARE(menus.topLevel, (QStringList{QStringLiteral("Renommer l'onglet")}));
    menus.choice = QStringLiteral("Renommer l'onglet");
    QString asked;
    // The hook records the dialog's label and prefilled text, then enters only blanks and accepts.
    answers.onExec = [&](QDialog *d) {
        auto *box = qobject_cast<QInputDialog *>(d);
        asked = box->labelText() + QLatin1Char('|') + box->textValue();
        box->setTextValue(QStringLiteral("   "));
        return int(QDialog::Accepted);
    };
    tabMenu(chat, 0);
    QCOMPARE(answers.execTitles.last(), QStringLiteral("Renommer l'onglet"));
    // The prompt is "Nouveau nom :", prefilled with the current name.
    QCOMPARE(asked, QStringLiteral("Nouveau nom :|Session 1"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Session 1"));
    answers.onExec = [](QDialog *d) {
        qobject_cast<QInputDialog *>(d)->setTextValue(QStringLiteral("  Piste APT  "));
        return int(QDialog::Accepted);
    };
    tabMenu(chat, 0);
    // Blanks around the new name are trimmed before it is shown.
    QCOMPARE(tabs->tabText(0), QStringLiteral("Piste APT"));

    // Closing the current tab, or one left of it: the next message shows in the tab now shown.
    chat.findChild<QPushButton *>(QStringLiteral("addTabButton"))->click();
    chat.findChild<QPushButton *>(QStringLiteral("addTabButton"))->click();
    tabMenu(chat, 1);
    // With three tabs the menu gains a separator, recorded as "-", and the close entry.
    QCOMPARE(menus.topLevel, (QStringList{QStringLiteral("Renommer l'onglet"), QStringLiteral("-"),
                                          QStringLiteral("Fermer l'onglet")}));
    menus.choice = QStringLiteral("Fermer l'onglet");
    tabMenu(chat, 1); // left of the current one
    QCOMPARE(tabs->count(), 2);
    // Closing tab 1 while tab 2 is current shifts that tab down to index 1, which stays shown.
    QCOMPARE(tabs->currentIndex(), 1);
    chat.sendMessage(QStringLiteral("m1"));
    // The notice for "m1" lands in the tab now at index 1.
    QCOMPARE(bubbleTexts(chat, 1).size(), 1);
    tabMenu(chat, 1); // the current one
    // Closing the current tab leaves tab 0 as the only one, and the notice for "m2" lands there.
    QCOMPARE(tabs->count(), 1);
    chat.sendMessage(QStringLiteral("m2"));
    QCOMPARE(bubbleTexts(chat, 0).size(), 1);
}

// A session renamed "R&D <2024>" shows the name as written (the bar marks no shortcut), and
// the next rename offers it as written.
void TestChatWindow::renamedTabShownAsWritten()
{
    ChatFixture f;
    DialogAnswers answers;
    MenuAnswers menus;
    ChatAIDialog &chat = f.chat();
    const QString name = QStringLiteral("R&D <2024>");
    menus.choice = QStringLiteral("Renommer l'onglet");
    answers.onExec = [&name](QDialog *d) {
        qobject_cast<QInputDialog *>(d)->setTextValue(name);
        return int(QDialog::Accepted);
    };
    tabMenu(chat, 0);
    QCOMPARE(::conversationTabs(chat)->tabText(0), name);
    QTabBar *bar = ::conversationTabs(chat)->tabBar();
    // The widget's tabText gives the name as entered, while the bar's own text yields no mnemonic,
    // so the "&" is not turned into a shortcut.
    QCOMPARE(QKeySequence::mnemonic(bar->tabText(0)), QKeySequence());
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(shown && shown->child(0));
    // Assistive tools read the name exactly as entered.
    QCOMPARE(shown->child(0)->text(QAccessible::Name), name);

    QString offered;
    answers.onExec = [&offered](QDialog *d) {
        offered = qobject_cast<QInputDialog *>(d)->textValue();
        // Rejecting the dialog only reads the prefill, which is the raw name, and leaves the tab
        // name unchanged.
        return int(QDialog::Rejected);
    };
    tabMenu(chat, 0);
    QCOMPARE(offered, name);
    QCOMPARE(::conversationTabs(chat)->tabText(0), name);
}

void TestChatWindow::replyGoesToTheSendingConversation()
{
    ChatFixture f;
    writeAiConfig(aiSection(f.url));
    FakeHttpResponse slow = FakeHttpResponse::json(completion(QStringLiteral("réponse")));
    slow.delayMs = 300;
    f.server.answer(QStringLiteral("/v1/chat/completions"), slow);
    ChatAIDialog &chat = f.chat();
    chat.sendMessage(QStringLiteral("q"));
    // Adding a tab during the 300 ms delay makes Session 2 current before the reply arrives.
    chat.findChild<QPushButton *>(QStringLiteral("addTabButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!chat.isBusy(), 10000);
    QCOMPARE(bubbleTexts(chat, 0), (QStringList{QStringLiteral("réponse")}));
    QVERIFY(bubbleTexts(chat, 1).isEmpty());
    // The reply goes to Session 1, where it was sent, without switching the visible tab away from
    // Session 2.
    QCOMPARE(::conversationTabs(chat)->currentIndex(), 1);
}

void TestChatWindow::closedConversationsReplyGoesToTheCurrentOne()
{
    ChatFixture f;
    MenuAnswers menus;
    writeAiConfig(aiSection(f.url));
    FakeHttpResponse slow = FakeHttpResponse::json(completion(QStringLiteral("orpheline")));
    slow.delayMs = 300;
    f.server.answer(QStringLiteral("/v1/chat/completions"), slow);
    ChatAIDialog &chat = f.chat();
    chat.findChild<QPushButton *>(QStringLiteral("addTabButton"))->click();
    chat.sendMessage(QStringLiteral("q")); // from "Session 2"
    ::conversationTabs(chat)->setCurrentIndex(0);
    menus.choice = QStringLiteral("Fermer l'onglet");
    // Session 2 is closed while its request is still pending, and tab 0 is current at that moment.
    tabMenu(chat, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!chat.isBusy(), 10000);
    // With its conversation gone, the reply lands in the conversation that is current when it
    // arrives.
    QCOMPARE(bubbleTexts(chat, 0), (QStringList{QStringLiteral("orpheline")}));
}

void TestChatWindow::clearEmptiesTheCurrentConversationOnly()
{
    ChatFixture f;
    writeAiConfig(QJsonObject());
    ChatAIDialog &chat = f.chat();
    chat.sendMessage(QStringLiteral("a"));
    chat.findChild<QPushButton *>(QStringLiteral("addTabButton"))->click();
    chat.sendMessage(QStringLiteral("b"));
    messageInput(chat)->setPlainText(QStringLiteral("brouillon"));
    // Clearing touches only the current tab, Session 2 at index 1, and the draft in the input.
    chat.findChild<QPushButton *>(QStringLiteral("clearButton"))->click();
    QVERIFY(bubbleTexts(chat, 1).isEmpty());
    QCOMPARE(bubbleTexts(chat, 0).size(), 1);
    QVERIFY(messageInput(chat)->toPlainText().isEmpty());
}

void TestChatWindow::busyIndicator()
{
    ChatFixture f;
    writeAiConfig(aiSection(f.url));
    // noAnswer leaves the request open, so the dialog stays busy until Stop is pressed.
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::noAnswer());
    ChatAIDialog &chat = f.chat();
    chat.show();
    auto *send = chat.findChild<QPushButton *>(QStringLiteral("sendButton"));
    auto *stop = chat.findChild<QPushButton *>(QStringLiteral("stopButton"));
    auto *spinner = chat.findChild<QLabel *>(QStringLiteral("spinnerLabel"));
    QVERIFY(send->isEnabled() && !stop->isEnabled() && spinner->isHidden());
    QCOMPARE(stop->text(), QStringLiteral("Stop"));
    // The Stop button keeps a fixed width of 50 pixels.
    QCOMPARE(stop->width(), 50);
    chat.sendMessage(QStringLiteral("q"));
    QVERIFY(!send->isEnabled() && stop->isEnabled() && !spinner->isHidden());
    // The spinner text is filled on a later tick, so the check polls for it.
    QTRY_VERIFY(!spinner->text().isEmpty());
    // Each spinner frame is a character from the Unicode Braille Patterns block, U+2800 to U+28FF.
    QVERIFY(spinner->text().at(0).unicode() >= 0x2800 && spinner->text().at(0).unicode() <= 0x28FF);
    stop->click();
    QVERIFY(send->isEnabled() && !stop->isEnabled() && spinner->isHidden());
    // Stopping restores the idle state at once and empties the spinner's text too.
    QVERIFY(spinner->text().isEmpty());
}

// A reply of megabytes is shown a part at a time, each further part on demand; put together,
// the parts are the reply.
void TestChatWindow::longReplyShownByParts()
{
    ChatFixture f;
    writeAiConfig(aiSection(f.url));
    QString reply;
    for (int i = 0; reply.size() < 45000; ++i)
        reply += QStringLiteral("ligne %1 du rapport\n").arg(i);
    // With the 3000 extra characters the reply exceeds 48000, so at most 20000 per part needs at
    // least three parts.
    reply += QString(3000, QLatin1Char('x')); // the end holds no break point
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::json(completion(reply)));
    f.chat().resize(600, 500);
    f.chat().show();
    f.send(QStringLiteral("rapport"));

    QListWidget *list = conversationList(f.chat(), 0);
    QCOMPARE(list->count(), 1);
    QStringList parts;
    while (true) {
        const int row = list->count() - 1;
        parts.append(bubbleText(list, row)->toPlainText());
        QVERIFY(parts.last().size() <= 20000);
        // The button sits in the widget of the last row; a row without it holds the final part and
        // ends the loop.
        auto *more = list->itemWidget(list->item(row))->findChild<QPushButton *>(QStringLiteral("moreButton"));
        if (!more)
            break;
        QCOMPARE(more->text(), QStringLiteral("Afficher la suite"));
        const int withButton = list->item(row)->sizeHint().height();
        more->click();
        QVERIFY(more->isHidden());
        // Each click hides the button and adds exactly one row right after the part it continues.
        QCOMPARE(list->count(), row + 2);
        // The part shown gives back the button's room.
        QVERIFY(list->item(row)->sizeHint().height() < withButton);
    }
    QCOMPARE(parts.size(), 3);
    // Joined in order the parts equal the reply, so no character is lost or repeated at a split.
    QCOMPARE(parts.join(QString()), reply);
    // A bubble's pieces end after a line break when one is near.
    QVERIFY(parts.first().endsWith(QLatin1Char('\n')));

    // A further part goes right after the one it continues, not after later messages.
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::json(completion(reply)));
    f.send(QStringLiteral("encore"));
    f.chat().sendMessage(QStringLiteral("x"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.chat().isBusy(), 10000);
    // Both later replies again show only their first part, one row each; the reply to "x" takes
    // the last row, so the first part of the "encore" reply sits two rows from the end.
    const int firstPart = list->count() - 2;
    list->itemWidget(list->item(firstPart))->findChild<QPushButton *>(QStringLiteral("moreButton"))->click();
    QCOMPARE(bubbleText(list, firstPart + 1)->toPlainText(), parts.at(1));
    // After the click its second part is at firstPart + 1 and the reply to "x", which starts with
    // the same first part, has moved down to firstPart + 2.
    QCOMPARE(bubbleText(list, firstPart + 2)->toPlainText(), parts.first());
}

// A word wider than the bubble (a long token, query JSON) is broken inside the bubble instead of
// being cut at its edge; ordinary text still breaks between words.
void TestChatWindow::unbrokenTextWrapsInTheBubble()
{
    ChatFixture f;
    writeAiConfig(aiSection(f.url));
    // The themes give text fields a border and padding: a bubble's text must not take them.
    qApp->setStyleSheet(QStringLiteral("QTextEdit { border: 1px solid #333; padding: 4px 6px; }"));
    // The guard clears the application style sheet when the test returns, including on an early
    // return from a failed check.
    const auto unstyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    // Four hundred "a" characters with no space make one word far wider than any bubble.
    const QString token = QStringLiteral("{\"node_ids\":[") + QString(400, QLatin1Char('a')) + QStringLiteral("]}");
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::json(completion(token)));
    f.chat().resize(600, 500);
    f.chat().show();
    f.send(QStringLiteral("q"));
    QListWidget *list = conversationList(f.chat(), 0);
    QTextEdit *text = lastBubbleText(f.chat());
    QCOMPARE(text->toPlainText(), token);
    // More than three lines tall shows the word was broken across lines.
    QVERIFY(text->height() > 3 * text->fontMetrics().lineSpacing());
    // The text's right edge stays inside the list viewport instead of running past it.
    QVERIFY(text->mapTo(list->viewport(), QPoint(text->width(), 0)).x() <= list->viewport()->width());
    QVERIFY(text->document()->size().height() <= text->viewport()->height() + 1);
    // The whole document fits the text's viewport in both height and width, within one pixel, so
    // nothing is cut off or hidden.
    QVERIFY(text->document()->textWidth() <= text->viewport()->width() + 1);

    // Short text keeps its own width, and so does its bubble.
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::json(completion(QStringLiteral("ok"))));
    f.send(QStringLiteral("q"));
    // "ok" takes less than a quarter of the viewport's width, so short text does not stretch to
    // full width.
    QVERIFY(lastBubbleText(f.chat())->width() < list->viewport()->width() / 4);
    // The bubble around it is at most 30 pixels wider than the text, and the text keeps to one
    // line.
    QVERIFY(lastBubbleText(f.chat())->parentWidget()->width() <= lastBubbleText(f.chat())->width() + 30);
    QVERIFY(lastBubbleText(f.chat())->height() < 2 * lastBubbleText(f.chat())->fontMetrics().lineSpacing());
}

KALVIO_TEST(TestChatWindow)
#include "tst_chatwindow.moc"

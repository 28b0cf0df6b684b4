/*
 * Drives the chat window against the fake HTTP server, checking both what goes out and what comes
 * back. It covers the request body and headers of each mode, how the "ai" configuration is read or
 * refused, how each form of reply becomes a bubble and possibly an actionsRequested signal, and
 * how network errors, Stop, redirects, oversized replies and markup are handled. Each test writes
 * the "ai" section into the fixture's own configuration file, queues an answer on a server path,
 * then sends. The configuration is read again at each send, which providerAndSystemPrompt and
 * networkFailures rely on when they rewrite it between sends. ChatFixture::send calls sendMessage,
 * which adds no bubble for the analyst's own text; that bubble comes from onSendClicked.
 */
#include "assistantfixtures.h"

#include "common/testregistry.h"

#include <QFile>
#include <QRadioButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>

namespace {

// The system prompt expected when no prompt of its own is configured, and the start of the prompt
// in every mode.
const QString kBasePrompt = QStringLiteral(
    "Tu es un analyste CTI expert. Tu reçois en entrée des nœuds, attributs et relations d'un graphe de "
    "connaissance, et tu t'appuies dessus pour répondre de manière précise et argumentée.");
// Appended after the base prompt in reflection mode only.
const QString kReflectionText = QStringLiteral(
    "\n\nMODE REFLEXION:\n- Tu analyses le graphe, tu expliques, tu proposes des hypothèses.\n- Tu NE renvoies "
    "PAS de JSON d'actions.\n");

QString actionText()
{
    QFile file(QStringLiteral(KALVIO_ASSISTANT_DATA "/action_prompt.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// `mode` empty: the body holds only the fields the OpenAI API documents.
QByteArray expectedBody(const QString &system, const QString &user, const QByteArray &mode, const QString &model)
{
    // Written by hand: compact, keys in ascending order.
    auto quote = [](const QString &s) {
        // Puts the string in a one-element JSON array and cuts off the brackets to get the string
        // exactly as QJsonDocument quotes it. For example, a"b becomes ["a\"b"], then "a\"b".
        return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    // Placed between "messages" and "model" because that is where "mode" falls in key order, and
    // the body is compared byte for byte.
    const QByteArray modeField = mode.isEmpty() ? QByteArray() : "\"mode\":\"" + mode + "\",";
    return "{\"messages\":[{\"content\":" + quote(system) + ",\"role\":\"system\"},{\"content\":" + quote(user)
           + ",\"role\":\"user\"}]," + modeField + "\"model\":" + quote(model) + "}";
}

void selectMode(ChatAIDialog &d, AiMode mode)
{
    // Indexed by int(mode), so these names must follow AiMode's order: Discussion, Reflection,
    // Action.
    const char *names[] = {"discussionButton", "reflectionButton", "actionButton"};
    d.findChild<QRadioButton *>(QString::fromLatin1(names[int(mode)]))->setChecked(true);
}

} // namespace

// Each slot builds its own ChatFixture, so the home, the server and the window are new for every
// test and every data row.
class TestAiProvider : public QObject
{
    Q_OBJECT

private slots:
    void requestOfEachMode_data();
    void requestOfEachMode();
    void headersReplaceInOrder();
    void providerAndSystemPrompt();
    void configurationFailures_data();
    void configurationFailures();
    void replyForms_data();
    void replyForms();
    void switchingModeWhileWaiting();
    void networkFailures();
    void stopEndsARequest();
    void redirects();
    void oversizedReply();
    void replyShownAsPlainText();
};

void TestAiProvider::requestOfEachMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<bool>("sendMode");
    QTest::addColumn<QByteArray>("word");
    // The mode shapes the system prompt; the "mode" field goes only to a service set to read it.
    QTest::newRow("discussion, default model") << int(AiMode::Discussion) << QString() << kBasePrompt << false
                                               << QByteArray();
    QTest::newRow("reflection") << int(AiMode::Reflection) << QStringLiteral("m-1") << kBasePrompt + kReflectionText
                                << false << QByteArray();
    QTest::newRow("action") << int(AiMode::Action) << QStringLiteral("m-2") << kBasePrompt + actionText() << false
                            << QByteArray();
    QTest::newRow("discussion, mode sent") << int(AiMode::Discussion) << QString() << kBasePrompt << true
                                           << QByteArray("discussion");
    QTest::newRow("action, mode sent") << int(AiMode::Action) << QStringLiteral("m-2") << kBasePrompt + actionText()
                                       << true << QByteArray("action");
}

void TestAiProvider::requestOfEachMode()
{
    QFETCH(int, mode);
    QFETCH(QString, model);
    QFETCH(QString, prompt);
    QFETCH(bool, sendMode);
    QFETCH(QByteArray, word);
    // Checks that the action prompt was loaded and has its header, before any row compares against
    // it.
    QVERIFY(actionText().startsWith(QLatin1String("\n\nMODE ACTION (IMPORTANT):\n")));

    ChatFixture f;
    QJsonObject section = aiSection(f.url, QStringLiteral("sk-test"), model);
    // QJsonObject values are copies, so the nested settings are taken out, changed and put back.
    if (sendMode) {
        QJsonObject settings = section.value(QStringLiteral("openai_compatible")).toObject();
        settings.insert(QStringLiteral("send_mode"), true);
        section.insert(QStringLiteral("openai_compatible"), settings);
    }
    writeAiConfig(section);
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::json(completion(QStringLiteral("ok"))));
    selectMode(f.chat(), AiMode(mode));
    // The guillemets and the newline check that the user text is escaped in the body as
    // QJsonDocument would escape it.
    const QString text = QStringLiteral("Qui est « APT-1 » ?\nligne 2");
    f.send(text);

    // Exactly one request: the window neither retries nor sends anything before the chat request.
    QCOMPARE(f.server.requests().size(), 1);
    const FakeHttpRequest &request = f.server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/v1/chat/completions"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-test"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // A byte-for-byte comparison, so any extra field, other key order or non-compact output fails
    // it.
    QCOMPARE(request.body, expectedBody(prompt, text, word, model.isEmpty() ? QStringLiteral("gpt-4.1-mini") : model));
    // Holds only the reply, because sendMessage adds no bubble for the sent text.
    QCOMPARE(bubbleTexts(f.chat()), (QStringList{QStringLiteral("ok")}));
}

void TestAiProvider::headersReplaceInOrder()
{
    ChatFixture f;
    // The headers are processed in order. An entry with an empty key and an entry that is not an
    // object are both skipped, and an empty value is still sent.
    const QJsonArray headers{
        QJsonObject{{QStringLiteral("key"), QStringLiteral("authorization")}, {QStringLiteral("value"), QStringLiteral("Token abc")}},
        QJsonObject{{QStringLiteral("key"), QStringLiteral("Content-Type")}, {QStringLiteral("value"), QStringLiteral("text/plain")}},
        QJsonObject{{QStringLiteral("key"), QStringLiteral("X-Empty")}, {QStringLiteral("value"), QString()}},
        QJsonObject{{QStringLiteral("key"), QString()}, {QStringLiteral("value"), QStringLiteral("skipped")}},
        QJsonValue(QStringLiteral("not an object")),
        QJsonObject{{QStringLiteral("key"), QStringLiteral("X-Tenant")}, {QStringLiteral("value"), QStringLiteral("équipe")}},
    };
    writeAiConfig(aiSection(f.url, QStringLiteral("sk-replaced"), QString(), headers));
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::json(completion(QStringLiteral("ok"))));
    f.send(QStringLiteral("x"));

    QCOMPARE(f.server.requests().size(), 1);
    const FakeHttpRequest &request = f.server.requests().first();
    // The extra header replaces the bearer key; the content type replaces the extra one.
    QCOMPARE(request.header("Authorization"), QByteArray("Token abc"));
    // Content-Type is set after the extra headers, so "text/plain" does not survive.
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(request.hasHeader("X-Empty"));
    QCOMPARE(request.header("X-Empty"), QByteArray());
    // A non-ASCII value goes out as its UTF-8 bytes.
    QCOMPARE(request.header("X-Tenant"), QStringLiteral("équipe").toUtf8());
    int authorizations = 0;
    // Counting case-insensitively proves that the replaced header was not also sent a second time.
    for (const auto &[name, value] : request.headers) {
        QVERIFY(!value.contains("skipped"));
        authorizations += name.compare("Authorization", Qt::CaseInsensitive) == 0 ? 1 : 0;
    }
    QCOMPARE(authorizations, 1);
}

void TestAiProvider::providerAndSystemPrompt()
{
    ChatFixture f;
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::json(completion(QStringLiteral("ok"))));
    // The system prompt is the content of the first entry of "messages" in the last request.
    auto systemOf = [&f]() {
        const QJsonObject body = QJsonDocument::fromJson(f.server.requests().last().body).object();
        return body.value(QLatin1String("messages")).toArray().at(0).toObject().value(QLatin1String("content")).toString();
    };
    QJsonObject ai = aiSection(f.url);
    QJsonObject settings = ai.value(QLatin1String("openai_compatible")).toObject();
    settings.insert(QStringLiteral("system_prompt"), QStringLiteral("Sois bref."));
    ai.insert(QStringLiteral("openai_compatible"), settings);

    // No "provider": sent as "openai_compatible", with its own prompt; no key, no bearer.
    ai.remove(QStringLiteral("provider"));
    writeAiConfig(ai);
    f.send(QStringLiteral("a"));
    // Without a "provider" key, openai_compatible is used, together with its own system_prompt.
    QCOMPARE(systemOf(), QStringLiteral("Sois bref."));
    // No api_key means no Authorization header at all, rather than an empty "Bearer".
    QVERIFY(!f.server.requests().last().hasHeader("Authorization"));

    // An empty provider is sent too, but the configured prompt is not read.
    ai.insert(QStringLiteral("provider"), QString());
    writeAiConfig(ai);
    f.send(QStringLiteral("b"));
    QCOMPARE(f.server.requests().size(), 2);
    QCOMPARE(systemOf(), kBasePrompt);
}

void TestAiProvider::configurationFailures_data()
{
    QTest::addColumn<QJsonObject>("root");
    QTest::addColumn<QString>("notice");
    // The same notice covers a missing section, an empty one and one that is not an object.
    const QString none = QStringLiteral("[Erreur] Aucune configuration IA trouvée (section 'ai').");
    QTest::newRow("no section") << QJsonObject{{QStringLiteral("kalvio"), QJsonObject()}} << none;
    QTest::newRow("empty section") << QJsonObject{{QStringLiteral("ai"), QJsonObject()}} << none;
    QTest::newRow("section not an object") << QJsonObject{{QStringLiteral("ai"), QStringLiteral("x")}} << none;
    // Provider names are compared case-sensitively, and the notice quotes the name as written.
    QTest::newRow("provider in another case")
        << QJsonObject{{QStringLiteral("ai"), QJsonObject{{QStringLiteral("provider"), QStringLiteral("OpenAI_Compatible")}}}}
        << QStringLiteral("[Erreur] Provider IA 'OpenAI_Compatible' non encore supporté dans le client.");
    // A known provider with no base_url is refused before any request.
    QTest::newRow("no base URL")
        << QJsonObject{{QStringLiteral("ai"), QJsonObject{{QStringLiteral("provider"), QStringLiteral("openai_compatible")}}}}
        << QStringLiteral("[Erreur] Aucune Base URL configurée pour le provider IA sélectionné.");
}

void TestAiProvider::configurationFailures()
{
    QFETCH(QJsonObject, root);
    QFETCH(QString, notice);
    ChatFixture f;
    writeConfigRoot(root);
    // The surrounding spaces check that onSendClicked trims the text it passes on.
    messageInput(f.chat())->setPlainText(QStringLiteral("  Bonjour  "));
    QSignalSpy entered(&f.chat(), &ChatAIDialog::userMessageEntered);
    // onSendClicked adds the analyst's bubble and emits userMessageEntered with the mode and the
    // text, but does not send anything itself.
    f.chat().onSendClicked();
    QCOMPARE(entered.size(), 1);
    QCOMPARE(entered.first().at(1).toString(), QStringLiteral("Bonjour"));
    // Called by hand, in the way the window's user is expected to answer userMessageEntered.
    f.chat().sendMessage(QStringLiteral("Bonjour"));
    // Stopped before the window turns busy: the analyst can send again at once.
    QVERIFY(!f.chat().isBusy());
    // The trimmed message comes from onSendClicked and the notice from sendMessage, and no request
    // reached the server.
    QCOMPARE(bubbleTexts(f.chat()), (QStringList{QStringLiteral("Bonjour"), notice}));
    QVERIFY(f.server.requests().isEmpty());
}

void TestAiProvider::replyForms_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QJsonArray>("actions");

    const QJsonObject highlight{{QStringLiteral("kind"), QStringLiteral("highlight_nodes")}};
    const QString innerJson = QStringLiteral(R"({"actions":[{"kind":"highlight_nodes"}],"content":"Voici"})");
    const int action = int(AiMode::Action);
    const int discussion = int(AiMode::Discussion);
    // The reply's message content is itself JSON: its "content" is shown and its "actions" go to
    // actionsRequested, in action mode only.
    QTest::newRow("inner content and actions, action mode")
        << action << completion(innerJson) << QStringLiteral("Voici") << QJsonArray{highlight};
    QTest::newRow("inner content and actions, discussion mode")
        << discussion << completion(innerJson) << QStringLiteral("Voici") << QJsonArray();
    // A single action object at the top level is emitted wrapped in a one-element array.
    QTest::newRow("top-level object action and content")
        << action << QByteArray(R"({"actions":{"kind":"highlight_nodes"},"content":"Texte"})") << QStringLiteral("Texte")
        << QJsonArray{highlight};
    // Top-level actions that cannot be used stop the search: the inner content is shown as it
    // came, and its actions are never read.
    QTest::newRow("unusable top-level actions win")
        << action << QByteArray(R"({"actions":"non","content":"{\"actions\":[{\"kind\":\"x\"}]}"})")
        << QStringLiteral(R"({"actions":[{"kind":"x"}]})") << QJsonArray();
    // Content is taken from "response" but actions from the top level; actions inside "response"
    // are ignored, as the next row shows.
    QTest::newRow("response object and top-level actions")
        << action
        << QByteArray(R"({"actions":[{"kind":"highlight_nodes"}],"response":{"content":"Dedans","actions":[{"kind":"y"}]}})")
        << QStringLiteral("Dedans") << QJsonArray{highlight};
    QTest::newRow("actions inside response only")
        << action << QByteArray(R"({"response":{"content":"Dedans","actions":[{"kind":"y"}]}})")
        << QStringLiteral("Dedans") << QJsonArray();
    QTest::newRow("inner JSON without content shown as it came")
        << action << completion(QStringLiteral(R"({"note": 1})")) << QStringLiteral(R"({"note": 1})") << QJsonArray();
    // When both are present, the text of "choices" wins over a top-level "content".
    QTest::newRow("choices preferred to content")
        << discussion << QByteArray(R"({"choices":[{"message":{"content":"A"}}],"content":"B"})") << QStringLiteral("A")
        << QJsonArray();
    QTest::newRow("not JSON") << discussion << QByteArray("<html>oops</html>")
                              << QStringLiteral("[Erreur] Réponse IA invalide (JSON).") << QJsonArray();
    QTest::newRow("JSON array") << discussion << QByteArray("[1]") << QStringLiteral("[Erreur] Réponse IA invalide (JSON).")
                                << QJsonArray();
    // When no text can be read, a notice is shown and no actions are emitted, even though the
    // reply carries some.
    QTest::newRow("no readable text, actions not read")
        << action << QByteArray(R"({"choices":[],"content":"","actions":[{"kind":"highlight_nodes"}]})")
        << QStringLiteral("[Info] Réponse sans contenu lisible.") << QJsonArray();
}

void TestAiProvider::replyForms()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    QFETCH(QJsonArray, actions);
    ChatFixture f;
    writeAiConfig(aiSection(f.url));
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::json(body));
    selectMode(f.chat(), AiMode(mode));
    // The signal's first argument is the array of actions.
    QSignalSpy emitted(&f.chat(), &ChatAIDialog::actionsRequested);
    f.send(QStringLiteral("q"));
    QCOMPARE(bubbleTexts(f.chat()).last(), shown);
    if (actions.isEmpty()) {
        QCOMPARE(emitted.size(), 0);
    } else {
        QCOMPARE(emitted.size(), 1);
        QCOMPARE(emitted.first().first().toJsonArray(), actions);
    }
}

void TestAiProvider::switchingModeWhileWaiting()
{
    ChatFixture f;
    writeAiConfig(aiSection(f.url));
    FakeHttpResponse slow = FakeHttpResponse::json(R"({"actions":[{"kind":"highlight_nodes"}],"content":"R"})");
    // The delay keeps the request pending long enough for the mode to change in between.
    slow.delayMs = 300;
    f.server.answer(QStringLiteral("/v1/chat/completions"), slow);
    selectMode(f.chat(), AiMode::Action);
    QSignalSpy emitted(&f.chat(), &ChatAIDialog::actionsRequested);
    f.chat().sendMessage(QStringLiteral("q"));
    // The window is busy as soon as sendMessage returns, before any reply.
    QVERIFY(f.chat().isBusy());
    selectMode(f.chat(), AiMode::Discussion);
    QTRY_VERIFY_WITH_TIMEOUT(!f.chat().isBusy(), 10000);
    QCOMPARE(bubbleTexts(f.chat()).last(), QStringLiteral("R"));
    // The mode selected when the reply arrives decides: action mode was left, so the actions are
    // not emitted even though the content is still shown.
    QCOMPARE(emitted.size(), 0);
}

// The reply's own error text, as Qt words it, behind "[Erreur réseau] "; nothing of the
// service's body, and a key in the address is masked.
void TestAiProvider::networkFailures()
{
    ChatFixture f;
    writeAiConfig(aiSection(f.url, QStringLiteral("sk-secret")));
    // Qt's texts: the status's own for a refused key, else the address and the reason phrase.
    const struct
    {
        int status;
        QString text;
    } statuses[] = {
        {500, QStringLiteral("Error transferring %1 - server replied: Internal Server Error").arg(f.url)},
        {429, QStringLiteral("Error transferring %1 - server replied: Too Many Requests").arg(f.url)},
        {401, QStringLiteral("Host requires authentication")},
    };
    for (const auto &[status, text] : statuses) {
        f.server.answer(QStringLiteral("/v1/chat/completions"),
                        FakeHttpResponse::json(R"({"error":{"message":"Incorrect API key provided: sk-secret"}})", status));
        f.send(QStringLiteral("q"));
        QCOMPARE(bubbleTexts(f.chat()).last(), QStringLiteral("[Erreur réseau] ") + text);
    }

    // A key carried in the address is not shown with it.
    const QString keyed = f.url + QStringLiteral("?api-key=sk-in-the-address");
    writeAiConfig(aiSection(keyed));
    // The key travels in a query parameter; the address in the error must mask it with bullets.
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::text("non", 403));
    f.send(QStringLiteral("q"));
    const QString masked = bubbleTexts(f.chat()).last();
    QVERIFY2(masked.startsWith(QStringLiteral("[Erreur réseau] Error transferring ")), qPrintable(masked));
    QVERIFY2(!masked.contains(QLatin1String("sk-in-the-address")) && masked.contains(QStringLiteral("••••")),
             qPrintable(masked));

    // A port nobody listens on.
    QTcpServer closed;
    // Takes a free port from the system and closes it at once, so the next connection to it is
    // refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    writeAiConfig(aiSection(QStringLiteral("http://127.0.0.1:%1/v1").arg(port)));
    f.send(QStringLiteral("q"));
    QCOMPARE(bubbleTexts(f.chat()).last(), QStringLiteral("[Erreur réseau] Connection refused"));
}

// A request has no time limit of its own: Stop ends it, with its notice in the current
// conversation, and the window is idle at once.
void TestAiProvider::stopEndsARequest()
{
    ChatFixture f;
    writeAiConfig(aiSection(f.url));
    // The server never answers, so the request stays pending until Stop ends it.
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::noAnswer());
    f.chat().sendMessage(QStringLiteral("q"));
    // Waits until the server has received the request, so that Stop cancels a request actually in
    // flight.
    QTRY_COMPARE(f.server.requests().size(), 1);
    auto *stop = f.chat().findChild<QPushButton *>(QStringLiteral("stopButton"));
    QVERIFY(stop->isEnabled());
    stop->click();
    // The window is idle as soon as click() returns, while the notice may arrive later, hence the
    // QTRY below.
    QVERIFY(!f.chat().isBusy());
    QTRY_COMPARE(bubbleTexts(f.chat()).last(), QStringLiteral("[Info] Réponse de l'IA annulée."));
}

void TestAiProvider::redirects()
{
    ChatFixture f;
    FakeHttpServer other;
    writeAiConfig(aiSection(f.url, QStringLiteral("sk-secret")));
    // Answers any path, so a followed redirect would show up as a recorded request.
    other.setFallback(FakeHttpResponse::json(completion(QStringLiteral("ailleurs"))));
    f.server.answer(QStringLiteral("/v1/chat/completions"),
                    FakeHttpResponse::redirect((other.baseUrl() + QStringLiteral("/steal")).toUtf8(), 307));
    f.send(QStringLiteral("q"));
    // A 307 to another origin is not followed, and the attempt ends as a network error.
    QVERIFY(other.requests().isEmpty());
    QVERIFY(bubbleTexts(f.chat()).last().startsWith(QStringLiteral("[Erreur réseau] ")));

    // On the same origin a redirect is followed, with the key and the message.
    f.server.answer(QStringLiteral("/v1/chat/completions"), FakeHttpResponse::redirect("/v2/chat", 307));
    f.server.answer(QStringLiteral("/v2/chat"), FakeHttpResponse::json(completion(QStringLiteral("ici"))));
    f.send(QStringLiteral("q"));
    QCOMPARE(bubbleTexts(f.chat()).last(), QStringLiteral("ici"));
    const FakeHttpRequest &followed = f.server.requests().last();
    QCOMPARE(followed.path, QStringLiteral("/v2/chat"));
    // The Authorization header built from the key is carried over to the redirected request.
    QCOMPARE(followed.header("Authorization"), QByteArray("Bearer sk-secret"));
    QVERIFY(followed.body.contains("\"q\""));
}

void TestAiProvider::oversizedReply()
{
    ChatFixture f;
    writeAiConfig(aiSection(f.url));
    for (bool withLength : {true, false}) {
        // One byte over 8 MiB (8 388 609 spaces). It is refused both when the size is announced in
        // Content-Length and when it is only discovered while reading.
        FakeHttpResponse big = FakeHttpResponse::json(QByteArray(8 * 1024 * 1024 + 1, ' '));
        big.withLength = withLength;
        f.server.answer(QStringLiteral("/v1/chat/completions"), big);
        f.send(QStringLiteral("q"));
        QCOMPARE(bubbleTexts(f.chat()).last(), QStringLiteral("[Erreur] Réponse IA trop volumineuse."));
    }
}

void TestAiProvider::replyShownAsPlainText()
{
    ChatFixture f;
    writeAiConfig(aiSection(f.url));
    f.server.answer(QStringLiteral("/v1/chat/completions"),
                    FakeHttpResponse::json(completion(QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">"))));
    // Connects onSendClicked's signal to sendMessage, so this test uses the full send path, the
    // analyst's own bubble included.
    QObject::connect(&f.chat(), &ChatAIDialog::userMessageEntered, &f.chat(),
                     [&f](ChatAIDialog::Mode, const QString &text) { f.chat().sendMessage(text); });
    messageInput(f.chat())->setPlainText(QStringLiteral("<i>moi</i>"));
    f.chat().onSendClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!f.chat().isBusy(), 10000);
    QTextEdit *reply = lastBubbleText(f.chat());
    QCOMPARE(reply->toPlainText(), QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">"));
    // Shown as text: nothing bold, no picture.
    QVERIFY(!reply->acceptRichText() && reply->isReadOnly());
    // Qt's HTML export must show the tags escaped, with no image element and no bold weight
    // (font-weight:700).
    const QString html = reply->document()->toHtml();
    QVERIFY(!html.contains(QStringLiteral("<img")));
    QVERIFY(!html.contains(QStringLiteral("font-weight:700")));
    QVERIFY(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    // The text can be selected, but links cannot be clicked.
    QVERIFY(reply->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(!(reply->textInteractionFlags() & Qt::LinksAccessibleByMouse));
    // The analyst's own text is shown literally too, not in italics.
    QCOMPARE(bubbleTexts(f.chat()).first(), QStringLiteral("<i>moi</i>"));
}

KALVIO_TEST(TestAiProvider)
#include "tst_aiprovider.moc"

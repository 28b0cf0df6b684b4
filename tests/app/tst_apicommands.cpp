/*
 * Tests the API commands of the main window and the configuration dialog. It checks the dialog's
 * three keys, copying and renewing a key, the address check, each reason the expose command stops,
 * a taken port, and starting and stopping the server. With the server started, requests through
 * apiCall and curl check how the window names its open projects to the API: by key or by file name
 * in any case, with beta's own key refused. They also check that a save is served at once.
 * ApiAnswers answers the boxes and the configuration dialog; acceptOn gives it the port, and
 * readKey and adminKey carry the keys used in requests.
 */
#include "apiwindowfixtures.h"

#include "common/apiclient.h"
#include "common/projectstorefixture.h"
#include "common/testregistry.h"

#include "api/apiconfigdialog.h"
#include "api/apiserver.h"
#include "model/sqlprojectstore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Looked up by its menu path on each call. The tests read its enabled state, together with the
// stop entry's, to tell whether the window sees a server as running.
QAction *exposeAction(MainWindow &w)
{
    return menuEntry(w, QStringLiteral("&Outils>Exposer l’API…"));
}

QAction *stopAction(MainWindow &w)
{
    return menuEntry(w, QStringLiteral("&Outils>Stopper l’API"));
}

} // namespace

// The configuration dialog, the commands that start and stop the API, and the window's
// callbacks that name the open projects.
class TestApiCommands : public QObject
{
    Q_OBJECT

private slots:
    void dialogMakesTheKeysOnceAndShowsThemAgain();
    void copyAndRenewAKey();
    void dialogAddress_data();
    void dialogAddress();
    void startRefusals_data();
    void startRefusals();
    void startTakenPortAndStop();
    void projectsByKeyOrFileNameInAnyCase();
    void tabSavesWhileTheApiServesIt();
    void curlAgainstTheMenuCommand();
};

void TestApiCommands::dialogMakesTheKeysOnceAndShowsThemAgain()
{
    QTemporaryDir dir;
    const QString db = saveTestProject(dir.path(), QStringLiteral("alpha"), Graph());
    QStringList first;
    {
        // Scoped so that this dialog is gone before a second one opens on the same project.
        ApiConfigDialog dialog;
        dialog.setDbPath(db);
        // Each key must be read-only and exactly 64 lowercase hex characters. The set of three
        // must have size 3, so no two keys are equal.
        for (const char *edit : {"readKeyEdit", "writeKeyEdit", "adminKeyEdit"}) {
            QLineEdit *key = namedChild<QLineEdit>(&dialog, edit);
            QVERIFY(key->isReadOnly());
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(key->text()).hasMatch(),
                     qPrintable(key->text()));
            first << key->text();
        }
        QCOMPARE(QSet<QString>(first.begin(), first.end()).size(), 3);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Configuration API"));
        QCOMPARE(namedChild<QLineEdit>(&dialog, "addressEdit")->text(), QStringLiteral("127.0.0.1"));
        QSpinBox *port = namedChild<QSpinBox>(&dialog, "portBox");
        QCOMPARE(port->value(), 5252);
        QCOMPARE(port->minimum(), 1);
        QCOMPARE(port->maximum(), 65535);
    }
    // A second dialog on the same database shows the same three keys, and keyOf reads the admin
    // key back from the database. The keys were stored at the first opening rather than made anew.
    ApiConfigDialog again;
    again.setDbPath(db);
    QCOMPARE((QStringList{namedChild<QLineEdit>(&again, "readKeyEdit")->text(),
                          namedChild<QLineEdit>(&again, "writeKeyEdit")->text(),
                          namedChild<QLineEdit>(&again, "adminKeyEdit")->text()}),
             first);
    QCOMPARE(keyOf(db, ApiKeyRole::Admin), first.at(2));
}

void TestApiCommands::copyAndRenewAKey()
{
    QTemporaryDir dir;
    const QString db = saveTestProject(dir.path(), QStringLiteral("alpha"), Graph());
    // Read straight from the project before the dialog opens, for comparison with what the dialog
    // shows and stores.
    const QString read = keyOf(db, ApiKeyRole::Read);
    const QString write = keyOf(db, ApiKeyRole::Write);
    const QString admin = keyOf(db, ApiKeyRole::Admin);
    ApiConfigDialog dialog;
    dialog.setDbPath(db);

    // The copy button puts the admin key on the system clipboard.
    namedChild<QPushButton>(&dialog, "adminCopyButton")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), admin);

    // Renewing the write key must change only that key; the read key in the dialog stays the same.
    namedChild<QPushButton>(&dialog, "writeRegenButton")->click();
    const QString renewed = namedChild<QLineEdit>(&dialog, "writeKeyEdit")->text();
    QVERIFY(renewed != write);
    QCOMPARE(renewed.size(), 64);
    QCOMPARE(namedChild<QLineEdit>(&dialog, "readKeyEdit")->text(), read);
    dialog.reject();
    // Written at once: Cancel does not bring the old key back.
    QCOMPARE(keyOf(db, ApiKeyRole::Write), renewed);
    QCOMPARE(keyOf(db, ApiKeyRole::Read), read);
    QCOMPARE(keyOf(db, ApiKeyRole::Admin), admin);
}

void TestApiCommands::dialogAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("box");
    // Any address as typed, without a question; a text that is no address is refused.
    QTest::newRow("loopback") << "127.0.0.1" << true << QString();
    QTest::newRow("IPv6 loopback") << "::1" << true << QString();
    QTest::newRow("every interface") << "0.0.0.0" << true << QString();
    QTest::newRow("network address") << "192.168.1.20" << true << QString();
    // Only literal addresses pass. A host name is refused like a malformed one, with a box that
    // names the typed text.
    QTest::newRow("host name") << "localhost" << false << "Adresse IP invalide: localhost";
    QTest::newRow("not an address") << "300.1.1.1" << false << "Adresse IP invalide: 300.1.1.1";
}

void TestApiCommands::dialogAddress()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, box);
    // Records the refusal box. The accepted signal fires only when the typed text is taken as an
    // address.
    ApiAnswers answers;
    ApiConfigDialog dialog;
    QSignalSpy acceptedSpy(&dialog, &QDialog::accepted);
    namedChild<QLineEdit>(&dialog, "addressEdit")->setText(typed);
    pressButton(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(acceptedSpy.size(), accepted ? 1 : 0);
    QCOMPARE(answers.boxTexts, box.isEmpty() ? QStringList() : QStringList{box});
    // On acceptance address() returns the parsed address; for example, "::1" compares equal to
    // QHostAddress("::1").
    if (accepted)
        QCOMPARE(dialog.address(), QHostAddress(typed));
}

void TestApiCommands::startRefusals_data()
{
    // Where the command stops: the first warning cancelled, a tab without a project, the
    // configuration dialog cancelled.
    QTest::addColumn<bool>("confirm");
    // confirm answers the first warning, saved opens a project first, and texts lists the expected
    // boxes in order.
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("texts");
    const QString warning = QStringLiteral(
        "Vous allez démarrer un serveur HTTP pour exposer une API.\n\n• Cela peut rendre l’application "
        "accessible sur le réseau.\n• Assurez-vous d’être dans un environnement de confiance.\n\nContinuer ?");
    QTest::newRow("first warning cancelled") << false << true << QStringList{warning};
    // A tab that never opened a project has nowhere to keep the keys, so a second box follows the
    // warning and the command stops.
    QTest::newRow("tab never saved")
        << true << false << QStringList{warning, QStringLiteral("Ouvre d’abord un projet pour stocker les clés API.")};
    // The configuration dialog is not accepted in this row because no port is given to answers, so
    // the warning is the only box.
    QTest::newRow("dialog cancelled") << true << true << QStringList{warning};
}

void TestApiCommands::startRefusals()
{
    QFETCH(bool, confirm);
    QFETCH(bool, saved);
    QFETCH(QStringList, texts);
    QTemporaryDir dir;
    MainWindow w;
    if (saved)
        QVERIFY(w.openInvestigationIntoTab(w.currentTab(), saveTestProject(dir.path(), QStringLiteral("alpha"), Graph())));
    ApiAnswers answers;
    answers.confirm = confirm;
    exposeAction(w)->trigger();
    QCOMPARE(answers.boxTexts, texts);
    // Whatever row is run, no server exists afterwards, and the menu stays in its stopped state:
    // expose enabled, stop disabled.
    QVERIFY(!w.apiServer());
    QVERIFY(exposeAction(w)->isEnabled());
    QVERIFY(!stopAction(w)->isEnabled());
}

void TestApiCommands::startTakenPortAndStop()
{
    QTemporaryDir dir;
    MainWindow w;
    QVERIFY(w.openInvestigationIntoTab(w.currentTab(), saveTestProject(dir.path(), QStringLiteral("alpha"), Graph())));
    // Listening on port 0 takes a port the system chooses and holds it, so the API cannot listen
    // there.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    ApiAnswers answers;
    answers.acceptOn(taken.serverPort());
    exposeAction(w)->trigger();
    QCOMPARE(answers.boxTitles.last(), QStringLiteral("Erreur"));
    QCOMPARE(answers.boxTexts.last(), QStringLiteral("Impossible de démarrer le serveur API."));
    QVERIFY(exposeAction(w)->isEnabled());
    QVERIFY(!stopAction(w)->isEnabled());

    // A second try from the same window, on a free port, must succeed after the failure.
    const quint16 port = freePort();
    answers.acceptOn(port);
    exposeAction(w)->trigger();
    QVERIFY(w.apiServer()->isListening());
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("API exposée sur 127.0.0.1:%1").arg(port));
    QVERIFY(!exposeAction(w)->isEnabled());
    QVERIFY(stopAction(w)->isEnabled());
    // A 404 for an id absent from "alpha" shows that the server answers an authorised request on
    // that project.
    QCOMPARE(apiCall(port, "GET", QStringLiteral("/api/node?db=alpha&id=none"), answers.readKey).status, 404);

    stopAction(w)->trigger();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("API stoppée"));
    QVERIFY(!w.apiServer()->isListening());
    QVERIFY(exposeAction(w)->isEnabled());
    QVERIFY(!stopAction(w)->isEnabled());
    // Once stopped, the health request gets status 0 rather than any HTTP code.
    QCOMPARE(apiCall(port, "GET", QStringLiteral("/health")).status, 0);
    w.statusBar()->clearMessage();
    // The message is cleared first, so the "API stoppée" read next must come from this second stop
    // on a server that no longer listens.
    w.stopApiServer();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("API stoppée"));
}

void TestApiCommands::projectsByKeyOrFileNameInAnyCase()
{
    QTemporaryDir dir;
    MainWindow w;
    const QString alpha = saveTestProject(dir.path(), QStringLiteral("Alpha"), labelled("a", "from alpha"));
    const QString beta = saveTestProject(dir.path(), QStringLiteral("beta"), labelled("b", "from beta"));
    QVERIFY(w.openInvestigationIntoTab(w.currentTab(), alpha));
    // An empty tab between the two projects appears in the list as an entry of empty strings, at
    // index 1.
    w.createTab(QStringLiteral("vide"));
    // Alpha's tab is made current again before the API starts.
    w.tabWidget()->setCurrentIndex(0);
    ApiAnswers answers;
    const quint16 port = freePort();
    answers.acceptOn(port);
    exposeAction(w)->trigger();
    QVERIFY(w.apiServer() && w.apiServer()->isListening());

    // A project opened after the start is listed and served at once, under the first one's keys.
    w.createTab(QStringLiteral("beta"));
    QVERIFY(w.openInvestigationIntoTab(w.currentTab(), beta));
    const QString betaKey = keyOf(beta, ApiKeyRole::Read);
    const HttpReply listed = apiCall(port, "GET", QStringLiteral("/api/projects"), answers.readKey);
    QCOMPARE(listed.status, 200);
    const QJsonArray projects = listed.json().value(QStringLiteral("projects")).toArray();
    // Three entries, one per tab in tab order: Alpha, the empty tab, then beta.
    QCOMPARE(projects.size(), 3);
    // The absolute path of the file, for every key.
    QCOMPARE(projects.at(0).toObject(), (QJsonObject{{"key", "Alpha"}, {"file", "Alpha.kalvio.db"},
                                                     {"path", QFileInfo(alpha).absoluteFilePath()}}));
    // The admin key receives the same list as the read key.
    QCOMPARE(apiCall(port, "GET", QStringLiteral("/api/projects"), answers.adminKey).json().value(QStringLiteral("projects")),
             QJsonValue(projects));
    QCOMPARE(projects.at(1).toObject(), (QJsonObject{{"key", ""}, {"file", ""}, {"path", ""}}));
    QCOMPARE(projects.at(2).toObject().value(QStringLiteral("file")).toString(), QStringLiteral("beta.kalvio.db"));

    // The db parameter matches a project key or file name in any case, with blanks around it
    // ignored; for example, "%20Beta%20" decodes to " Beta " and still finds beta.
    const struct
    {
        const char *db;
        const char *id;
        const char *label;
    } cases[] = {{"alpha", "a", "from alpha"},
                 {"ALPHA.KALVIO.DB", "a", "from alpha"},
                 {"%20Beta%20", "b", "from beta"},
                 {"beta.Kalvio.db", "b", "from beta"}};
    for (const auto &c : cases) {
        const HttpReply reply = apiCall(
            port, "GET", QStringLiteral("/api/node?db=%1&id=%2&fields=label").arg(c.db, c.id), answers.readKey);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json().value(QStringLiteral("node")).toObject().value(QStringLiteral("label")).toString(),
                 QString::fromUtf8(c.label));
    }
    // Beta's own read key is refused: the server accepts only the keys it started with, even for
    // beta.
    QCOMPARE(apiCall(port, "GET", QStringLiteral("/api/node?db=beta&id=b"), betaKey.toLatin1()).status, 401);
    QCOMPARE(apiCall(port, "GET", QStringLiteral("/api/node?db=gamma&id=b"), answers.readKey).status, 404);
    // A name of only blanks resolves to beta, the project whose tab is current at this point.
    QCOMPARE(w.resolveProjectForApi(QStringLiteral("  ")), beta);
}

void TestApiCommands::tabSavesWhileTheApiServesIt()
{
    QTemporaryDir dir;
    MainWindow w;
    QVERIFY(w.openInvestigationIntoTab(w.currentTab(), saveTestProject(dir.path(), QStringLiteral("alpha"),
                                                                       labelled("a", "avant"))));
    ApiAnswers answers;
    const quint16 port = freePort();
    answers.acceptOn(port);
    exposeAction(w)->trigger();
    const QString target = QStringLiteral("/api/node?db=alpha&id=a&fields=label");
    QCOMPARE(apiCall(port, "GET", target, answers.readKey).body,
             QByteArray(R"({"node":{"label":"avant"},"project":"alpha","result":"ok"})"));

    // The label is changed in the tab's graph directly; saveProject then writes it.
    w.currentTab()->graph.nodes[QStringLiteral("a")].label = QStringLiteral("après");
    w.saveProject();
    // The save shows exactly one box; the texts are joined in the failure message when it shows
    // more or none.
    QVERIFY2(answers.boxTexts.size() == 1, qPrintable(answers.boxTexts.join(QLatin1Char('|'))));
    QVERIFY(w.statusBar()->currentMessage().startsWith(QStringLiteral("Enregistré")));
    // The next request already returns the saved label, with no restart of the server.
    QCOMPARE(apiCall(port, "GET", target, answers.readKey).body,
             QByteArray(R"({"node":{"label":"après"},"project":"alpha","result":"ok"})"));
}

void TestApiCommands::curlAgainstTheMenuCommand()
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    // The test needs an external curl; without one it is skipped rather than failed.
    if (curl.isEmpty())
        QSKIP("curl is not installed");
    QTemporaryDir dir;
    MainWindow w;
    QVERIFY(w.openInvestigationIntoTab(w.currentTab(), saveTestProject(dir.path(), QStringLiteral("enquete"),
                                                                       labelled("n1", "10.0.0.1"))));
    ApiAnswers answers;
    const quint16 port = freePort();
    answers.acceptOn(port);
    exposeAction(w)->trigger();
    QVERIFY(w.apiServer() && w.apiServer()->isListening());

    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    // --noproxy "*" keeps any proxy settings away from the loopback request. -w adds the status
    // code and content type on a new line after the body, so one string comparison checks all
    // three.
    process.start(curl, {QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                         QStringLiteral("-w"), QStringLiteral("\n%{http_code} %{content_type}"),
                         QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + answers.readKey,
                         QStringLiteral("http://127.0.0.1:%1/api/node?db=enquete&id=n1&fields=id,label").arg(port)});
    QVERIFY(finished.wait(20000));
    QCOMPARE(process.exitCode(), 0);
    // The body is compact JSON with keys in this order, followed by curl's added line: status 200
    // and a JSON content type in UTF-8.
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             QStringLiteral("{\"node\":{\"id\":\"n1\",\"label\":\"10.0.0.1\"},\"project\":\"enquete\",\"result\":\"ok\"}\n"
                            "200 application/json; charset=utf-8"));
}

KALVIO_TEST(TestApiCommands)
#include "tst_apicommands.moc"

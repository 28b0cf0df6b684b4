/*
 * Tests script components end to end: reading descriptors from a components folder and building
 * the Outils menu from the folder layout. It also covers starting each component with the command
 * line its language needs, showing its output in a run window, and coordinating a tab with the
 * database a running script uses. init gives each test a fresh home, components folder and project
 * folder, with the configuration pointing at the real python3. savedCase saves the two-node case
 * graph so a component has a database, and runComponent selects items, triggers the menu entry and
 * returns the newest run window. Scripts write values that the test reads back with recorded, and
 * pause at wait_go until the test calls go with the same number.
 */
#include "projectfixtures.h"
#include "scriptfixtures.h"

#include "common/projectstorefixture.h"
#include "common/scopedhome.h"
#include "common/testregistry.h"

#include "app/scriptcomponentinfo.h"
#include "canvas/edgeitem.h"
#include "canvas/groupshapeitem.h"
#include "model/sqlprojectstore.h"

#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

// Thirty seconds for each wait on a real child process, since each run starts a Python
// interpreter.
const int kRunTimeoutMs = 30000;

// The case graph in the current tab, saved as "<dir>/Case/Case.kalvio.db" through the
// command (`answers` gives the file).
TabContext *savedCase(MainWindow &w, const QString &dir, DialogAnswers &answers)
{
    TabContext *tab = w.currentTab();
    tab->graph = twoNodeCaseGraph();
    w.connectSceneItems(tab);
    // The answer names Case.kalvio.db inside dir. Per the helper's comment, the file lands in a
    // Case subfolder, so callers take the real path from tab->dbPath instead of building it.
    answers.saveFileAnswer = QDir(dir).filePath(QStringLiteral("Case.kalvio.db"));
    w.saveProjectAs();
    return tab;
}

// Every id must name an existing item of the matching kind, since the item is used without a
// check. select in the scene tests allows absent ids; this helper does not.
void selectItems(TabContext *tab, const QStringList &nodes, const QStringList &edges)
{
    tab->scene->clearSelection();
    for (const QString &id : nodes)
        tab->scene->nodeItem(id)->setSelected(true);
    for (const QString &id : edges)
        tab->scene->edgeItem(id)->setSelected(true);
}

// Runs the component "Cat" > "comp" with `nodes` and `edges` selected on the tab; its run
// window (the newest, when none started).
ScriptRunWindow *runComponent(MainWindow &w, TabContext *tab, const QStringList &nodes,
                              const QStringList &edges = QStringList())
{
    // The selection is set first because the component is given what is selected when its entry is
    // triggered.
    selectItems(tab, nodes, edges);
    componentEntry(w, QStringLiteral("Cat"), QStringLiteral("comp"))->trigger();
    return newestRun(w);
}


bool processGone(qint64 pid)
{
    // Tests for the process's /proc entry, so this check relies on a system that provides /proc,
    // such as Linux.
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

class TestScriptComponents : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedHome> home_;
    // Created anew by init and released by cleanup for every test function, so no test sees files
    // left by another.
    std::unique_ptr<ComponentsFolder> components_;
    std::unique_ptr<QTemporaryDir> projectDir_;

    QString projectFolder() const { return projectDir_->path(); }

    // The configuration with the components folder, the interpreter (none: the default) and
    // the PowerShell interpreter.
    void configure(const QString &python, const QString &powershell = QString())
    {
        // Every key sits under the kalvio object. An empty python leaves python_interpreter out
        // entirely, which is how commandLines checks that the program falls back to python3.
        QJsonObject kalvio{{QStringLiteral("python_components_dir"), components_->root()}};
        if (!python.isEmpty())
            kalvio.insert(QStringLiteral("python_interpreter"), python);
        if (!powershell.isEmpty())
            kalvio.insert(QStringLiteral("powershell_interpreter"), powershell);
        // Replaces the whole configuration; keys from an earlier call do not survive.
        ComponentUtils::setConfig(QJsonObject{{QStringLiteral("kalvio"), kalvio}});
    }

    // A fake PowerShell: a Python program that records its arguments and working folder in
    // "pwsh.json" of that folder.
    QString fakePowershell() const
    {
        const QString path = QDir(home_->path()).filePath(QStringLiteral("fake-pwsh"));
        // The shebang names the real Python, so once marked executable the file runs as a program.
        // The component script is never run here. The arguments and working folder are written to
        // pwsh.json in the working folder, which commandLines shows is the component's folder.
        writeTestFile(path, "#!" + realPython().toUtf8() + "\nimport json, os, sys\n"
                                "with open('pwsh.json', 'w') as f:\n"
                                "    json.dump({'argv': sys.argv[1:], 'cwd': os.getcwd()}, f)\n");
        // Adds the owner execute bit; without it the process cannot start the file.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return QFileInfo(path).absoluteFilePath();
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void descriptor_data();
    void descriptor();
    void menuFollowsTheFolders();
    void menuWithoutComponents_data();
    void menuWithoutComponents();

    void commandLines_data();
    void commandLines();
    void refusals_data();
    void refusals();
    void sameNamesRunTheirOwnScript();

    void outputOfARealScript();
    void selfKilledScriptIsInterrupted();
    void closingTheWindowKillsTheScript_data();
    void closingTheWindowKillsTheScript();
    void missingInterpreter();
    void scriptReadingItsInputEnds();

    void scriptSeesTheTabAndItsWritesShow();
    void changedTabRunsOnlyWhenAgreed();
    void databaseOutsideItsFolder();
    void changedTabAsksBeforeReloading_data();
    void changedTabAsksBeforeReloading();
    void closedTabIsLeftAlone();
};

void TestScriptComponents::initTestCase()
{
    // Stops the whole test case early if python3 cannot be found, since every run below starts it.
    QVERIFY2(!realPython().isEmpty(), "python3 is needed (scripts/setup.sh installs it)");
}

void TestScriptComponents::init()
{
    home_ = std::make_unique<ScopedHome>();
    components_ = std::make_unique<ComponentsFolder>();
    projectDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid() && components_->dir.isValid() && projectDir_->isValid());
    // Called after components_ exists, because configure reads its root.
    configure(realPython());
}

void TestScriptComponents::cleanup()
{
    // The configuration is cleared before the folders it names are deleted.
    ComponentUtils::setConfig(QJsonObject());
    components_.reset();
    projectDir_.reset();
    home_.reset();
}

// ---- Catalogue -----------------------------------------------------------------------------

void TestScriptComponents::descriptor_data()
{
    QTest::addColumn<QByteArray>("json");
    // id, name, category, entry point, description, language
    QTest::addColumn<QStringList>("expected");

    // An empty object yields every default: id and name from the component folder, category from
    // the category folder, main.py as entry point, an empty description and python as language.
    QTest::newRow("empty object") << QByteArray("{}")
                                  << QStringList{"whois", "whois", "Réseau", "main.py", "", "python"};
    QTest::newRow("every key")
        << QByteArray(R"({"id":"w1","name":"Whois","category":"Autre","entry_point":"run.py",
                          "description":"Interroge whois","language":"python"})")
        << QStringList{"w1", "Whois", "Autre", "run.py", "Interroge whois", "python"};
    // Keys with values of the wrong JSON type, such as a number name or a null id, fall back to
    // the same defaults as missing keys.
    QTest::newRow("numeric name, null id")
        << QByteArray(R"({"name":42,"id":null})")
        << QStringList{"whois", "whois", "Réseau", "main.py", "", "python"};
    // " PWSH " becomes "pwsh": surrounding spaces are removed and the letters lower-cased.
    QTest::newRow("language trimmed and lower-cased")
        << QByteArray(R"({"language":" PWSH "})")
        << QStringList{"whois", "whois", "Réseau", "main.py", "", "pwsh"};
    // Only a missing or non-string language becomes python. An empty string is kept, and the
    // commandLines test shows such a component still runs with Python.
    QTest::newRow("empty language stays empty")
        << QByteArray(R"({"language":""})") << QStringList{"whois", "whois", "Réseau", "main.py", "", ""};
    QTest::newRow("language not a string")
        << QByteArray(R"({"language":["ruby"]})")
        << QStringList{"whois", "whois", "Réseau", "main.py", "", "python"};
}

void TestScriptComponents::descriptor()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    const QString folder = components_->add(QStringLiteral("Réseau"), QStringLiteral("whois"), json);
    const std::optional<ScriptComponentInfo> info = readScriptComponent(folder, QStringLiteral("Réseau"));
    QVERIFY(info);
    QCOMPARE((QStringList{info->id, info->name, info->category, info->entryPoint, info->description,
                          info->language}),
             expected);
    // The folder is stored as an absolute path whatever form the caller gave.
    QCOMPARE(info->folder, QFileInfo(folder).absoluteFilePath());
}

void TestScriptComponents::menuFollowsTheFolders()
{
    // Categories and components in case-sensitive folder-name order, whatever the descriptors
    // name; hidden folders, loose files and unusable descriptors left out.
    components_->add(QStringLiteral("a-cat"), QStringLiteral("zeta"),
                     R"({"name":"Premier","category":"B-cat","description":"Le premier"})");
    // zeta and Zeta differ only in case and are both kept. Zeta comes first because upper case
    // sorts before lower case in a case-sensitive order.
    components_->add(QStringLiteral("a-cat"), QStringLiteral("Zeta"), "{}");
    components_->add(QStringLiteral("a-cat"), QStringLiteral(".cache"), "{}");
    // A JSON array, truncated JSON, a folder with no config.json and a config.json that is itself
    // a folder are all left out. That leaves two components in a-cat.
    components_->add(QStringLiteral("a-cat"), QStringLiteral("liste"), "[{\"name\":\"x\"}]");
    components_->add(QStringLiteral("a-cat"), QStringLiteral("casse"), "{\"name\":");
    QDir(components_->root()).mkpath(QStringLiteral("a-cat/sans-config"));
    QDir(components_->root()).mkpath(QStringLiteral("a-cat/dossier/config.json"));
    writeTestFile(QDir(components_->root()).filePath(QStringLiteral("a-cat/outil.py")), "print()");
    // B-cat holds only an array descriptor, so it appears as a category with no component in it.
    components_->add(QStringLiteral("B-cat"), QStringLiteral("vide"), "[]");
    components_->add(QStringLiteral(".cachee"), QStringLiteral("x"), "{}");
    QDir(components_->root()).mkpath(QStringLiteral("C-cat"));
    writeTestFile(QDir(components_->root()).filePath(QStringLiteral("lisezmoi.txt")), "x");

    MainWindow w;
    QAction *scripts = menuEntry(w, QStringLiteral("&Outils>Composants>Composants Python/Powershell"));
    QVERIFY(scripts && scripts->isEnabled() && !w.isPendingEntry(scripts->menu()));
    // B-cat and C-cat precede a-cat by case-sensitive order. The hidden .cachee folder and the
    // loose lisezmoi.txt file are not categories.
    QCOMPARE(menuTexts(scripts->menu()),
             (QStringList{QStringLiteral("B-cat"), QStringLiteral("C-cat"), QStringLiteral("a-cat")}));
    const QString none = QStringLiteral("[Aucun composant dans cette catégorie]");
    // A category without a usable component shows one disabled placeholder instead of an empty
    // submenu.
    for (const QString &empty : {QStringLiteral("B-cat"), QStringLiteral("C-cat")}) {
        QMenu *menu = categoryMenu(w, empty);
        QCOMPARE(menuTexts(menu), QStringList{none});
        QVERIFY(!menu->actions().first()->isEnabled());
    }
    QMenu *listed = categoryMenu(w, QStringLiteral("a-cat"));
    QCOMPARE(menuTexts(listed), (QStringList{QStringLiteral("Zeta"), QStringLiteral("Premier")}));
    // The second entry, Premier, takes its tooltip from the descriptor's description.
    QCOMPARE(listed->actions().at(1)->toolTip(), QStringLiteral("Le premier"));

    const QList<ScriptComponentInfo> &found = w.scriptComponents();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).name, QStringLiteral("Zeta"));
    QCOMPARE(found.at(0).description, QString());
    // The info keeps the descriptor's own category B-cat, even though the menu files the component
    // under its folder a-cat.
    QCOMPARE(found.at(1).category, QStringLiteral("B-cat"));

    // Rebuilding starts from an empty menu.
    w.rebuildScriptComponentsMenu();
    // Still three categories after the rebuild, not six, and still two components.
    QCOMPARE(menuTexts(scripts->menu()).size(), 3);
    QCOMPARE(w.scriptComponents().size(), 2);
}

void TestScriptComponents::menuWithoutComponents_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("entry");
    QTest::newRow("missing folder") << "missing" << "Dossier introuvable : %1";
    QTest::newRow("empty folder") << "empty" << "Aucun composant trouvé dans %1";
    QTest::newRow("hidden folders and files only") << "hidden" << "Aucun composant trouvé dans %1";
}

void TestScriptComponents::menuWithoutComponents()
{
    QFETCH(QString, layout);
    QFETCH(QString, entry);
    QString folder = components_->root();
    // The configuration is pointed at a subfolder that does not exist.
    if (layout == QLatin1String("missing"))
        folder = QDir(folder).filePath(QStringLiteral("absent"));
    if (layout == QLatin1String("hidden")) {
        // Only a hidden category folder and a loose file remain, which counts as no component at
        // all.
        components_->add(QStringLiteral(".git"), QStringLiteral("x"), "{}");
        writeTestFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "x");
    }
    ComponentUtils::setConfig(QJsonObject{
        {QStringLiteral("kalvio"), QJsonObject{{QStringLiteral("python_components_dir"), folder}}}});
    MainWindow w;
    QMenu *menu = menuEntry(w, QStringLiteral("&Outils>Composants>Composants Python/Powershell"))->menu();
    // The single entry names the folder through its %1 and is disabled, and no component is
    // recorded.
    QCOMPARE(menuTexts(menu), QStringList{entry.arg(folder)});
    QVERIFY(!menu->actions().first()->isEnabled());
    QVERIFY(w.scriptComponents().isEmpty());
}

// ---- Start ---------------------------------------------------------------------------------

void TestScriptComponents::commandLines_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("defaultPython");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QStringList>("edges");
    // After the script (Python) or "-File" and the script (PowerShell); %1 is the database.
    QTest::addColumn<QStringList>("tail");

    const QStringList a{QStringLiteral("A")};
    const QStringList e{QStringLiteral("e")};
    // Each flag appears only when its list is non-empty. Traced: nodes A and relation e give --db
    // <db> --nodes A --edges e after the script path.
    QTest::newRow("python, nodes and relations")
        << QByteArray("{}") << "python" << false << a << e
        << QStringList{"--db", "%1", "--nodes", "A", "--edges", "e"};
    // "Python" with a capital letter is accepted as python.
    QTest::newRow("python, relations only")
        << QByteArray(R"({"language":"Python"})") << "python" << false << QStringList() << e
        << QStringList{"--db", "%1", "--edges", "e"};
    // No interpreter is configured for this row, so the run must use the default program.
    QTest::newRow("empty language, default interpreter")
        << QByteArray(R"({"language":""})") << "python" << true << a << QStringList()
        << QStringList{"--db", "%1", "--nodes", "A"};
    // PowerShell components get -Db, -Nodes and -Edges in place of the Python flags.
    QTest::newRow("PWSH, nodes only")
        << QByteArray(R"({"language":"PWSH","entry_point":"run.ps1"})") << "pwsh" << false << a
        << QStringList()
        << QStringList{"-Db", "%1", "-Nodes", "A"};
    QTest::newRow("powershell, both")
        << QByteArray(R"({"language":"powershell","entry_point":"run.ps1"})") << "powershell" << false
        << a << e
        << QStringList{"-Db", "%1", "-Nodes", "A", "-Edges", "e"};
}

void TestScriptComponents::commandLines()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(QString, language);
    QFETCH(bool, defaultPython);
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, edges);
    QFETCH(QStringList, tail);
    // The language column serves both as the expected window title and as the choice between the
    // Python and PowerShell entry points.
    const bool powershell = language != QLatin1String("python");
    const QString entry = powershell ? QStringLiteral("run.ps1") : QStringLiteral("main.py");
    const QString folder =
        components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), descriptor,
                         "record('argv.json', {'argv': sys.argv, 'cwd': os.getcwd()})\n", entry);
    // Only PowerShell rows get the fake PowerShell. Rows using the default leave
    // python_interpreter unset.
    configure(defaultPython ? QString() : realPython(), powershell ? fakePowershell() : QString());

    MainWindow w;
    ScriptAnswers answers;
    TabContext *tab = savedCase(w, projectFolder(), answers);
    ScriptRunWindow *run = runComponent(w, tab, nodes, edges);
    QVERIFY(run);
    QTRY_VERIFY_WITH_TIMEOUT(runEnded(run), kRunTimeoutMs);
    QVERIFY2(run->statusText().endsWith(QStringLiteral("Terminé (code 0)")), qPrintable(run->statusText()));
    // No message box was shown for a normal run.
    QVERIFY(answers.texts.isEmpty());

    const QString script = QDir(folder).filePath(entry);
    // The database path is known only after saving, so %1 is filled in now.
    tail.replaceInStrings(QStringLiteral("%1"), tab->dbPath);
    // A Python component records its own argv. For PowerShell the fake interpreter records what it
    // was given, since the component script is never run.
    const QJsonValue seen = recorded(folder, powershell ? QStringLiteral("pwsh.json") : QStringLiteral("argv.json"));
    // For Python the first recorded argument is the script path itself. PowerShell gets
    // -NoProfile, -ExecutionPolicy Bypass and -File before the script.
    const QStringList head = powershell ? QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", script}
                                        : QStringList{script};
    QCOMPARE(toStringList(seen[QStringLiteral("argv")]), head + tail);
    // Canonical paths are compared so that symbolic links in the temporary folder do not cause a
    // mismatch.
    QCOMPARE(QFileInfo(seen[QStringLiteral("cwd")].toString()).canonicalFilePath(),
             QFileInfo(folder).canonicalFilePath());
    if (defaultPython)
        QCOMPARE(run->process()->program(), QStringLiteral("python3"));
    // The title shows the language as the row names it, for example pwsh for "PWSH".
    QCOMPARE(run->windowTitle(), QStringLiteral("Composant (%1) — comp").arg(language));
}

void TestScriptComponents::refusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");

    const int warning = QMessageBox::Warning;
    // Situation "no tab" removes the only tab. "unsaved" keeps the graph without a database. "no
    // selection" selects nothing. An empty situation is a saved case with A selected.
    QTest::newRow("no tab") << "no tab" << QByteArray("{}") << warning << "Aucun projet ouvert.";
    QTest::newRow("no database")
        << "unsaved" << QByteArray("{}") << warning
        << "Le projet courant n'a pas de base associée.\nEnregistre le projet avant d'exécuter un composant.";
    QTest::newRow("nothing selected")
        << "no selection" << QByteArray("{}") << int(QMessageBox::Information)
        << "Aucun nœud ni relation sélectionné — rien à traiter.";
    // The descriptor names both a missing script and an unknown language, and only the missing
    // script is reported. The script is therefore checked first.
    QTest::newRow("script missing, before the language")
        << "" << QByteArray(R"({"entry_point":"absent.py","language":"cobol"})") << warning
        << "Script introuvable : %1/absent.py";
    // pwsh is a known language, but init configured no PowerShell interpreter.
    QTest::newRow("no PowerShell interpreter")
        << "" << QByteArray(R"({"language":"pwsh"})") << warning
        << "Aucun interpréteur PowerShell configuré.\n\nOuvre la configuration Kalvio et renseigne le "
           "chemin de PowerShell.";
    // The language is trimmed and lower-cased before the message quotes it.
    QTest::newRow("unknown language")
        << "" << QByteArray(R"({"language":" Ruby "})") << warning
        << "Langage de composant inconnu ou non supporté : ruby";
    // The tags stay in the text and, as the format check below shows, are never rendered.
    QTest::newRow("unknown language written as markup")
        << "" << QByteArray(R"({"language":"<b>ruby</b>"})") << warning
        << "Langage de composant inconnu ou non supporté : <b>ruby</b>";
}

void TestScriptComponents::refusals()
{
    QFETCH(QString, situation);
    QFETCH(QByteArray, descriptor);
    QFETCH(int, icon);
    QFETCH(QString, text);
    // The script records ran.json if it ever starts.
    const QString folder = components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), descriptor,
                                            "record('ran.json', True)\n");
    MainWindow w;
    ScriptAnswers answers;
    TabContext *tab = w.currentTab();
    if (situation == QLatin1String("unsaved")) {
        tab->graph = twoNodeCaseGraph();
        w.connectSceneItems(tab);
    } else {
        tab = savedCase(w, projectFolder(), answers);
    }
    if (situation != QLatin1String("no selection"))
        selectItems(tab, {QStringLiteral("A")}, {});
    // A refusal saves nothing.
    const QString dbPath = tab->dbPath;
    const QByteArray saved = dbPath.isEmpty() ? QByteArray() : readTestFile(dbPath);
    // A change made after the snapshot, so a save performed during the refusal would alter the
    // file.
    tab->graph.nodes[QStringLiteral("A")].label = QStringLiteral("changé");
    if (situation == QLatin1String("no tab"))
        QVERIFY(w.removeTabAt(0));

    componentEntry(w, QStringLiteral("Cat"), QStringLiteral("comp"))->trigger();
    QCOMPARE(answers.titles, QStringList{QStringLiteral("Composant")});
    // Exactly one message box, titled Composant, with the row's text and %1 replaced by the
    // component folder.
    QCOMPARE(answers.texts, QStringList{text.replace(QStringLiteral("%1"), folder)});
    QCOMPARE(int(answers.icons.value(0)), icon);
    // Names, paths and languages from the folder are shown as written, never as markup.
    QCOMPARE(answers.formats, QList<Qt::TextFormat>{Qt::PlainText});
    // No run window was created.
    QVERIFY(!newestRun(w));
    if (!dbPath.isEmpty())
        QCOMPARE(readTestFile(dbPath), saved);
}

void TestScriptComponents::sameNamesRunTheirOwnScript()
{
    const QByteArray descriptor = R"({"name":"Double"})";
    const QByteArray body = "record('ran.json', True)\n";
    const QString first = components_->add(QStringLiteral("Cat"), QStringLiteral("un"), descriptor, body);
    const QString second = components_->add(QStringLiteral("Cat"), QStringLiteral("deux"), descriptor, body);
    MainWindow w;
    ScriptAnswers answers;
    selectItems(savedCase(w, projectFolder(), answers), {QStringLiteral("A")}, {});
    QMenu *menu = categoryMenu(w, QStringLiteral("Cat"));
    // Both folders declare the same name, so the two entries can be told apart only by their
    // position.
    QCOMPARE(menuTexts(menu), (QStringList{QStringLiteral("Double"), QStringLiteral("Double")}));

    // "deux" sorts before "un".
    menu->actions().at(1)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(runEnded(newestRun(w)), kRunTimeoutMs);
    // The second entry ran the script in folder un and not the one in deux.
    QVERIFY(recorded(first, QStringLiteral("ran.json")).toBool());
    QVERIFY(!QFileInfo::exists(QDir(second).filePath(QStringLiteral("ran.json"))));
    menu->actions().at(0)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(runEnded(newestRun(w)), kRunTimeoutMs);
    // The first entry ran deux's own script.
    QVERIFY(recorded(second, QStringLiteral("ran.json")).toBool());
}

// ---- Output protocol -----------------------------------------------------------------------

void TestScriptComponents::outputOfARealScript()
{
    const QString folder = components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}", R"py(
out("PROGRESS:150\n")
wait_go(1)
out("progress:-3\nPROGRESS:abc\n")
wait_go(2)
out("MSG: x\n")
out("a\nb\n")
err("e1")
wait_go(3)
err("e2\n")
wait_go(4)
out("fin sans retour")
sys.exit(2)
)py");
    MainWindow w;
    ScriptAnswers answers;
    TabContext *tab = savedCase(w, projectFolder(), answers);
    ScriptRunWindow *run = runComponent(w, tab, {QStringLiteral("A")});
    QVERIFY(run && run->isVisible());
    QCOMPARE(run->progress(), 0);

    // PROGRESS:150 is clamped to 100, and the status still shows the start line built from the
    // interpreter, script and arguments.
    QTRY_COMPARE_WITH_TIMEOUT(run->progress(), 100, kRunTimeoutMs);
    const QString started = QStringLiteral("Process démarré : %1 %2 --db %3 --nodes A")
                                .arg(realPython(), QDir(folder).filePath(QStringLiteral("main.py")),
                                     tab->dbPath);
    QCOMPARE(run->statusText(), started);
    go(folder, 1);
    // After the lower-case progress:-3 line, the progress is back at 0.
    QTRY_COMPARE_WITH_TIMEOUT(run->progress(), 0, kRunTimeoutMs);
    go(folder, 2);
    QTRY_VERIFY_WITH_TIMEOUT(run->statusText().endsWith(QStringLiteral("[ERR] e1")), kRunTimeoutMs);
    // The first output replaces the start line. "MSG: x" loses only its prefix, so the space
    // remains. Plain stdout lines appear as written, and stderr is shown with [ERR] even without a
    // line end.
    QCOMPARE(run->statusText(), QStringLiteral(" x\na\nb\n[ERR] e1"));
    QCOMPARE(run->progress(), 0);
    go(folder, 3);
    QTRY_VERIFY_WITH_TIMEOUT(run->statusText().endsWith(QStringLiteral("[ERR] e2\n")), kRunTimeoutMs);
    go(folder, 4);
    QTRY_VERIFY_WITH_TIMEOUT(runEnded(run), kRunTimeoutMs);
    // The last output, without a line end, is never shown.
    QCOMPARE(run->statusText(), QStringLiteral(" x\na\nb\n[ERR] e1\n[ERR] e2\n\nTerminé (code 2)"));
    // The progress ends at 100 although the script exited with code 2.
    QCOMPARE(run->progress(), 100);
    QVERIFY(run->isVisible()); // the window stays open after the end
    QVERIFY(answers.texts.isEmpty());
}

void TestScriptComponents::selfKilledScriptIsInterrupted()
{
    // The script prints one line, then kills itself with SIGKILL, so it never exits normally.
    components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}",
                     "import signal\nout('avant\\n')\nos.kill(os.getpid(), signal.SIGKILL)\n");
    MainWindow w;
    ScriptAnswers answers;
    ScriptRunWindow *run =
        runComponent(w, savedCase(w, projectFolder(), answers), {QStringLiteral("A")});
    QTRY_VERIFY_WITH_TIMEOUT(runEnded(run), kRunTimeoutMs);
    const QString text = run->statusText();
    // The output line is followed by the QProcess error 1 (Crashed) and an Interrompu status, not
    // Terminé.
    QVERIFY2(text.contains(QStringLiteral("\navant\n[QProcess error] code=1\nInterrompu (code ")),
             qPrintable(text));
    QCOMPARE(run->progress(), 100);
}

void TestScriptComponents::closingTheWindowKillsTheScript_data()
{
    QTest::addColumn<bool>("byCancel");
    QTest::newRow("Annuler") << true;
    QTest::newRow("title bar") << false;
}

void TestScriptComponents::closingTheWindowKillsTheScript()
{
    QFETCH(bool, byCancel);
    const QString folder = components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}",
                                            "record('pid.json', os.getpid())\ntime.sleep(60)\n");
    MainWindow w;
    ScriptAnswers answers;
    TabContext *tab = savedCase(w, projectFolder(), answers);
    QPointer<ScriptRunWindow> run = runComponent(w, tab, {QStringLiteral("A")});
    QTRY_VERIFY_WITH_TIMEOUT(recorded(folder, QStringLiteral("pid.json")).isDouble(), kRunTimeoutMs);
    const qint64 pid = qint64(recorded(folder, QStringLiteral("pid.json")).toDouble());
    QVERIFY(!processGone(pid));
    // While the script runs, its database is registered as in use.
    QVERIFY(w.scriptRunsOn(tab->dbPath));

    bool ended = false;
    // Connected before closing so the test can see whether runFinished is emitted before the
    // window goes away.
    connect(run, &ScriptRunWindow::runFinished, this, [&ended] { ended = true; });
    if (byCancel)
        run->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    else
        run->close();
    QVERIFY(ended); // handled before the window went
    // The process is already gone when close or click returns.
    QVERIFY(processGone(pid));
    // The window is destroyed afterwards, so the guarded pointer is polled until it clears.
    QTRY_VERIFY(!run);
    QVERIFY(!w.scriptRunsOn(tab->dbPath));
    QVERIFY(answers.texts.isEmpty());
}

void TestScriptComponents::missingInterpreter()
{
    components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}", "record('ran.json', True)\n");
    // The interpreter path names a file that does not exist.
    configure(QDir(projectFolder()).filePath(QStringLiteral("pas-de-python")));
    MainWindow w;
    ScriptAnswers answers;
    TabContext *tab = savedCase(w, projectFolder(), answers);
    ScriptRunWindow *run = runComponent(w, tab, {QStringLiteral("A")});
    // Error 0 (FailedToStart) is appended to the running status. No end line follows, and the
    // progress stays at 0.
    QTRY_COMPARE_WITH_TIMEOUT(run->statusText(), QStringLiteral("En cours…\n[QProcess error] code=0"),
                              kRunTimeoutMs);
    QCOMPARE(run->progress(), 0);
    QVERIFY(answers.texts.isEmpty());
    // A run that never started does not leave the database marked as in use.
    QVERIFY(!w.scriptRunsOn(tab->dbPath));
}

void TestScriptComponents::scriptReadingItsInputEnds()
{
    components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}",
                     "data = sys.stdin.read()\nout('lu %d\\n' % len(data))\n");
    MainWindow w;
    ScriptAnswers answers;
    ScriptRunWindow *run =
        runComponent(w, savedCase(w, projectFolder(), answers), {QStringLiteral("A")});
    QTRY_VERIFY_WITH_TIMEOUT(runEnded(run), kRunTimeoutMs);
    // "lu 0" shows the read ended at once with no data, so the script was not left waiting on
    // input.
    QVERIFY2(run->statusText().endsWith(QStringLiteral("\nlu 0\nTerminé (code 0)")),
             qPrintable(run->statusText()));
}

// ---- The tab and the script's database -----------------------------------------------------

namespace {

// Reads the label of the first selected node from the database, waits for go1, then adds the
// node "S" and the relation "SE" from that node to it.
const QByteArray kWritingScript = R"py(
import sqlite3
args = sys.argv[1:]
db = args[args.index("--db") + 1]
node = args[args.index("--nodes") + 1].split(",")[0]
con = sqlite3.connect(db)
row = con.execute("SELECT label FROM nodes WHERE id = ?", (node,)).fetchone()
record("seen.json", row[0] if row else None)
wait_go(1)
con.execute("INSERT INTO nodes(id, label, type, x, y, show_label, visible) VALUES('S', 'créé', 'IP', 50, 60, 1, 1)")
con.execute("INSERT INTO edges(id, src, dst, label, direction) VALUES('SE', ?, 'S', 'lien', 'directed')", (node,))
con.commit()
con.close()
out("MSG:écrit\n")
)py";

} // namespace

void TestScriptComponents::scriptSeesTheTabAndItsWritesShow()
{
    const QString folder = components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}", kWritingScript);
    MainWindow w;
    ScriptAnswers answers;
    TabContext *tab = savedCase(w, projectFolder(), answers);
    // A node the analyst made after the last save.
    Node fresh = makeNode(QStringLiteral("N"), QPointF(30, 90));
    fresh.label = QStringLiteral("non enregistré");
    addNode(tab->graph, fresh);
    // Connected again so the new node N gets its item and can be selected.
    w.connectSceneItems(tab);

    ScriptRunWindow *run = runComponent(w, tab, {QStringLiteral("N")});
    // Asked first; "Enregistrer et lancer" saved the node for the script.
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY(answers.texts.first().contains(QStringLiteral("modifications non enregistrées")));
    answers.texts.clear();
    // The script read N's unsaved label from the database, which shows the save happened before
    // the start.
    QTRY_COMPARE_WITH_TIMEOUT(recorded(folder, QStringLiteral("seen.json")).toString(),
                              QStringLiteral("non enregistré"), kRunTimeoutMs);

    // Neither saved nor reloaded while the script works on the database.
    const QString label = tab->graph.nodes.value(QStringLiteral("B")).label;
    tab->graph.nodes[QStringLiteral("B")].label = QStringLiteral("pendant");
    w.saveProject();
    // While the script runs, the save is refused and says so in the status bar; reloading is
    // refused in the same way.
    QVERIFY(w.statusBar()->currentMessage().contains(QStringLiteral("enregistrement refusé")));
    menuEntry(w, QStringLiteral("&Affichage>Recharger"))->trigger();
    QVERIFY(w.statusBar()->currentMessage().contains(QStringLiteral("rechargement refusé")));
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("B")).label, QStringLiteral("pendant"));
    // The label changed in the tab never reached the database.
    QCOMPARE(loadTestProject(tab->dbPath).nodes.value(QStringLiteral("B")).label, label);
    tab->graph.nodes[QStringLiteral("B")].label = label; // as saved: no question at the end

    go(folder, 1);
    QTRY_VERIFY_WITH_TIMEOUT(runEnded(run), kRunTimeoutMs);
    // Waits for the window to finish handling the script's end before the tab is inspected.
    QTRY_VERIFY(outsideSettled(w));
    // "MSG:écrit" is shown as "écrit" and replaces the running status, followed by the exit line.
    QCOMPARE(run->statusText(), QStringLiteral("écrit\nTerminé (code 0)"));
    QVERIFY(answers.texts.isEmpty());
    // Reloaded: the script's node and relation are in the tab, with the analyst's node.
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("S")).label, QStringLiteral("créé"));
    QCOMPARE(tab->graph.edges.value(QStringLiteral("SE")).src, QStringLiteral("N"));
    QVERIFY(tab->scene->nodeItem(QStringLiteral("S")));
    QVERIFY(tab->scene->edgeItem(QStringLiteral("SE")));
    QVERIFY(tab->graph.nodes.contains(QStringLiteral("N")));
    // After the reload, N is still the selected node.
    QCOMPARE(ComponentUtils::selectedNodeIds(tab->scene), QStringList{QStringLiteral("N")});

    // And the next save keeps them.
    w.saveProject();
    const Graph stored = loadTestProject(tab->dbPath);
    // Both the node and the relation the script added survive the next save.
    QVERIFY(stored.nodes.contains(QStringLiteral("S")) && stored.edges.contains(QStringLiteral("SE")));
}

void TestScriptComponents::changedTabRunsOnlyWhenAgreed()
{
    const QString folder = components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}", kWritingScript);
    MainWindow w;
    ScriptAnswers answers;
    TabContext *tab = savedCase(w, projectFolder(), answers);
    const QByteArray saved = readTestFile(tab->dbPath);
    tab->graph.nodes[QStringLiteral("B")].label = QStringLiteral("changé");
    w.markTabChanged(tab);
    // The unsaved-changes question is answered with Annuler.
    answers.choice = QStringLiteral("Annuler");
    const int before = int(w.findChildren<ScriptRunWindow *>().size());
    selectItems(tab, {QStringLiteral("A")}, {});
    componentEntry(w, QStringLiteral("Cat"), QStringLiteral("comp"))->trigger();
    QCOMPARE(answers.texts.size(), 1);
    // No run window was added, the database file is byte-for-byte unchanged, and the tab still
    // counts as unsaved.
    QCOMPARE(int(w.findChildren<ScriptRunWindow *>().size()), before); // nothing started
    QCOMPARE(readTestFile(tab->dbPath), saved);                         // nothing saved
    QVERIFY(w.hasUnsavedChanges(tab));
}

void TestScriptComponents::databaseOutsideItsFolder()
{
    const QString folder = components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}", kWritingScript);
    MainWindow w;
    ScriptAnswers answers;
    TabContext *tab = savedCase(w, projectFolder(), answers);
    // The database moved beside its folder, as a user may keep it, then opened there.
    const QString moved = QDir(projectFolder()).filePath(QStringLiteral("Ailleurs.db"));
    QVERIFY(QFile::copy(tab->dbPath, moved));
    QVERIFY(w.openInvestigationIntoTab(tab, moved));
    tab->graph.nodes[QStringLiteral("B")].label = QStringLiteral("changé");
    w.markTabChanged(tab);
    ScriptRunWindow *run = runComponent(w, tab, {QStringLiteral("A")});
    QVERIFY(run);
    // The unsaved label reached the moved file before the script started, so the pre-run save
    // writes to whatever file the tab has open.
    QCOMPARE(loadTestProject(moved).nodes.value(QStringLiteral("B")).label, QStringLiteral("changé"));
    QTRY_VERIFY_WITH_TIMEOUT(!recorded(folder, QStringLiteral("seen.json")).isNull(), kRunTimeoutMs);
    go(folder, 1);
    QTRY_VERIFY_WITH_TIMEOUT(runEnded(run), kRunTimeoutMs);
    QTRY_VERIFY(outsideSettled(w));
    QCOMPARE(run->statusText(), QStringLiteral("écrit\nTerminé (code 0)"));
    // The reload after the script also reads the moved file, since the script's node S is now in
    // the tab.
    QVERIFY(tab->graph.nodes.contains(QStringLiteral("S")));
}

void TestScriptComponents::changedTabAsksBeforeReloading_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("reload");
    QTest::newRow("node moved, reload") << "node" << true;
    QTest::newRow("node moved, keep") << "node" << false;
    QTest::newRow("shape drawn, keep") << "shape" << false;
}

void TestScriptComponents::changedTabAsksBeforeReloading()
{
    QFETCH(QString, change);
    QFETCH(bool, reload);
    const QString folder = components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}", kWritingScript);
    MainWindow w;
    ScriptAnswers answers;
    // answers.yes answers the reload question: reload from the database, or keep the tab as it is.
    answers.yes = reload;
    TabContext *tab = savedCase(w, projectFolder(), answers);
    ScriptRunWindow *run = runComponent(w, tab, {QStringLiteral("A")});
    // Waits until the script has read the database and is held at wait_go, so the change below
    // happens while it runs.
    QTRY_VERIFY_WITH_TIMEOUT(!recorded(folder, QStringLiteral("seen.json")).isNull(), kRunTimeoutMs);

    if (change == QLatin1String("node")) {
        tab->graph.nodes[QStringLiteral("B")].pos = QPointF(400, 400);
        w.markTabChanged(tab); // as a node item's move does
    } else {
        // No markTabChanged here: adding a shape item to the scene is enough for the question to
        // be asked.
        tab->scene->addItem(new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 50, 30)));
    }
    go(folder, 1);
    QTRY_VERIFY_WITH_TIMEOUT(runEnded(run), kRunTimeoutMs);
    QTRY_VERIFY(outsideSettled(w));

    // Exactly one question, titled Composant, offering a reload from the database, in plain text.
    QCOMPARE(answers.titles, QStringList{QStringLiteral("Composant")});
    QVERIFY(answers.texts.value(0).contains(QStringLiteral("Recharger le projet depuis la base")));
    QCOMPARE(answers.formats, QList<Qt::TextFormat>{Qt::PlainText});
    // The script's node S appears only when the reload was accepted.
    QCOMPARE(tab->graph.nodes.contains(QStringLiteral("S")), reload);
    if (change == QLatin1String("node"))
        QCOMPARE(tab->graph.nodes.value(QStringLiteral("B")).pos == QPointF(400, 400), !reload);
    else
        QCOMPARE(countItems(tab->scene, GroupShapeItem::Type), 1);
    if (!reload)
        QVERIFY(w.statusBar()->currentMessage().contains(QStringLiteral("écrasera")));
}

void TestScriptComponents::closedTabIsLeftAlone()
{
    const QString folder = components_->add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}", kWritingScript);
    MainWindow w;
    ScriptAnswers answers;
    TabContext *first = w.currentTab();
    // A second tab is added and the case is saved there, so closing it leaves the first tab open.
    w.addNewTab();
    TabContext *tab = savedCase(w, projectFolder(), answers);
    QPointer<ScriptRunWindow> run = runComponent(w, tab, {QStringLiteral("A")});
    QTRY_VERIFY_WITH_TIMEOUT(!recorded(folder, QStringLiteral("seen.json")).isNull(), kRunTimeoutMs);
    const QString dbPath = tab->dbPath;
    // The tab is closed while the script is held at wait_go.
    QVERIFY(w.removeTabAt(w.tabIndexOf(tab)));

    go(folder, 1);
    QTRY_VERIFY_WITH_TIMEOUT(runEnded(run), kRunTimeoutMs);
    // When the script ends, no tab is reopened, the first tab is left empty, and no question is
    // asked.
    QCOMPARE(w.tabs(), QList<TabContext *>{first});
    QVERIFY(first->graph.nodes.isEmpty());
    QVERIFY(answers.texts.isEmpty());
    // The script's write still reached the database of the closed tab.
    QVERIFY(loadTestProject(dbPath).nodes.contains(QStringLiteral("S")));
}

KALVIO_TEST(TestScriptComponents)
#include "tst_scriptcomponents.moc"

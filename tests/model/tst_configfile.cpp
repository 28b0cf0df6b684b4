/*
 * Tests the configuration store: loading a JSON object from the config file into the in-memory
 * object, reading typed values from it, changing it through setters, and saving it back merged
 * over what the file already holds. Each test runs under a fresh temporary home from ScopedHome,
 * so the config folder and file resolve inside it. init and cleanup both reset the static object
 * to empty, so no test sees another's state. Tests write the file directly with writeConfig, call
 * the store's static methods, then compare the object in memory, the parsed file and its raw
 * bytes.
 */
#include "common/filesizelimit.h"
#include "common/scopedhome.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "model/configfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

// The interpreter started when none is configured.
#ifdef Q_OS_WIN
const QString kDefaultPython = QStringLiteral("python.exe");
#else
// The accessors test expects this name when python_interpreter is blank or its section is not an
// object.
const QString kDefaultPython = QStringLiteral("python3");
#endif

// QJsonDocument::object() gives an empty object for an array, a syntax error or empty input, so
// "{}" in the data rows stands for every rejected file.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// The configuration folder follows the home folder in test mode: each test gets a home of its own.
class TestConfigFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedHome> home_;

    QString configFolder() const { return ScopedHome::configFolder(); }
    QString configFile() const { return ScopedHome::configFile(); }

    // The folder is created first because a fresh test home starts without it. QVERIFY inside a
    // helper returns only from the helper: the failure is recorded, but the caller goes on.
    void writeConfig(const QByteArray &bytes)
    {
        QDir().mkpath(configFolder());
        QVERIFY(writeTestFile(configFile(), bytes));
    }

private slots:
    // Checking that the config folder lies under the temporary home comes before any test writes
    // there. The object is cleared because a value set by an earlier test would otherwise still be
    // in it.
    void init()
    {
        home_ = std::make_unique<ScopedHome>();
        QVERIFY(home_->isValid());
        QVERIFY(configFolder().startsWith(home_->path()));
        ConfigFile::setConfig(QJsonObject());
    }

    // The home is dropped first, then the static object is emptied again so that the next init
    // starts from nothing.
    void cleanup()
    {
        home_.reset();
        ConfigFile::setConfig(QJsonObject());
    }

    // Asking for the path creates the config folder, which did not exist before the call, but not
    // the file.
    void filePath()
    {
        QVERIFY(!QFileInfo::exists(configFolder()));
        const QString path = ConfigFile::configFilePath();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("kalvio_config.json"));
        QVERIFY(QFileInfo(path).isAbsolute());
        QVERIFY(QFileInfo(configFolder()).isDir());
        QVERIFY(!QFileInfo::exists(path));
    }

    // Each row gives the file content, what loadConfig returns, and the object expected
    // afterwards. Every rejected content leaves an empty object, not the one set before loading.
    void load_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("object") << QByteArray(R"({"api_keys":{"VirusTotal":"k"},"x":1})") << true
                                << QByteArray(R"({"api_keys":{"VirusTotal":"k"},"x":1})");
        QTest::newRow("array") << QByteArray(R"([{"api_keys":{}}])") << false << QByteArray("{}");
        QTest::newRow("syntax error") << QByteArray("{\"api_keys\":") << false << QByteArray("{}");
        QTest::newRow("empty file") << QByteArray() << false << QByteArray("{}");
    }

    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QByteArray, expected);
        writeConfig(content);
        // Starting from a non-empty object shows that a load replaces it in every row, whether it
        // succeeds or fails.
        ConfigFile::setConfig(parse(R"({"before":true})"));
        QCOMPARE(ConfigFile::loadConfig(), ok);
        QCOMPARE(ConfigFile::config(), parse(expected));
        // readConfigFile, with no argument and with the explicit path, must give what loadConfig
        // kept.
        QCOMPARE(ConfigFile::readConfigFile(), parse(expected));
        QCOMPARE(ConfigFile::readConfigFile(configFile()), parse(expected));
        QCOMPARE(readTestFile(configFile()), content); // loading never writes
    }

    // A missing file counts as success and empties the object. When a directory stands at the
    // file's path, loading fails and keeps the object, reading gives an empty object, and saving
    // fails without removing the directory.
    void loadMissingOrUnreadable()
    {
        ConfigFile::setConfig(parse(R"({"before":true})"));
        QVERIFY(ConfigFile::loadConfig());
        QVERIFY(ConfigFile::config().isEmpty());
        QVERIFY(ConfigFile::readConfigFile().isEmpty());

        // A folder where the file should be cannot be read: the object stays as it was.
        QVERIFY(QDir().mkpath(configFile()));
        ConfigFile::setConfig(parse(R"({"before":true})"));
        QVERIFY(!ConfigFile::loadConfig());
        QCOMPARE(ConfigFile::config(), parse(R"({"before":true})"));
        QVERIFY(ConfigFile::readConfigFile().isEmpty());
        QVERIFY(!ConfigFile::saveConfig());
        QVERIFY(QFileInfo(configFile()).isDir());
    }

    // API keys are looked up by exact, case-sensitive name and returned untrimmed; a non-string
    // value gives an empty string. Interpreter values are trimmed, and a blank python interpreter
    // falls back to the default. A non-string components dir falls back to a Components folder
    // under the config folder, which is not created.
    void accessors()
    {
        ConfigFile::setConfig(parse(R"({"api_keys":{"virustotal":"low","Etherscan":" e ","Solscan":5},
            "kalvio":{"python_interpreter":"   ","powershell_interpreter":" pwsh.exe ","python_components_dir":7}})"));
        QCOMPARE(ConfigFile::apiKey(QStringLiteral("VirusTotal")), QString());
        QCOMPARE(ConfigFile::apiKey(QStringLiteral("virustotal")), QStringLiteral("low"));
        QCOMPARE(ConfigFile::apiKey(QStringLiteral("Etherscan")), QStringLiteral(" e "));
        QCOMPARE(ConfigFile::apiKey(QStringLiteral("Solscan")), QString());
        QCOMPARE(ConfigFile::pythonInterpreter(), kDefaultPython);
        QCOMPARE(ConfigFile::powershellInterpreter(), QStringLiteral("pwsh.exe"));
        const QString components = QDir(configFolder()).filePath(QStringLiteral("Components"));
        QCOMPARE(ConfigFile::pythonComponentsDir(), components);
        QVERIFY(!QFileInfo::exists(components));

        // With sections that are not objects, each accessor falls back: no key, the default
        // python, an empty PowerShell interpreter.
        ConfigFile::setConfig(parse(R"({"api_keys":"not an object","kalvio":[]})"));
        QCOMPARE(ConfigFile::apiKey(QStringLiteral("VirusTotal")), QString());
        QCOMPARE(ConfigFile::pythonInterpreter(), kDefaultPython);
        QCOMPARE(ConfigFile::powershellInterpreter(), QString());
    }

    // Setters change memory only. An empty key removes the entry, while a blank one is kept as
    // given. Interpreter paths are trimmed, and a blank PowerShell interpreter removes the value
    // set just before. The other keys in each section stay.
    void setters()
    {
        ConfigFile::setConfig(parse(R"({"api_keys":{"Shodan":"s"},"kalvio":{"other":"x"},"root":1})"));
        ConfigFile::setApiKey(QStringLiteral("VirusTotal"), QStringLiteral("   "));
        QCOMPARE(ConfigFile::apiKey(QStringLiteral("VirusTotal")), QStringLiteral("   "));
        ConfigFile::setApiKey(QStringLiteral("Shodan"), QString());
        ConfigFile::setPythonInterpreter(QStringLiteral("  /usr/bin/python3 "));
        ConfigFile::setPowershellInterpreter(QStringLiteral("pwsh"));
        ConfigFile::setPowershellInterpreter(QStringLiteral("  "));
        ConfigFile::setPythonComponentsDir(QStringLiteral("/opt/components"));
        QCOMPARE(ConfigFile::config(),
                 parse(R"({"api_keys":{"VirusTotal":"   "},"root":1,
                    "kalvio":{"other":"x","python_interpreter":"/usr/bin/python3",
                              "python_components_dir":"/opt/components"}})"));
        QVERIFY(!QFileInfo::exists(configFile())); // memory only
    }

    // A key value with a non-ASCII letter checks that the text survives writing and reading. The
    // world-readable file written first shows that a save also removes access for group and
    // others.
    void saveAndLoad()
    {
        const QJsonObject cfg = parse(R"({"api_keys":{"VirusTotal":"clé"},
            "ai":{"provider":"openai_compatible","openai_compatible":{"base_url":"adresse",
                  "headers":[{"key":"X-A","value":"1"}]}},
            "kalvio":{"python_interpreter":"py"}})");
        writeConfig("{}"); // an existing file readable by all, as a hand-made one might be
        QVERIFY(QFile::setPermissions(configFile(), QFile::permissions(configFile()) | QFileDevice::ReadOther));
        ConfigFile::setConfig(cfg);
        QVERIFY(ConfigFile::saveConfig());
        const QByteArray bytes = readTestFile(configFile());
        // The bytes equal the indented JSON of the object, so the merge over "{}" adds nothing.
        QCOMPARE(bytes, QJsonDocument(cfg).toJson(QJsonDocument::Indented));
        ConfigFile::setConfig(QJsonObject());
        QVERIFY(ConfigFile::loadConfig());
        QCOMPARE(ConfigFile::config(), cfg);
        QCOMPARE(ConfigFile::apiKey(QStringLiteral("VirusTotal")), QStringLiteral("clé"));
#ifdef Q_OS_UNIX
        // The keys are in the clear: nobody but the owner may read the file.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                            | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(configFile()).permissions() & others, QFileDevice::Permissions());
#endif
    }

    // Saving over a file keeps what this system does not write itself; a key it writes goes
    // when the object lacks it (an unticked "send_mode" too).
    void unknownKeysKept()
    {
        // The file holds unknown keys at every level, plus known keys that the object being saved
        // lacks.
        writeConfig(R"({"extra_root":1,
            "api_keys":{"VirusTotal":"ancienne","Autre":"k"},
            "ai":{"provider":"openai_compatible","custom":"x",
                  "openai_compatible":{"base_url":"u","system_prompt":"p","extra":2,"send_mode":true}},
            "kalvio":{"python_interpreter":"py","custom_path":"c"}})");
        // What a save from the configuration dialog holds: only the fields it shows.
        ConfigFile::setConfig(parse(R"({"api_keys":{"Shodan":"s"},
            "ai":{"provider":"openai_compatible","openai_compatible":{"model_id":"m"}},"kalvio":{}})"));
        // After the save, unknown keys survive at the root and in each section. Known keys missing
        // from the object are removed: the old API key, python_interpreter and send_mode. Keys
        // present in the object take its values.
        QVERIFY(ConfigFile::saveConfig());
        const QJsonObject expected = parse(R"({"extra_root":1,
            "api_keys":{"Shodan":"s","Autre":"k"},
            "ai":{"provider":"openai_compatible","custom":"x",
                  "openai_compatible":{"model_id":"m","system_prompt":"p","extra":2}},
            "kalvio":{"custom_path":"c"}})");
        // The object in memory becomes the merged result too, not just the file.
        QCOMPARE(ConfigFile::readConfigFile(), expected);
        QCOMPARE(ConfigFile::config(), expected);

        // The writer itself, on any path, reports what it wrote.
        const QString other = QDir(home_->path()).filePath(QStringLiteral("sub/other.json"));
        QJsonObject written;
        // The out-parameter receives the merged object. The second write keeps "a" from the first
        // and adds the new section.
        QCOMPARE(ConfigFile::writeConfigFile(other, parse(R"({"a":1})"), &written),
                 ConfigFile::ConfigWrite::Written);
        QCOMPARE(written, parse(R"({"a":1})"));
        QCOMPARE(ConfigFile::writeConfigFile(other, parse(R"({"kalvio":{"python_interpreter":"p"}})"), &written),
                 ConfigFile::ConfigWrite::Written);
        QCOMPARE(written, parse(R"({"a":1,"kalvio":{"python_interpreter":"p"}})"));
        QCOMPARE(ConfigFile::readConfigFile(other), written);

        // A section of another JSON type in the file is replaced, not merged.
        writeConfig(R"({"api_keys":"texte","kalvio":{"custom":1}})");
        // The file's string section and the object's string section are not merged: the object's
        // value replaces the file's.
        ConfigFile::setConfig(parse(R"({"api_keys":{"VirusTotal":"v"},"kalvio":"x"})"));
        QVERIFY(ConfigFile::saveConfig());
        QCOMPARE(ConfigFile::readConfigFile(), parse(R"({"api_keys":{"VirusTotal":"v"},"kalvio":"x"})"));
    }

    // An interrupted write leaves the previous file whole and reports failure.
    void atomicWrite()
    {
        // The file already holds a key, and the new object holds a different value plus 4096 bytes
        // of padding, far over the 256-byte limit applied below.
        const QByteArray previous = R"({"api_keys":{"VirusTotal":"ancienne"}})";
        writeConfig(previous);
        QJsonObject big;
        big.insert(QStringLiteral("api_keys"), parse(R"({"VirusTotal":"nouvelle"})"));
        big.insert(QStringLiteral("padding"), QString(4096, QLatin1Char('x')));
        ConfigFile::setConfig(big);
        ConfigFile::configFilePath(); // the folder exists before the limit applies
        bool ok = true;
        auto direct = ConfigFile::ConfigWrite::Written;
        QJsonObject written = parse(R"({"untouched":true})");
        {
            // While the limit is active, both the save and the direct write exceed it. The test is
            // skipped where the platform has no such limit.
            FileSizeLimit limit(256);
            if (!limit.active())
                QSKIP("no file size limit on this platform");
            ok = ConfigFile::saveConfig();
            direct = ConfigFile::writeConfigFile(QString(), big, &written);
        }
        // Both failures are reported, the out-parameter keeps its earlier content, and the file
        // keeps its previous bytes. The object in memory keeps the new content, so a later save
        // can still write it.
        QVERIFY(!ok);
        QCOMPARE(direct, ConfigFile::ConfigWrite::Failed);
        QCOMPARE(written, parse(R"({"untouched":true})"));
        QCOMPARE(readTestFile(configFile()), previous);
        QCOMPARE(ConfigFile::config(), big);
        // Only the config file is in the folder, hidden files included, so the failed writes leave
        // no other file behind.
        QCOMPARE(QDir(configFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"kalvio_config.json"});

        // Once the limit is gone, the same object saves in full.
        QVERIFY(ConfigFile::saveConfig());
        QCOMPARE(ConfigFile::readConfigFile().value(QLatin1String("padding")).toString().size(), 4096);

        // A folder that cannot exist (its parent is a file) cannot be opened.
        QCOMPARE(ConfigFile::writeConfigFile(configFile() + QStringLiteral("/sous.json"), big),
                 ConfigFile::ConfigWrite::CannotOpen);
    }
};

KALVIO_TEST(TestConfigFile)
#include "tst_configfile.moc"

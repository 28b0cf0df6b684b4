/*
 * Exercises the process-wide configuration store and the helpers of ComponentUtils against a real
 * file in a throwaway home folder. Each slot runs between init and cleanup, which give it a fresh
 * ScopedHome and an empty in-memory object, so no slot sees another's file or object. The slots
 * check where the file lives and how loading treats missing, unreadable or malformed content. They
 * check how the accessors and setters read and change the in-memory object, and how a save merges
 * into the file on disk and survives a write that is cut short. The last slots cover the jittered
 * pause helpers and the ids of selected scene items.
 */
#include "common/filesizelimit.h"
#include "common/scopedhome.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "app/componentutils.h"
#include "canvas/edgeitem.h"
#include "canvas/nodeitem.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

namespace {

// Any text that is not a JSON object, such as an array, malformed text or empty bytes, comes back
// as an empty object, which is what the failing load rows compare against with "{}".
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Uses the same string as id and label, so a NodeItem built from it has a known id.
Node nodeWithId(const QString &id)
{
    Node n;
    n.id = id;
    n.label = id;
    return n;
}

// Claims the node kind through type() without being a node item.
class FakeNodeKind : public QGraphicsRectItem
{
public:
    FakeNodeKind() : QGraphicsRectItem(0, 0, 10, 10) { setFlag(ItemIsSelectable); }
    // Returning NodeItem::Type is the only node-like thing about this item; selectedIds shows that
    // this is not enough to be listed as a node.
    int type() const override { return NodeItem::Type; }
};

} // namespace

// The configuration folder follows the home folder in test mode: each test gets a home of its own.
class TestComponentUtils : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedHome> home_;

    // Both paths come from ScopedHome, so they move with the home that init sets up.
    QString configFolder() const { return ScopedHome::configFolder(); }
    QString configFile() const { return ScopedHome::configFile(); }

    // Creates the folder before writing, since a fresh home has none; filePath shows it stays
    // absent until configFilePath runs. A failing QVERIFY here only leaves this helper, but Qt
    // still records the test as failed.
    void writeConfig(const QByteArray &bytes)
    {
        QDir().mkpath(configFolder());
        QVERIFY(writeTestFile(configFile(), bytes));
    }

private slots:
    void init()
    {
        // A new home for each slot; the check below makes sure the configuration folder really
        // lies inside it.
        home_ = std::make_unique<ScopedHome>();
        QVERIFY(home_->isValid());
        QVERIFY(configFolder().startsWith(home_->path()));
        // Clears the process-wide object, which otherwise keeps whatever the previous slot left in
        // it.
        ComponentUtils::setConfig(QJsonObject());
    }

    void cleanup()
    {
        // Drops this slot's home, then clears the object again so a slot that failed midway leaks
        // nothing into the next one.
        home_.reset();
        ComponentUtils::setConfig(QJsonObject());
    }

    void filePath()
    {
        // configFilePath creates the folder as a side effect but not the file: before the call the
        // folder is absent, and after it the folder is a directory while the file still does not
        // exist.
        QVERIFY(!QFileInfo::exists(configFolder()));
        const QString path = ComponentUtils::configFilePath();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("kalvio_config.json"));
        QVERIFY(QFileInfo(path).isAbsolute());
        QVERIFY(QFileInfo(configFolder()).isDir());
        QVERIFY(!QFileInfo::exists(path));
    }

    void load_data()
    {
        // Each row pairs file content with the expected result of loadConfig and the object
        // expected afterwards. An existing empty file counts as a failure, unlike a missing file,
        // which loadMissingOrUnreadable shows is accepted.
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
        // The marker shows that a parse failure replaces the in-memory object with an empty one
        // instead of leaving it as it was.
        ComponentUtils::setConfig(parse(R"({"before":true})"));
        QCOMPARE(ComponentUtils::loadConfig(), ok);
        QCOMPARE(ComponentUtils::config(), parse(expected));
        // readConfigFile with no argument and with the default path given explicitly must agree
        // with what loadConfig stored.
        QCOMPARE(ComponentUtils::readConfigFile(), parse(expected));
        QCOMPARE(ComponentUtils::readConfigFile(configFile()), parse(expected));
        QCOMPARE(readTestFile(configFile()), content); // loading never writes
    }

    void loadMissingOrUnreadable()
    {
        // A missing file is not an error: loadConfig returns true and the marker is replaced by an
        // empty object.
        ComponentUtils::setConfig(parse(R"({"before":true})"));
        QVERIFY(ComponentUtils::loadConfig());
        QVERIFY(ComponentUtils::config().isEmpty());
        QVERIFY(ComponentUtils::readConfigFile().isEmpty());

        // A folder where the file should be cannot be read: the object stays as it was.
        QVERIFY(QDir().mkpath(configFile()));
        ComponentUtils::setConfig(parse(R"({"before":true})"));
        // Unreadable differs from malformed: loadConfig fails and the marker stays, readConfigFile
        // still returns an empty object, and saving cannot replace the folder.
        QVERIFY(!ComponentUtils::loadConfig());
        QCOMPARE(ComponentUtils::config(), parse(R"({"before":true})"));
        QVERIFY(ComponentUtils::readConfigFile().isEmpty());
        QVERIFY(!ComponentUtils::saveConfig());
        QVERIFY(QFileInfo(configFile()).isDir());
    }

    void accessors()
    {
        // apiKey is case-sensitive and returns the stored string untouched, so "VirusTotal" finds
        // nothing when only "virustotal" exists, " e " keeps its blanks, and the number 5 counts
        // as absent. The interpreter fields are stricter: blanks fall back to python.exe, "
        // pwsh.exe " is trimmed, and a non-string components dir falls back to a Components folder
        // inside the config folder, which is not created.
        ComponentUtils::setConfig(parse(R"({"api_keys":{"virustotal":"low","Etherscan":" e ","Solscan":5},
            "kalvio":{"python_interpreter":"   ","powershell_interpreter":" pwsh.exe ","python_components_dir":7}})"));
        QCOMPARE(ComponentUtils::apiKey(QStringLiteral("VirusTotal")), QString());
        QCOMPARE(ComponentUtils::apiKey(QStringLiteral("virustotal")), QStringLiteral("low"));
        QCOMPARE(ComponentUtils::apiKey(QStringLiteral("Etherscan")), QStringLiteral(" e "));
        QCOMPARE(ComponentUtils::apiKey(QStringLiteral("Solscan")), QString());
        QCOMPARE(ComponentUtils::pythonInterpreter(), QStringLiteral("python.exe"));
        QCOMPARE(ComponentUtils::powershellInterpreter(), QStringLiteral("pwsh.exe"));
        const QString components = QDir(configFolder()).filePath(QStringLiteral("Components"));
        QCOMPARE(ComponentUtils::pythonComponentsDir(), components);
        QVERIFY(!QFileInfo::exists(components));

        // Sections of the wrong JSON type count as empty: no key, the Python default, and an empty
        // PowerShell interpreter, which unlike Python has no default.
        ComponentUtils::setConfig(parse(R"({"api_keys":"not an object","kalvio":[]})"));
        QCOMPARE(ComponentUtils::apiKey(QStringLiteral("VirusTotal")), QString());
        QCOMPARE(ComponentUtils::pythonInterpreter(), QStringLiteral("python.exe"));
        QCOMPARE(ComponentUtils::powershellInterpreter(), QString());
    }

    void setters()
    {
        // Traced against the expected object: a blank key is stored as given, an empty value
        // removes "Shodan", the Python path is trimmed, and setting PowerShell to blanks removes
        // its entry. The "root" field and the unknown "other" field stay.
        ComponentUtils::setConfig(parse(R"({"api_keys":{"Shodan":"s"},"kalvio":{"other":"x"},"root":1})"));
        ComponentUtils::setApiKey(QStringLiteral("VirusTotal"), QStringLiteral("   "));
        QCOMPARE(ComponentUtils::apiKey(QStringLiteral("VirusTotal")), QStringLiteral("   "));
        ComponentUtils::setApiKey(QStringLiteral("Shodan"), QString());
        ComponentUtils::setPythonInterpreter(QStringLiteral("  /usr/bin/python3 "));
        ComponentUtils::setPowershellInterpreter(QStringLiteral("pwsh"));
        ComponentUtils::setPowershellInterpreter(QStringLiteral("  "));
        ComponentUtils::setPythonComponentsDir(QStringLiteral("/opt/components"));
        QCOMPARE(ComponentUtils::config(),
                 parse(R"({"api_keys":{"VirusTotal":"   "},"root":1,
                    "kalvio":{"other":"x","python_interpreter":"/usr/bin/python3",
                              "python_components_dir":"/opt/components"}})"));
        QVERIFY(!QFileInfo::exists(configFile())); // memory only
    }

    void saveAndLoad()
    {
        // The non-ASCII key checks that text survives writing and reading back unchanged.
        const QJsonObject cfg = parse(R"({"api_keys":{"VirusTotal":"clé"},
            "ai":{"provider":"openai_compatible","openai_compatible":{"base_url":"adresse",
                  "headers":[{"key":"X-A","value":"1"}]}},
            "kalvio":{"python_interpreter":"py"}})");
        writeConfig("{}"); // an existing file readable by all, as a hand-made one might be
        // Widens the existing file's permissions, so the check at the end shows that a save
        // narrows them again instead of keeping them.
        QVERIFY(QFile::setPermissions(configFile(), QFile::permissions(configFile()) | QFileDevice::ReadOther));
        ComponentUtils::setConfig(cfg);
        QVERIFY(ComponentUtils::saveConfig());
        const QByteArray bytes = readTestFile(configFile());
        // Merged into an empty file, the result is cfg itself, so the bytes must equal Qt's
        // indented serialisation exactly.
        QCOMPARE(bytes, QJsonDocument(cfg).toJson(QJsonDocument::Indented));
        ComponentUtils::setConfig(QJsonObject());
        QVERIFY(ComponentUtils::loadConfig());
        QCOMPARE(ComponentUtils::config(), cfg);
        QCOMPARE(ComponentUtils::apiKey(QStringLiteral("VirusTotal")), QStringLiteral("clé"));
#ifdef Q_OS_UNIX
        // The keys are in the clear: nobody but the owner may read the file.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                            | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(configFile()).permissions() & others, QFileDevice::Permissions());
#endif
    }

    // Saving over a file keeps what this system does not write itself.
    void unknownKeysKept()
    {
        // The file mixes fields this system writes ("VirusTotal", python_interpreter, base_url)
        // with fields it does not (extra_root, "Autre", custom, system_prompt, extra,
        // custom_path).
        writeConfig(R"({"extra_root":1,
            "api_keys":{"VirusTotal":"ancienne","Autre":"k"},
            "ai":{"provider":"openai_compatible","custom":"x",
                  "openai_compatible":{"base_url":"u","system_prompt":"p","extra":2}},
            "kalvio":{"python_interpreter":"py","custom_path":"c"}})");
        // What a save from the configuration dialog holds: only the fields it shows.
        ComponentUtils::setConfig(parse(R"({"api_keys":{"Shodan":"s"},
            "ai":{"provider":"openai_compatible","openai_compatible":{"model_id":"m"}},"kalvio":{}})"));
        QVERIFY(ComponentUtils::saveConfig());
        // Traced merge: every key in the in-memory object wins, and a known key it lacks is
        // removed from the file ("VirusTotal", python_interpreter, base_url). Every other key of
        // the file stays, so "Shodan" and model_id are added beside "Autre", custom,
        // system_prompt, extra and custom_path.
        const QJsonObject expected = parse(R"({"extra_root":1,
            "api_keys":{"Shodan":"s","Autre":"k"},
            "ai":{"provider":"openai_compatible","custom":"x",
                  "openai_compatible":{"model_id":"m","system_prompt":"p","extra":2}},
            "kalvio":{"custom_path":"c"}})");
        QCOMPARE(ComponentUtils::readConfigFile(), expected);
        // After the save, the in-memory object holds the merged result, not the partial object it
        // held before.
        QCOMPARE(ComponentUtils::config(), expected);

        // The writer itself, on any path, reports what it wrote.
        const QString other = QDir(home_->path()).filePath(QStringLiteral("sub/other.json"));
        QJsonObject written;
        // The folder "sub" does not exist yet, so the write must create it; the out-parameter
        // receives the merged object.
        QCOMPARE(ComponentUtils::writeConfigFile(other, parse(R"({"a":1})"), &written),
                 ComponentUtils::ConfigWrite::Written);
        QCOMPARE(written, parse(R"({"a":1})"));
        // A second write to the same path merges too: "a" from the first write stays beside the
        // new section.
        QCOMPARE(ComponentUtils::writeConfigFile(other, parse(R"({"kalvio":{"python_interpreter":"p"}})"), &written),
                 ComponentUtils::ConfigWrite::Written);
        QCOMPARE(written, parse(R"({"a":1,"kalvio":{"python_interpreter":"p"}})"));
        QCOMPARE(ComponentUtils::readConfigFile(other), written);

        // A section of another JSON type in the file is replaced, not merged.
        writeConfig(R"({"api_keys":"texte","kalvio":{"custom":1}})");
        // In the file api_keys is a string, and in the object kalvio is a string; in both cases
        // the object's value is written whole, so the file's kalvio field "custom" is lost.
        ComponentUtils::setConfig(parse(R"({"api_keys":{"VirusTotal":"v"},"kalvio":"x"})"));
        QVERIFY(ComponentUtils::saveConfig());
        QCOMPARE(ComponentUtils::readConfigFile(), parse(R"({"api_keys":{"VirusTotal":"v"},"kalvio":"x"})"));
    }

    // An interrupted write leaves the previous file whole and reports failure.
    void atomicWrite()
    {
        // The padding makes the serialised object far larger than the 256-byte limit below, while
        // the previous content fits well under it.
        const QByteArray previous = R"({"api_keys":{"VirusTotal":"ancienne"}})";
        writeConfig(previous);
        QJsonObject big;
        big.insert(QStringLiteral("api_keys"), parse(R"({"VirusTotal":"nouvelle"})"));
        big.insert(QStringLiteral("padding"), QString(4096, QLatin1Char('x')));
        ComponentUtils::setConfig(big);
        ComponentUtils::configFilePath(); // the folder exists before the limit applies
        bool ok = true;
        auto direct = ComponentUtils::ConfigWrite::Written;
        // The marker shows that a failed write leaves the out-parameter as it was.
        QJsonObject written = parse(R"({"untouched":true})");
        {
            // The limit holds only inside this block, which closes before the checks so the files
            // can be read and written normally again.
            FileSizeLimit limit(256);
            if (!limit.active())
                QSKIP("no file size limit on this platform");
            ok = ComponentUtils::saveConfig();
            // Failed is the result for a write that was cut short, as opposed to CannotOpen at the
            // end of this slot.
            direct = ComponentUtils::writeConfigFile(QString(), big, &written);
        }
        QVERIFY(!ok);
        QCOMPARE(direct, ComponentUtils::ConfigWrite::Failed);
        QCOMPARE(written, parse(R"({"untouched":true})"));
        // The old bytes are intact while the object keeps the new data, so a later save can retry.
        QCOMPARE(readTestFile(configFile()), previous);
        QCOMPARE(ComponentUtils::config(), big);
        // Hidden files are listed too: no temporary or partial file is left beside the
        // configuration file.
        QCOMPARE(QDir(configFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"kalvio_config.json"});

        // With the limit lifted, the same save succeeds and the full 4096-character padding reads
        // back.
        QVERIFY(ComponentUtils::saveConfig());
        QCOMPARE(ComponentUtils::readConfigFile().value(QLatin1String("padding")).toString().size(), 4096);

        // A folder that cannot exist (its parent is a file) cannot be opened.
        QCOMPARE(ComponentUtils::writeConfigFile(configFile() + QStringLiteral("/sous.json"), big),
                 ComponentUtils::ConfigWrite::CannotOpen);
    }

    // The pause of sleepJitter, drawn many times from a seeded generator: always within
    // [max(0, base - jitter), base + jitter], and every value of that range turns up.
    void jitteredPause_data()
    {
        // Rows traced: a base of 0 or less gives 0 whatever the jitter, and a negative jitter acts
        // like none. 150 with jitter 3 spans 147 to 153, seven values. Base 3 with jitter 10
        // clamps the low offsets to 0, giving 0 to 13. Base INT_MAX-2 with jitter 5 stops at
        // INT_MAX instead of overflowing, giving INT_MAX-7 to INT_MAX.
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("jitter");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("no base, jitter") << 0 << 50 << 0 << 0;
        QTest::newRow("negative base") << -5 << 0 << 0 << 0;
        QTest::newRow("negative base, jitter") << -5 << 20 << 0 << 0;
        QTest::newRow("no jitter") << 100 << 0 << 100 << 100;
        QTest::newRow("negative jitter") << 100 << -7 << 100 << 100;
        QTest::newRow("common pacing") << 150 << 3 << 147 << 153;
        QTest::newRow("jitter beyond base") << 3 << 10 << 0 << 13;
        QTest::newRow("near the int limit") << std::numeric_limits<int>::max() - 2 << 5
                                            << std::numeric_limits<int>::max() - 7
                                            << std::numeric_limits<int>::max();
    }

    void jitteredPause()
    {
        QFETCH(int, base);
        QFETCH(int, jitter);
        QFETCH(int, low);
        QFETCH(int, high);
        // A fixed seed gives the same 4000 draws on every run, so the check that every value
        // appears cannot fail by chance.
        QRandomGenerator rng(20240611u);
        QHash<int, int> seen;
        for (int i = 0; i < 4000; ++i) {
            const int pause = ComponentUtils::jitteredPauseMs(base, jitter, &rng);
            QVERIFY2(pause >= low && pause <= high, qPrintable(QString::number(pause)));
            ++seen[pause];
        }
        // Every integer from low to high must appear, so the draws cover the whole range,
        // including the clamped ends.
        QCOMPARE(seen.size(), high - low + 1);
        // With 21 equally likely offsets, 0 collects eight of them and 13 only one, an expected
        // ratio of eight to one; asking for more than three leaves room for sampling noise.
        if (base == 3) // the eight offsets from -10 to -3 all give 0
            QVERIFY(seen.value(0) > 3 * seen.value(13));
        // The process-wide generator stays within the same bounds.
        for (int i = 0; i < 200; ++i) {
            // Without a generator argument the values are not reproducible, so only the bounds are
            // checked.
            const int pause = ComponentUtils::jitteredPauseMs(base, jitter);
            QVERIFY(pause >= low && pause <= high);
        }
    }

    // Tests run with no pause at all; the recorder sees every pause as it was asked.
    void pauseScaleAndRecorder()
    {
        QCOMPARE(ComponentUtils::pauseScale(), 0.0);
        QList<QPair<int, int>> asked;
        // The recorder receives the requested milliseconds and jitter before any scaling, which is
        // why the hour-long pause is recorded as asked.
        ComponentUtils::setPauseRecorder([&asked](int ms, int jitter) { asked.append({ms, jitter}); });
        ComponentUtils::sleepJitter(150, 3);
        ComponentUtils::sleepJitter(0, 5);
        ComponentUtils::sleepJitter(3600 * 1000, 0); // scaled to nothing: the test goes on
        // An empty function removes the recorder: the 10 ms call after it is missing from the
        // list.
        ComponentUtils::setPauseRecorder({});
        ComponentUtils::sleepJitter(10, 0);
        QCOMPARE(asked, (QList<QPair<int, int>>{{150, 3}, {0, 5}, {3600 * 1000, 0}}));

        // A negative scale is clamped to 0.
        ComponentUtils::setPauseScale(-2.0);
        QCOMPARE(ComponentUtils::pauseScale(), 0.0);
        ComponentUtils::setPauseScale(0.5);
        QCOMPARE(ComponentUtils::pauseScale(), 0.5);
        // Restores 0 so later slots run without pauses.
        ComponentUtils::setPauseScale(0.0);
    }

    void selectedIds()
    {
        // A null scene yields empty lists.
        QCOMPARE(ComponentUtils::selectedNodeIds(nullptr), QStringList());
        QCOMPARE(ComponentUtils::selectedEdgeIds(nullptr), QStringList());

        QGraphicsScene scene;
        auto *a = new NodeItem(nodeWithId(QStringLiteral("n-a")));
        auto *b = new NodeItem(nodeWithId(QStringLiteral("n-b")));
        auto *c = new NodeItem(nodeWithId(QStringLiteral("n-c")));
        for (NodeItem *item : {a, b, c})
            scene.addItem(item);
        Edge ab;
        ab.id = QStringLiteral("e-ab");
        ab.src = a->id();
        ab.dst = b->id();
        Edge bc = ab;
        bc.id = QStringLiteral("e-bc");
        bc.src = QStringLiteral("n-b");
        bc.dst = QStringLiteral("n-c");
        auto *edgeAb = new EdgeItem(a, b, ab);
        auto *edgeBc = new EdgeItem(b, c, bc);
        scene.addItem(edgeAb);
        scene.addItem(edgeBc);
        auto *image = scene.addRect(0, 0, 20, 20); // stands for a background image
        image->setFlag(QGraphicsItem::ItemIsSelectable);
        auto *fake = new FakeNodeKind;
        scene.addItem(fake);
        // Nothing is selected yet, so the node list is empty although the scene holds seven items.
        QCOMPARE(ComponentUtils::selectedNodeIds(&scene), QStringList());

        // One node, one relation, one image: one id in each list.
        for (QGraphicsItem *item : std::initializer_list<QGraphicsItem *>{a, edgeAb, image})
            item->setSelected(true);
        // Only NodeItems count as nodes and only EdgeItems as edges; the selected rectangle adds
        // to neither list.
        QCOMPARE(ComponentUtils::selectedNodeIds(&scene), QStringList{QStringLiteral("n-a")});
        QCOMPARE(ComponentUtils::selectedEdgeIds(&scene), QStringList{QStringLiteral("e-ab")});

        // The ids of the item copies, in the order the scene reports; the class decides the kind.
        Node renamed = c->node();
        renamed.id = QStringLiteral("copie");
        c->setNode(renamed);
        for (QGraphicsItem *item : std::initializer_list<QGraphicsItem *>{c, edgeBc, fake})
            item->setSelected(true);
        QStringList nodes;
        QStringList edges;
        // The expected lists follow the order of selectedItems; fake is selected but left out,
        // since its type() alone does not make it a node.
        for (QGraphicsItem *item : scene.selectedItems()) {
            if (item == a)
                nodes << QStringLiteral("n-a");
            else if (item == c)
                nodes << QStringLiteral("copie");
            else if (item == edgeAb)
                edges << QStringLiteral("e-ab");
            else if (item == edgeBc)
                edges << QStringLiteral("e-bc");
        }
        // Checks the expectation itself: a and c are both selected nodes, and fake is not counted.
        QCOMPARE(nodes.size(), 2);
        QCOMPARE(ComponentUtils::selectedNodeIds(&scene), nodes);
        QCOMPARE(ComponentUtils::selectedEdgeIds(&scene), edges);
    }
};

KALVIO_TEST(TestComponentUtils)
#include "tst_componentutils.moc"

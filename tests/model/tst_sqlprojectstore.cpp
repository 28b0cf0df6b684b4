/*
 * Exercises the SQLite project store end to end, one test per rule. init() gives every test a
 * fresh temporary tree holding a project folder and an outside folder side by side; the test then
 * opens a store on the project's database file and saves, loads or edits a graph. Afterwards it
 * checks the schema, the stored rows, the files copied under "nodes" and the exact error texts.
 * fullGraph() builds a graph with every stored field set, and expectedAfterLoad() derives what
 * loading it must give, so round-trip tests compare the two with graphDifference. column() and
 * exec() run raw SQL on the store's own connection, both to build broken or foreign states and to
 * read back what a save wrote. Some tests read through both access paths by toggling
 * SqliteStatement::setHandleUse, then restore the setting from the environment.
 */
#include "common/fifoguard.h"
#include "common/graphcompare.h"
#include "common/graphfixtures.h"
#include "common/projectstorefixture.h"
#include "common/testfiles.h"
#include "common/testregistry.h"
#include "common/verifygraph.h"

#include "model/graph.h"
#include "model/projectpaths.h"
#include "model/projectfiles.h"
#include "model/projectrecords.h"
#include "model/storerows.h"
#include "model/sqlitestatement.h"
#include "model/sqlprojectstore.h"
#include "model/storeerrors.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Builds a UTC timestamp whose seconds are always zero; hour and minute default to zero, so utc(y,
// mo, d) is midnight of that day in UTC. Every validity and media date of the tests goes through
// it, so the stored text ends in "Z".
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Builds one attribute row in id, key, value order. Tests pass blank, whitespace-only or padded
// ids on purpose: the save must replace the blank ones and keep a padded one such as " a2 "
// unchanged.
Attribute attr(const QString &id, const QString &key, const QString &value)
{
    return Attribute{id, key, value};
}

} // namespace

// The project database: schema, whole-graph save and load, files of the project folder.
class TestSqlProjectStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp_;
    // Project folder ("projet" under the temporary tree); saves copy files into its "nodes"
    // folder, and relative paths in the rows are read against it.
    QString project_;
    // The database file inside the project folder; openStore() and every second store of a test
    // open this same file.
    QString dbPath_;
    // Sibling folder ("dehors") of the project: files the graph names here are outside the
    // project, so a save must copy them in and a load must refuse to read them.
    QString outside_;

    // Collects the row ids in list order, so two reads of one record (a graph load and a REST
    // record read) can be compared id for id and position for position.
    static QStringList ids(const QList<Attribute> &rows)
    {
        QStringList out;
        for (const Attribute &a : rows)
            out << a.id;
        return out;
    }
    // Opens a store on dbPath_ through the shared fixture helper. The tests query its tables
    // straight away, so they rely on it returning a store with the schema in place.
    std::unique_ptr<SqlProjectStore> openStore() { return openProjectStore<SqlProjectStore>(dbPath_); }

    // Runs a query on the store's own connection and returns the first column of every row as
    // text. A failing query does not fail the test: it yields a single "<error: ...>" entry, so a
    // comparison prints SQLite's message, and connectionRunsNoSchemaCode uses that entry to see
    // that a view could not be read.
    QStringList column(SqlProjectStore &store, const QString &sql)
    {
        QStringList values;
        QSqlQuery query(store.database());
        if (!query.exec(sql))
            return {QStringLiteral("<error: %1>").arg(query.lastError().text())};
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

    // Runs one statement on the store's connection through the shared helper and tells whether it
    // succeeded; where a statement may fail, the result is simply ignored.
    bool exec(SqlProjectStore &store, const QString &sql) { return execSql(store.database(), sql); }

    // A graph with every stored field set, two medias, an outside main image, a group with
    // offsets and both ways of giving relation attributes.
    Graph fullGraph()
    {
        // The three files live outside the project, so a save has to copy them in; their bytes are
        // fixed so that expectedAfterLoad can name the SHA-256 of each copy.
        writeTestFile(outside_ + "/img/logo.png", "PNG-DATA");
        writeTestFile(outside_ + "/docs/report.pdf", "PDF-1");
        writeTestFile(outside_ + "/docs/notes.txt", "notes");

        Graph g;
        Node a;
        a.id = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
        a.label = QStringLiteral("Serveur « C2 »");
        // Two rows share the key "ip" and one id is padded: rows form an ordered list, not a map,
        // and expectedAfterLoad leaves them untouched, so " a2 " must come back with its spaces.
        a.attrs = {attr("a1", "ip", "10.0.0.1"), attr(" a2 ", "asn", "AS64500"), attr("a3", "ip", "10.0.0.2")};
        a.type = QStringLiteral("IP");
        a.shape = NodeShape::Hexagon;
        a.color = QColor(0x12, 0x34, 0x56);
        a.size = 2.5;
        a.mediaPath = outside_ + "/img/logo.png";
        a.description = QStringLiteral("première ligne\nseconde ligne");
        a.validity.start = utc(2024, 1, 2, 3, 4);
        // The end carries a +2 hour offset instead of UTC; storedValues shows it stored with that
        // offset, and the round trip expects an equal value back.
        a.validity.end = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200);
        a.pos = QPointF(-120.25, 48.5);
        a.showLabel = false;
        a.anchored = true;
        a.visible = false;
        a.hypothesis = true;
        a.geoLat = 48.8566;
        a.geoLon = -2.3522;
        Media report;
        report.name = QStringLiteral("Rapport");
        report.file = outside_ + "/docs/report.pdf";
        report.description = QStringLiteral("rapport d'analyse");
        report.tags = QStringLiteral("apt;c2");
        report.date = utc(2023, 12, 24, 18, 30);
        report.author = QStringLiteral("Analyste");
        // A digest given by the caller is not kept: expectedAfterLoad replaces it with the digest
        // of the copied file's bytes.
        report.sha256 = QStringLiteral("ignored");
        Media notes;
        notes.name = QStringLiteral("Notes");
        notes.file = outside_ + "/docs/notes.txt";
        // A web link is no file: stored and loaded as it is.
        Media link;
        link.name = QStringLiteral("lien");
        link.file = QStringLiteral("https://example.org/report?id=1");
        // The link keeps index 2, so expectedAfterLoad fixes only the first two medias; the report
        // and notes are the ones copied.
        a.medias = {report, notes, link};

        Node group;
        group.id = QStringLiteral("group-1");
        group.label = QStringLiteral("Groupe");
        group.isGroup = true;
        // Lists a and member-2 as members; both also name group-1 as parent with an offset, and
        // the save writes one group_members row per member.
        group.groupMembers = {a.id, QStringLiteral("member-2")};
        // Not stored: expectedAfterLoad resets it to false.
        group.expanded = true;
        group.isInvestigationLink = true;
        // The investigation flag and path are written to the node_links table, which only a save
        // creates.
        group.investigationPath = QStringLiteral("/elsewhere/x.kalvio.db");
        a.parentGroup = group.id;
        a.groupOffset = QPointF(10.5, -4);

        Node b;
        b.id = QStringLiteral("member-2");
        // An empty label, not a null one: storedValues shows it stored as '' while an unset label
        // is stored as NULL.
        b.label = QStringLiteral("");
        b.shape = NodeShape::Square;
        b.parentGroup = group.id;
        b.groupOffset = QPointF(0, 7);

        Edge e1;
        e1.id = QStringLiteral("e1");
        e1.src = a.id;
        e1.dst = b.id;
        e1.label = QStringLiteral("résout");
        e1.showLabel = false;
        e1.type = QStringLiteral("DNS");
        e1.direction = EdgeDirection::DirectedInverse;
        // The third row has an empty id, which the save replaces. The map agrees with what a load
        // rebuilds from these rows, the first value of each key, so port stays 443 although 8443
        // follows.
        e1.attrs = {attr("ea1", "port", "443"), attr("ea2", "port", "8443"), attr("", "proto", "tcp")};
        e1.attrMap = {{QStringLiteral("port"), QStringLiteral("443")}, {QStringLiteral("proto"), QStringLiteral("tcp")}};
        e1.description = QStringLiteral("vu le 2 janvier");
        e1.validity.start = utc(2024, 1, 1);
        e1.color = QColor(0xaa, 0x00, 0xff);
        e1.width = 3.25;
        e1.visible = false;
        e1.hypothesis = true;

        Edge e2;
        e2.id = QStringLiteral("e2");
        e2.src = b.id;
        // Edges may name a node that is not in the graph: the edges table has no foreign key, and
        // loadConversions shows such an edge loading with its dst kept.
        e2.dst = QStringLiteral("not-a-node");
        e2.direction = EdgeDirection::None;
        // No rows, only a map with an integer value: the save makes one row per key, and
        // expectedAfterLoad expects "3" back as text.
        e2.attrMap = {{QStringLiteral("poids"), 3}, {QStringLiteral("source"), QStringLiteral("csv")}};
        e2.validity.end = utc(2030, 1, 1);

        g.nodes.insert(a.id, a);
        g.nodes.insert(group.id, group);
        g.nodes.insert(b.id, b);
        g.edges.insert(e1.id, e1);
        g.edges.insert(e2.id, e2);
        return g;
    }

    // What loading a saved fullGraph() gives: paths in the project, computed checksums,
    // the unstored fields at their defaults, rows rebuilt from the relation map.
    Graph expectedAfterLoad(const Graph &saved, const Graph &loaded)
    {
        Graph g = saved;
        Node &a = g.nodes[QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301")];
        // Saved files land under nodes/<node id>: the main image at the top of the node's folder
        // and the medias under "medias", each keeping its file name.
        const QString nodeDir = project_ + "/nodes/" + a.id;
        a.mediaPath = nodeDir + "/logo.png";
        a.medias[0].file = nodeDir + "/medias/report.pdf";
        // Digests are computed from the copied bytes, not taken from the graph, so "PDF-1" and
        // "notes" give the expected values.
        a.medias[0].sha256 = sha256Hex("PDF-1");
        a.medias[1].file = nodeDir + "/medias/notes.txt";
        a.medias[1].sha256 = sha256Hex("notes");
        Node &group = g.nodes[QStringLiteral("group-1")];
        group.expanded = false;
        // The blank attribute id was replaced at saving.
        Edge &e1 = g.edges[QStringLiteral("e1")];
        // The id the save made up for the blank one cannot be known in advance, so it is taken
        // from the loaded graph; fullGraphSurvivesSaveAndLoad checks on its own that it is not
        // blank.
        e1.attrs[2].id = loaded.edges.value(QStringLiteral("e1")).attrs.value(2).id;
        Edge &e2 = g.edges[QStringLiteral("e2")];
        const Edge &e2Loaded = loaded.edges.value(QStringLiteral("e2"));
        // e2 had only a map: the load gives one row per key in key order ("poids" before
        // "source"), each value as text, so 3 becomes "3"; the map is then rebuilt from those rows
        // with text values.
        e2.attrs = {attr(e2Loaded.attrs.value(0).id, "poids", "3"), attr(e2Loaded.attrs.value(1).id, "source", "csv")};
        e2.attrMap = {{QStringLiteral("poids"), QStringLiteral("3")}, {QStringLiteral("source"), QStringLiteral("csv")}};
        return g;
    }

private slots:
    // Each test gets its own temporary tree with "projet" and "dehors" side by side, so a path
    // from the project to an outside file reads "../dehors/...", as filesAreNeverReplaced expects.
    void init()
    {
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
        project_ = tmp_->filePath(QStringLiteral("projet"));
        outside_ = tmp_->filePath(QStringLiteral("dehors"));
        QVERIFY(QDir().mkpath(project_));
        QVERIFY(QDir().mkpath(outside_));
        dbPath_ = project_ + "/enquete.kalvio.db";
    }

    // Resetting the pointer lets QTemporaryDir remove the whole tree with everything the test
    // wrote, crash copies included.
    void cleanup() { tmp_.reset(); }

    void schemaTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("indexes");
        QTest::addColumn<QString>("foreignKeys");
        // columns: name type [notnull] [=default] [pkN]; indexes: origin:unique:columns.
        QTest::newRow("nodes")
            << "nodes"
            << "id TEXT pk1, label TEXT, type TEXT, shape TEXT, color TEXT, size REAL, media_path TEXT, "
               "description TEXT, valid_start TEXT, valid_end TEXT, show_label INTEGER, anchored INTEGER, "
               "visible INTEGER, hypothesis INTEGER, x REAL, y REAL, geo_lat REAL, geo_lon REAL"
            << "pk:1:id" << "";
        QTest::newRow("node_attrs")
            << "node_attrs" << "id TEXT pk1, node_id TEXT, k TEXT, v TEXT"
            << "pk:1:id; u:1:node_id,k,v" << "node_id->nodes.id CASCADE";
        QTest::newRow("node_medias")
            << "node_medias"
            << "node_id TEXT pk1, name TEXT pk2, file TEXT, description TEXT, tags TEXT, date TEXT, "
               "author TEXT, sha256 TEXT"
            << "pk:1:node_id,name" << "node_id->nodes.id CASCADE";
        // "c:0:node_id" is an index made by a CREATE INDEX statement (origin c, not unique);
        // "pk:1" is the unique index SQLite makes for the composite primary key.
        QTest::newRow("group_members")
            << "group_members"
            << "group_id TEXT notnull pk1, node_id TEXT notnull pk2, offset_x REAL notnull =0, "
               "offset_y REAL notnull =0"
            << "c:0:node_id; pk:1:group_id,node_id" << "group_id->nodes.id CASCADE; node_id->nodes.id CASCADE";
        QTest::newRow("edges")
            << "edges"
            << "id TEXT pk1, src TEXT, dst TEXT, label TEXT, show_label INTEGER, hypothesis INTEGER, "
               "type TEXT, direction TEXT, description TEXT, valid_start TEXT, valid_end TEXT, "
               "color TEXT, width REAL, visible INTEGER"
            << "c:0:dst; c:0:src; pk:1:id" << "";
        QTest::newRow("edge_attrs")
            << "edge_attrs" << "id TEXT pk1, edge_id TEXT, k TEXT, v TEXT"
            << "pk:1:id; u:1:edge_id,k,v" << "edge_id->edges.id CASCADE";
        QTest::newRow("api_keys")
            << "api_keys" << "key TEXT pk1, role TEXT notnull, created_at TEXT notnull, last_used TEXT"
            << "pk:1:key" << "";
        // No index at all: an INTEGER PRIMARY KEY is the rowid itself, so SQLite makes no index
        // for it.
        QTest::newRow("maps")
            << "maps"
            << "id INTEGER pk1, file TEXT, uuid TEXT, label TEXT, description TEXT, x REAL, y REAL, "
               "rotation REAL, z REAL, w REAL, h REAL, anchored INTEGER, show_grid INTEGER, "
               "grid_step INTEGER, grid_width REAL, grid_color TEXT, anonymize INTEGER"
            << "" << "";
        // Same rowid key as maps, plus one UNIQUE constraint on uuid, which shows as origin "u".
        QTest::newRow("shapes")
            << "shapes"
            << "id INTEGER pk1, uuid TEXT, kind TEXT, x REAL, y REAL, w REAL, h REAL, px REAL, py REAL, "
               "z REAL, rotation REAL, label TEXT, desc_html TEXT, fill TEXT, pen_color TEXT, "
               "pen_width REAL, locked INTEGER"
            << "u:1:uuid" << "";
        QTest::newRow("scene_options") << "scene_options" << "key TEXT pk1, value TEXT" << "pk:1:key" << "";
    }
    void schemaTables()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QFETCH(QString, indexes);
        QFETCH(QString, foreignKeys);
        auto store = openStore();
        QSqlQuery q(store->database());

        QStringList cols;
        // table_info gives cid, name, type, notnull, dflt_value and pk in that order; for
        // group_members' offset_x it builds "offset_x REAL notnull =0".
        QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        while (q.next()) {
            QString c = q.value(1).toString() + ' ' + q.value(2).toString();
            if (q.value(3).toInt())
                c += QStringLiteral(" notnull");
            if (!q.value(4).isNull())
                c += " =" + q.value(4).toString();
            // pk is the column's position in the primary key, counting from 1, so node_medias
            // gives "node_id TEXT pk1" and "name TEXT pk2".
            if (q.value(5).toInt())
                c += " pk" + q.value(5).toString();
            cols << c;
        }
        QCOMPARE(cols.join(QStringLiteral(", ")), columns);

        QStringList idx;
        // index_list gives seq, name, unique and origin; the kind is built as origin then unique,
        // for example "u:1".
        QVERIFY(q.exec(QStringLiteral("PRAGMA index_list(%1)").arg(table)));
        QList<QPair<QString, QString>> found;
        while (q.next())
            found.append({q.value(1).toString(), q.value(3).toString() + ':' + q.value(2).toString()});
        for (const auto &[name, kind] : found) {
            QStringList names;
            QSqlQuery info(store->database());
            // index_info lists the indexed columns in index order, with the name in column 2, so
            // the UNIQUE on node_attrs reads "node_id,k,v".
            QVERIFY(info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(name)));
            while (info.next())
                names << info.value(2).toString();
            idx << kind + ':' + names.join(',');
        }
        // Sorted so the comparison does not depend on the order in which SQLite lists the indexes.
        idx.sort();
        QCOMPARE(idx.join(QStringLiteral("; ")), indexes);

        QStringList fks;
        // foreign_key_list gives id, seq, table, from, to, on_update and on_delete; each key is
        // written as from->table.to followed by the delete action.
        QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table)));
        while (q.next())
            fks << QStringLiteral("%1->%2.%3 %4").arg(q.value(3).toString(), q.value(2).toString(),
                                                      q.value(4).toString(), q.value(6).toString());
        fks.sort();
        QCOMPARE(fks.join(QStringLiteral("; ")), foreignKeys);
    }

    void schemaObjectsAndReopen()
    {
        QStringList before;
        {
            auto store = openStore();
            QVERIFY(store->database().isOpen());
            // The full SQL of every object, kept to compare with what a second open of the same
            // file reports.
            before = column(*store, QStringLiteral("SELECT type || ' ' || name || ': ' || sql FROM sqlite_master "
                                                   "WHERE name NOT LIKE 'sqlite_%' ORDER BY name"));
            QStringList names = column(*store, QStringLiteral("SELECT name FROM sqlite_master WHERE name NOT LIKE "
                                                              "'sqlite_%' ORDER BY type, name"));
            // Ordering by type, then name puts the three indexes before the ten tables.
            QCOMPARE(names, QStringList({"idx_edges_dst", "idx_edges_src", "idx_group_members_node", "api_keys", "edge_attrs", "edges",
                                         "group_members", "maps", "node_attrs", "node_medias", "nodes",
                                         "scene_options", "shapes"}));
            QCOMPARE(column(*store, "PRAGMA foreign_keys"), QStringList{"1"});
            // The store sets the "delete" journal mode and synchronous 1, SQLite's NORMAL level,
            // at each open.
            QCOMPARE(column(*store, "PRAGMA journal_mode"), QStringList{"delete"});
            QCOMPARE(column(*store, "PRAGMA synchronous"), QStringList{"1"});

            // A second open of an open store does nothing at all.
            QVERIFY(exec(*store, "PRAGMA foreign_keys=OFF"));
            QString error;
            QVERIFY(store->open(&error));
            QVERIFY(error.isEmpty());
            QCOMPARE(column(*store, "PRAGMA foreign_keys"), QStringList{"0"});
            QVERIFY(store->initSchema(&error));
        }
        // A new store on the existing file must leave every object's SQL as the first open made
        // it, so the schema step can run any number of times.
        auto again = openStore();
        QVERIFY(again->initSchema());
        QCOMPARE(column(*again, QStringLiteral("SELECT type || ' ' || name || ': ' || sql FROM sqlite_master "
                                               "WHERE name NOT LIKE 'sqlite_%' ORDER BY name")),
                 before);
    }

    void connectionsAreNamedPerStore()
    {
        QString firstName;
        {
            SqlProjectStore first(dbPath_);
            SqlProjectStore second(dbPath_);
            firstName = first.connectionName();
            QVERIFY(firstName.startsWith(QLatin1String("kalvio-")));
            QVERIFY(first.connectionName() != second.connectionName());
            // The name is a fixed prefix followed by the store object's address as an integer, so
            // two stores alive at once, even on the same file, never share a Qt connection name.
            QCOMPARE(first.connectionName(),
                     QStringLiteral("kalvio-%1").arg(reinterpret_cast<quintptr>(&first)));
            // The connection is registered at construction but stays closed until open() is
            // called.
            QVERIFY(QSqlDatabase::contains(firstName));
            QVERIFY(!first.database().isOpen());
            QVERIFY(first.open());
            QVERIFY(second.open());
        }
        // Destroying both stores removes the named connection from Qt's registry.
        QVERIFY(!QSqlDatabase::contains(firstName));
    }

    void openFailures()
    {
        {
            // The folder does not exist, so SQLite cannot create the file: open() fails with the
            // "SQLite open failed: " prefix and fails again on a second call.
            SqlProjectStore store(tmp_->filePath(QStringLiteral("absent/dossier/x.db")));
            QString error;
            QVERIFY(!store.open(&error));
            QVERIFY2(error.startsWith(QLatin1String("SQLite open failed: ")), qPrintable(error));
            QVERIFY(!store.open());
        }
        // 4096 bytes of 'x' are no SQLite header: the connection opens, then the schema step
        // fails, so the text starts with "initSchema() failed: " followed by SQLite's message.
        QVERIFY(writeTestFile(dbPath_, QByteArray(4096, 'x')));
        SqlProjectStore store(dbPath_);
        QString error;
        QVERIFY(!store.open(&error));
        QVERIFY2(error.startsWith(QLatin1String("initSchema() failed: file is not a database")), qPrintable(error));
        error.clear();
        // Called directly, initSchema() gives SQLite's message without the prefix that open()
        // adds.
        QVERIFY(!store.initSchema(&error));
        QVERIFY2(error.startsWith(QLatin1String("file is not a database")), qPrintable(error));
    }

    void runInTransaction()
    {
        auto store = openStore();
        QVERIFY(exec(*store, "INSERT INTO scene_options(key,value) VALUES('a','1')"));
        // The body writes twice, unchecked, then returns false: runInTransaction returns false and
        // rolls both writes back, so 'a' is still there and 'b' is not.
        QVERIFY(!store->runInTransaction([&] {
            exec(*store, "INSERT INTO scene_options(key,value) VALUES('b','2')");
            exec(*store, "DELETE FROM scene_options WHERE key='a'");
            return false;
        }));
        QCOMPARE(column(*store, "SELECT key FROM scene_options ORDER BY key"), QStringList{"a"});
        // A body returning true commits, and the call returns the body's answer.
        QVERIFY(store->runInTransaction([&] { return exec(*store, "INSERT INTO scene_options(key,value) VALUES('c','3')"); }));
        QCOMPARE(column(*store, "SELECT key FROM scene_options ORDER BY key"), QStringList({"a", "c"}));
    }

    // A commit refused (here a foreign key checked at the commit) leaves nothing of the
    // transaction and the connection ready for the next one.
    void refusedCommit()
    {
        auto store = openStore();
        // Runs once with runInTransaction and once with runInWriteTransaction; both must behave
        // alike.
        for (const bool write : {false, true}) {
            const auto body = [&] {
                // defer_foreign_keys moves the foreign key check to the commit, so the insert
                // naming a missing node succeeds and only the commit is refused.
                return exec(*store, "PRAGMA defer_foreign_keys=ON")
                    && exec(*store, "INSERT INTO node_links(node_id,is_link,path) VALUES('missing',1,'x')");
            };
            // node_links is made here with a foreign key to nodes; IF NOT EXISTS keeps the second
            // pass from failing.
            QVERIFY(exec(*store, "CREATE TABLE IF NOT EXISTS node_links(node_id TEXT PRIMARY KEY, is_link INTEGER, "
                                 "path TEXT, FOREIGN KEY(node_id) REFERENCES nodes(id) ON DELETE CASCADE)"));
            QVERIFY(write ? !store->runInWriteTransaction(body) : !store->runInTransaction(body));
            QCOMPARE(column(*store, "SELECT node_id FROM node_links"), QStringList());
            // The next transaction must succeed, which shows the refused commit left no
            // transaction open on the connection.
            const auto next = [&] { return exec(*store, "INSERT INTO scene_options(key,value) VALUES('n','1')"); };
            QVERIFY(write ? store->runInWriteTransaction(next) : store->runInTransaction(next));
            // Empties the table so the second pass starts as the first did.
            QVERIFY(exec(*store, "DELETE FROM scene_options"));
        }
    }

    void projectFolders()
    {
        // ensureProjectFolders takes the folder as an argument; the store's own database path
        // plays no part here.
        SqlProjectStore store(dbPath_);
        const QString deep = tmp_->filePath(QStringLiteral("nouveau/projet"));
        // Makes the missing parents too; a second call on folders that already exist succeeds as
        // well.
        QVERIFY(store.ensureProjectFolders(deep));
        QVERIFY(QFileInfo(deep + "/nodes").isDir());
        QVERIFY(QFileInfo(deep + "/maps").isDir());
        QVERIFY(store.ensureProjectFolders(deep));

        QString error;
        const QString file = tmp_->filePath(QStringLiteral("fichier"));
        QVERIFY(writeTestFile(file, "x"));
        // A regular file stands where a parent should be, so the main folder cannot be made, and
        // the error gives the full path asked for.
        QVERIFY(!store.ensureProjectFolders(file + "/sous", &error));
        QCOMPARE(error, QStringLiteral("Impossible de créer le dossier principal: %1").arg(file + "/sous"));

        const QString blocked = tmp_->filePath(QStringLiteral("bloque"));
        // The main folder can be made, but a file named "maps" blocks the sub-folder, so the error
        // names the sub-folder instead.
        QVERIFY(writeTestFile(blocked + "/maps", "x"));
        QVERIFY(!store.ensureProjectFolders(blocked, &error));
        QCOMPARE(error, QStringLiteral("Impossible de créer: %1").arg(QDir(blocked).filePath("maps")));
    }

    // A copy into the project never replaces a file already there: a different file of that
    // name keeps it and the copy takes a free one; the same bytes, or the file itself, are used
    // as they are.
    void filesAreNeverReplaced()
    {
        const QString dir = project_ + "/nodes/n1";
        QVERIFY(writeTestFile(dir + "/a.txt", "ancien"));
        QVERIFY(writeTestFile(outside_ + "/a.txt", "nouveau"));
        QVERIFY(writeTestFile(outside_ + "/same/a.txt", "ancien"));
        ProjectFiles files(project_);
        QString stored;
        QString error;
        // Different bytes under a taken name: the copy goes to "a (2).txt", the stored path is
        // relative to the project, and the old file keeps its bytes.
        QVERIFY2(files.store(outside_ + "/a.txt", dir, &stored, &error), qPrintable(error));
        QCOMPARE(stored, QStringLiteral("nodes/n1/a (2).txt"));
        QCOMPARE(readTestFile(dir + "/a.txt"), QByteArray("ancien"));
        // Same bytes under the same name: no copy is made and the existing file is named.
        QVERIFY(files.store(outside_ + "/same/a.txt", dir, &stored, &error));
        QCOMPARE(stored, QStringLiteral("nodes/n1/a.txt"));
        // The source is the project file itself, named through "./": it is recognised as the same
        // file and used where it is.
        QVERIFY(files.store(dir + "/./a.txt", dir, &stored, &error));
        QCOMPARE(stored, QStringLiteral("nodes/n1/a.txt"));
        // A missing source is neither copied nor an error: its path is kept relative to the
        // project, so it reads "../dehors/absent.txt".
        QVERIFY(files.store(outside_ + "/absent.txt", dir, &stored, &error));
        QCOMPARE(stored, QStringLiteral("../dehors/absent.txt"));
        // Stored again, a file gives the same answer without a second copy; under another
        // name, it has a copy of its own.
        QVERIFY(files.store(outside_ + "/a.txt", dir, &stored, &error));
        QCOMPARE(stored, QStringLiteral("nodes/n1/a (2).txt"));
        // The last argument gives the target file name, so the same source gets a copy of its own
        // as "b.txt".
        QVERIFY(files.store(outside_ + "/a.txt", dir, &stored, &error, QStringLiteral("b.txt")));
        QCOMPARE(stored, QStringLiteral("nodes/n1/b.txt"));
        // created() lists only the files this object copied, in copy order; files reused or left
        // in place are not in it.
        QCOMPARE(files.created(), QStringList({dir + "/a (2).txt", dir + "/b.txt"}));
        QCOMPARE(readTestFile(dir + "/a (2).txt"), QByteArray("nouveau"));
    }

    // The copy's texts: a source that is gone (or no regular file) is named as such; any other
    // failure names both ends, and a file already at the target is never replaced.
    void copyIntoProjectTexts_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        // '#' stands for outside_ and '@' for project_; the test puts the real paths in before it
        // runs.
        QTest::newRow("source gone") << "#/parti.txt" << "@/nodes/n1/parti.txt" << "Fichier source introuvable: #/parti.txt";
        QTest::newRow("source is a folder") << "#/docs" << "@/nodes/n1/docs" << "Fichier source introuvable: #/docs";
        QTest::newRow("target folder missing") << "#/a.txt" << "@/absent/a.txt" << "Copie échouée de #/a.txt vers @/absent/a.txt";
        // pris.txt is written by the test beforehand, so the copy must fail instead of replacing
        // it.
        QTest::newRow("target taken") << "#/a.txt" << "@/nodes/n1/pris.txt" << "Copie échouée de #/a.txt vers @/nodes/n1/pris.txt";
        QTest::newRow("copied") << "#/a.txt" << "@/nodes/n1/a.txt" << "";
    }
    void copyIntoProjectTexts()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        // Replaces the placeholders in all three texts, the expected error included.
        for (QString *text : {&source, &target, &expected})
            text->replace('@', project_).replace('#', outside_);
        QVERIFY(writeTestFile(outside_ + "/a.txt", "a"));
        QVERIFY(QDir().mkpath(outside_ + "/docs"));
        QVERIFY(writeTestFile(project_ + "/nodes/n1/pris.txt", "pris"));
        QString error;
        // copyIntoProject returns true exactly when the row expects no error text.
        QCOMPARE(ProjectFiles::copyIntoProject(source, target, &error), expected.isEmpty());
        QCOMPARE(error, expected);
        // In every row the file already at pris.txt keeps its bytes.
        QCOMPARE(readTestFile(project_ + "/nodes/n1/pris.txt"), QByteArray("pris"));
        if (expected.isEmpty())
            QCOMPARE(readTestFile(target), QByteArray("a"));
    }

    void fullGraphSurvivesSaveAndLoad()
    {
        const Graph saved = fullGraph();
        auto store = openStore();
        QString error;
        // A successful save also leaves the error text empty, as the next check requires.
        QVERIFY2(store->saveGraph(saved, project_, &error), qPrintable(error));
        QVERIFY(error.isEmpty());
        Graph loaded;
        QVERIFY2(store->loadGraph(loaded, project_, &error), qPrintable(error));
        // graphDifference returns an empty text when both graphs match and otherwise describes the
        // differences, which QVERIFY2 prints.
        const QString diff = kalviotest::graphDifference(expectedAfterLoad(saved, loaded), loaded);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The row saved with an empty id came back with a non-blank one.
        QVERIFY(!loaded.edges.value("e1").attrs.at(2).id.trimmed().isEmpty());
        // e2 had no rows at all; its rows built from the map have ids too.
        QVERIFY(!loaded.edges.value("e2").attrs.at(0).id.isEmpty());

        // Saving what was loaded changes nothing, neither rows nor files.
        const QStringList files = filesBelow(project_);
        QVERIFY2(store->saveGraph(loaded, project_, &error), qPrintable(error));
        Graph reloaded;
        QVERIFY(store->loadGraph(reloaded, project_, &error));
        const QString again = kalviotest::graphDifference(loaded, reloaded);
        QVERIFY2(again.isEmpty(), qPrintable(again));
        // The second save made no new file and removed none.
        QCOMPARE(filesBelow(project_), files);
    }

    // A save stopped at any write step, by a failure or by a crash (the project copied as it
    // lies on disk at that moment, journal included), leaves the project it replaced: the same
    // records, and every media file with the bytes its digest names. No save removes a file,
    // not even one that no row names any more.
    void interruptedSaveLeavesTheProjectWhole_data()
    {
        // The save step at which the hook stops the save, as an int of SqlProjectStore::SaveStep.
        QTest::addColumn<int>("step");
        // Few changes: only the records that differ are written.
        QTest::addColumn<bool>("fewChanges");
        // Eight rows: each of the four steps, with and without the large batch of new nodes.
        for (bool few : {false, true}) {
            const char *how = few ? "few changes, " : "";
            QTest::addRow("%safter nodes", how) << int(SqlProjectStore::SaveStep::Nodes) << few;
            QTest::addRow("%safter medias", how) << int(SqlProjectStore::SaveStep::Medias) << few;
            QTest::addRow("%safter relations", how) << int(SqlProjectStore::SaveStep::Relations) << few;
            QTest::addRow("%safter the graph", how) << int(SqlProjectStore::SaveStep::Graph) << few;
        }
    }
    void interruptedSaveLeavesTheProjectWhole()
    {
        QFETCH(int, step);
        QFETCH(bool, fewChanges);
        auto store = openStore();
        QString error;
        // The first state, saved through fullGraph(), whose files the interrupted save must leave
        // whole.
        QVERIFY2(store->saveGraph(fullGraph(), project_, &error), qPrintable(error));
        Graph before;
        QVERIFY(store->loadGraph(before, project_, &error));
        // Paths relative to the project, compared with the list after the failure.
        const QStringList filesBefore = filesBelow(project_);

        // The next state: a media and the main image changed outside under the same names, a
        // node with its files gone, a new node with files, and (unless few changes) many rows
        // so that the transaction spills into the database file before its commit.
        Graph next = before;
        const QString aId = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
        writeTestFile(outside_ + "/v2/report.pdf", "PDF-2");
        writeTestFile(outside_ + "/v2/logo.png", "PNG-2");
        Node &a = next.nodes[aId];
        a.medias[0].file = outside_ + "/v2/report.pdf";
        a.mediaPath = outside_ + "/v2/logo.png";
        next.nodes.remove(QStringLiteral("member-2"));
        writeTestFile(outside_ + "/v2/new.txt", "new");
        // 400 new nodes with 200-character descriptions: with the page cache held to 10 pages,
        // SQLite has to write pages to the database file before the commit, so the crash copy
        // holds a changed file plus the journal that undoes it.
        for (int i = 0; i < (fewChanges ? 1 : 400); ++i) {
            Node n = makeNode(QStringLiteral("n%1").arg(i));
            n.description = QString(200, QLatin1Char('x'));
            // Only the first new node gets a main image and a media, so the save has new files to
            // copy in either mode.
            if (i == 0) {
                n.mediaPath = outside_ + "/v2/new.txt";
                Media m;
                m.name = QStringLiteral("m");
                m.file = outside_ + "/v2/new.txt";
                n.medias = {m};
            }
            next.nodes.insert(n.id, n);
        }
        // One removed edge, so the relation step deletes rows as well as writing them.
        next.edges.remove(QStringLiteral("e1"));

        exec(*store, QStringLiteral("PRAGMA cache_size=10"));
        const QString crashCopy = tmp_->filePath(QStringLiteral("crash"));
        bool stopped = false;
        // Called at each save step: every step but the chosen one passes; at that one the hook
        // copies the project tree as it lies on disk and returns false to stop the save.
        store->setStepHook([&](SqlProjectStore::SaveStep at) {
            if (int(at) != step)
                return true;
            stopped = true;
            copyTestTree(project_, crashCopy);
            return false;
        });
        QVERIFY(!store->saveGraph(next, project_, &error));
        QVERIFY(stopped);
        // A save stopped by the hook fails with this text.
        QCOMPARE(error, QStringLiteral("Enregistrement interrompu."));
        // Cleared so the later saves of this test run to their end.
        store->setStepHook({});

        // Failed: rolled back; the copies it made stay beside the files of the project, which
        // no row of it names.
        Graph after;
        QVERIFY(store->loadGraph(after, project_, &error));
        QString diff = kalviotest::graphDifference(before, after);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Files after the failure minus those before: what is left must be non-empty, since the
        // failed save copied new files in.
        QStringList leftByTheFailure = filesBelow(project_);
        for (const QString &file : filesBefore)
            QVERIFY2(leftByTheFailure.removeOne(file), qPrintable(file));
        QVERIFY(!leftByTheFailure.isEmpty());
        // After the rollback no row names those copies: the helper that lists unnamed files must
        // give exactly this list.
        QCOMPARE(unnamedStoreFiles(dbPath_), leftByTheFailure);
        // Every media file present must still match its stored digest.
        QCOMPARE(brokenMediaFiles(dbPath_), QStringList());

        // Killed: the copy opens on the previous state, its files whole.
        QVERIFY(QFileInfo::exists(crashCopy + "/enquete.kalvio.db-journal"));
        const QString crashDb = crashCopy + "/enquete.kalvio.db";
        {
            SqlProjectStore crashed(crashDb);
            QVERIFY2(crashed.openExisting(&error), qPrintable(error));
            Graph reopened;
            QVERIFY(crashed.loadGraph(reopened, crashCopy, &error));
            // The copy lives in another folder and loaded paths are absolute, so the expected
            // paths move from project_ to crashCopy.
            Graph expected = before;
            for (Node &n : expected.nodes) {
                n.mediaPath.replace(project_, crashCopy);
                for (Media &m : n.medias)
                    m.file.replace(project_, crashCopy);
            }
            diff = kalviotest::graphDifference(expected, reopened);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
        QCOMPARE(brokenMediaFiles(crashDb), QStringList());
        // Every file of the previous state has the same bytes in the copy as in the project.
        for (const QString &file : filesBefore)
            QVERIFY2(readTestFile(crashCopy + "/" + file) == readTestFile(project_ + "/" + file), qPrintable(file));
        // Reopened, changed and saved: the copies the killed save made, which no row names, stay.
        const QStringList leftByTheKill = unnamedStoreFiles(crashDb);
        QVERIFY(!leftByTheKill.isEmpty());
        {
            SqlProjectStore crashed(crashDb);
            Graph reopened;
            // openForSaving, then a load and a save of the crashed copy with one label changed.
            QVERIFY2(crashed.openForSaving(&error) && crashed.loadGraph(reopened, crashCopy, &error), qPrintable(error));
            reopened.nodes[QStringLiteral("member-2")].label = QStringLiteral("revu");
            QVERIFY2(crashed.saveGraph(reopened, crashCopy, &error), qPrintable(error));
        }
        // That save removed none of the copies the killed save had left.
        QCOMPARE(unnamedStoreFiles(crashDb), leftByTheKill);
        QCOMPARE(brokenMediaFiles(crashDb), QStringList());

        // The same save through: the new state's files are whole, the old state's stay.
        QVERIFY2(store->saveGraph(next, project_, &error), qPrintable(error));
        QCOMPARE(brokenMediaFiles(dbPath_), QStringList());
        QVERIFY(store->loadGraph(after, project_, &error));
        // The new state names the new bytes, copied under other names.
        QCOMPARE(readTestFile(after.nodes.value(aId).mediaPath), QByteArray("PNG-2"));
        QCOMPARE(readTestFile(after.nodes.value(aId).medias.value(0).file), QByteArray("PDF-2"));
        for (const QString &file : filesBefore)
            QVERIFY2(QFileInfo::exists(project_ + "/" + file), qPrintable(file));
        // The files copied for the first state keep their original names and bytes, so the changed
        // files took free names.
        QCOMPARE(readTestFile(project_ + "/nodes/" + aId + "/medias/report.pdf"), QByteArray("PDF-1"));
        QCOMPARE(readTestFile(project_ + "/nodes/" + aId + "/logo.png"), QByteArray("PNG-DATA"));
    }

    void saveAndLoadTellTheirProgress()
    {
        const Graph saved = fullGraph();
        auto store = openStore();
        QStringList phases;
        // Called as (phase, done, total); returning true lets the work go on.
        store->setProgress([&](const QString &phase, qint64 done, qint64 total) {
            // Each phase ends on its last row.
            if (done == total)
                phases << QStringLiteral("%1 %2").arg(phase).arg(total);
            return true;
        });
        QString error;
        QVERIFY2(store->saveGraph(saved, project_, &error), qPrintable(error));
        // fullGraph has 3 nodes and 2 edges: the node, node attribute and media phases each end at
        // 3, the two relation phases at 2.
        const int nodes = saved.nodes.size();
        const int edges = saved.edges.size();
        QCOMPARE(phases, QStringList({QStringLiteral("Enregistrement des nœuds %1").arg(nodes),
                                      QStringLiteral("Enregistrement des attributs des nœuds %1").arg(nodes),
                                      QStringLiteral("Enregistrement des médias %1").arg(nodes),
                                      QStringLiteral("Enregistrement des relations %1").arg(edges),
                                      QStringLiteral("Enregistrement des attributs des relations %1").arg(edges)}));

        phases.clear();
        Graph loaded;
        QVERIFY2(store->loadGraph(loaded, project_, &error), qPrintable(error));
        // A load ends its node phase first; other phases may follow in any order before or after
        // the relations.
        QCOMPARE(phases.first(), QStringLiteral("Chargement des nœuds %1").arg(nodes));
        QVERIFY(phases.contains(QStringLiteral("Chargement des relations %1").arg(edges)));

        // A load told to stop says so; the caller throws the half-filled graph away.
        store->setProgress([](const QString &, qint64, qint64) { return false; });
        QVERIFY(!store->loadGraph(loaded, project_, &error));
        QCOMPARE(error, QStringLiteral("Chargement annulé"));
        // A save goes to its end whatever the answer.
        QVERIFY2(store->saveGraph(saved, project_, &error), qPrintable(error));
        // Cleared, so the last load runs with no callback.
        store->setProgress({});
        QVERIFY(store->loadGraph(loaded, project_, &error));
        QCOMPARE(loaded.nodes.size(), nodes);
    }

    void storedValues_data()
    {
        // Each row saves the graph built in storedValues, then runs its SQL; quote() tells NULL
        // from text.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("node word hexagone") << "SELECT quote(shape) FROM nodes WHERE id='n-hex'" << "'hexagone'";
        QTest::newRow("node word carré") << "SELECT shape FROM nodes WHERE id='n-square'" << "carré";
        // NodeShape(42) is outside the enum: it is stored as the word of the default shape.
        QTest::newRow("node shape out of range") << "SELECT quote(shape) FROM nodes WHERE id='n-odd'" << "'cercle'";
        QTest::newRow("default colour") << "SELECT quote(color) FROM nodes WHERE id='n-square'" << "'#f5f5f5'";
        // Alpha 0x40 is dropped: only #rrggbb is kept.
        QTest::newRow("colour alpha dropped") << "SELECT quote(color) FROM nodes WHERE id='n-hex'" << "'#12abcd'";
        // An invalid QColor is stored as NULL, not as a colour text.
        QTest::newRow("invalid colour") << "SELECT quote(color) FROM nodes WHERE id='n-odd'" << "NULL";
        QTest::newRow("null label") << "SELECT quote(label) FROM nodes WHERE id='n-odd'" << "NULL";
        QTest::newRow("empty label") << "SELECT quote(label) FROM nodes WHERE id='n-square'" << "''";
        QTest::newRow("default type") << "SELECT quote(type) FROM nodes WHERE id='n-odd'" << "''";
        QTest::newRow("null media path") << "SELECT quote(media_path) FROM nodes WHERE id='n-odd'" << "NULL";
        QTest::newRow("unset dates") << "SELECT quote(valid_start) || quote(valid_end) FROM nodes WHERE id='n-odd'" << "NULLNULL";
        // A UTC time is written with "Z", a time with an offset keeps it as "+02:00", and seconds
        // are always written.
        QTest::newRow("dates") << "SELECT valid_start || ' ' || valid_end FROM nodes WHERE id='n-hex'"
                               << "2024-01-02T03:04:00Z 2024-06-01T12:00:00+02:00";
        // n-hex has show_label false, anchored true, visible false, hypothesis true, which
        // concatenates to "0101".
        QTest::newRow("flags") << "SELECT show_label || anchored || visible || hypothesis FROM nodes WHERE id='n-hex'" << "0101";
        // An untouched node stores show_label 1, anchored 0, visible 1, hypothesis 0.
        QTest::newRow("default flags") << "SELECT show_label || anchored || visible || hypothesis FROM nodes WHERE id='n-odd'" << "1010";
        // Flags are integers; size and x stay reals even when set to whole numbers (2 and 1).
        QTest::newRow("flags are integers") << "SELECT typeof(visible) || typeof(size) || typeof(x) FROM nodes WHERE id='n-hex'" << "integerrealreal";
        QTest::newRow("geo unset") << "SELECT quote(geo_lat) || quote(geo_lon) FROM nodes WHERE id='n-odd'" << "NULLNULL";
        QTest::newRow("geo set") << "SELECT geo_lat || ' ' || geo_lon FROM nodes WHERE id='n-hex'" << "-33.5 151.25";
        QTest::newRow("direction directed") << "SELECT direction FROM edges WHERE id='d0'" << "directed";
        QTest::newRow("direction inverse") << "SELECT direction FROM edges WHERE id='d1'" << "directed_inv";
        QTest::newRow("direction undirected") << "SELECT direction FROM edges WHERE id='d2'" << "undirected";
        QTest::newRow("direction none") << "SELECT direction FROM edges WHERE id='d3'" << "none";
        // EdgeDirection(9) is out of range and stored as "none".
        QTest::newRow("direction out of range") << "SELECT direction FROM edges WHERE id='d9'" << "none";
        // An unset edge colour is NULL, unlike a node's, which stores the default colour.
        QTest::newRow("edge default colour") << "SELECT quote(color) FROM edges WHERE id='d0'" << "NULL";
        QTest::newRow("edge colour") << "SELECT color FROM edges WHERE id='d1'" << "#00ff7f";
        // Default width 1.8 followed by show_label 1, hypothesis 0, visible 1.
        QTest::newRow("edge values") << "SELECT width || show_label || hypothesis || visible FROM edges WHERE id='d0'" << "1.8101";
        // A media whose file is missing gets no digest, but its date is still stored, seconds
        // included.
        QTest::newRow("media date and checksum")
            << "SELECT quote(date) || ' ' || quote(sha256) FROM node_medias WHERE name='absente'"
            << "'2024-02-29T23:59:59Z' NULL";
        QTest::newRow("media without date") << "SELECT quote(date) FROM node_medias WHERE name='ressource'" << "NULL";
    }
    void storedValues()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        Graph g;
        Node hex;
        hex.id = QStringLiteral("n-hex");
        hex.shape = NodeShape::Hexagon;
        hex.color = QColor(0x12, 0xab, 0xcd, 0x40);
        hex.validity.start = utc(2024, 1, 2, 3, 4);
        hex.validity.end = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200);
        hex.showLabel = false;
        hex.visible = false;
        hex.anchored = true;
        hex.hypothesis = true;
        hex.geoLat = -33.5;
        hex.geoLon = 151.25;
        hex.size = 2;
        hex.pos = QPointF(1, 2);
        Media missing;
        missing.name = QStringLiteral("absente");
        missing.file = outside_ + "/absent.pdf";
        // Adds 59 seconds, so the stored text shows seconds are kept.
        missing.date = utc(2024, 2, 29, 23, 59).addSecs(59);
        Media resource;
        resource.name = QStringLiteral("ressource");
        // A Qt resource path is no project file: stored as it is.
        resource.file = QStringLiteral(":/icons/x.png");
        hex.medias = {missing, resource};
        Node square;
        square.id = QStringLiteral("n-square");
        square.shape = NodeShape::Square;
        square.label = QStringLiteral("");
        Node odd;
        odd.id = QStringLiteral("n-odd");
        odd.shape = NodeShape(42);
        odd.color = QColor();
        for (const Node &n : {hex, square, odd})
            g.nodes.insert(n.id, n);
        // Directions 0 to 3 and one out of range; only d1 gets a colour.
        for (int d : {0, 1, 2, 3, 9}) {
            Edge e;
            e.id = QStringLiteral("d%1").arg(d);
            e.direction = EdgeDirection(d);
            if (d == 1)
                e.color = QColor(0x00, 0xff, 0x7f);
            g.edges.insert(e.id, e);
        }
        auto store = openStore();
        QString error;
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
        QCOMPARE(column(*store, sql), QStringList{expected});
    }

    void loadConversions()
    {
        auto store = openStore();
        // Foreign keys off, so rows may name owners that do not exist, as another program could
        // write them.
        QVERIFY(exec(*store, "PRAGMA foreign_keys=OFF"));
        for (const char *sql : {
                 "INSERT INTO nodes(id,label,shape,color,size,media_path,show_label,visible,x,y,geo_lat,geo_lon,valid_start) "
                 "VALUES('n1','un',' Carré ',NULL,NULL,'nodes/n1/a.png',NULL,NULL,NULL,NULL,NULL,NULL,'pas une date')",
                 "INSERT INTO nodes(id,shape,color,media_path,visible,geo_lat,valid_end) "
                 "VALUES('n2','OCTAGON','nonsense','/abs/b.png',7,0,'2024-03-01T10:00:00Z')",
                 "INSERT INTO nodes(id,media_path) VALUES('n3','qrc:/x.png')",
                 // Attribute rows of several owners, interleaved, with rows of no owner between.
                 "INSERT INTO node_attrs(id,node_id,k,v) VALUES('a1','n1','k','1')",
                 "INSERT INTO node_attrs(id,node_id,k,v) VALUES('a2','n1','j','2')",
                 "INSERT INTO node_attrs(id,node_id,k,v) VALUES('x1','absent','k','v')",
                 "INSERT INTO node_attrs(id,node_id,k,v) VALUES('a3','n2','k','3')",
                 "INSERT INTO node_attrs(id,node_id,k,v) VALUES('a4','n1','k','4')",
                 "INSERT INTO node_medias(node_id,name,file,date,sha256) VALUES('n1','m','nodes/n1/medias/m.pdf','','abc')",
                 "INSERT INTO node_medias(node_id,name,file,date) VALUES('absent','m','x',NULL)",
                 "INSERT INTO edges(id,src,dst,direction,color,width,visible,show_label) "
                 "VALUES('e1','n1','ghost','Directed',NULL,NULL,NULL,NULL)",
                 "INSERT INTO edges(id,direction,color) VALUES('e2','directed_inv','#ff0000')",
                 "INSERT INTO edge_attrs(id,edge_id,k,v) VALUES('r1','e1','k','A')",
                 "INSERT INTO edge_attrs(id,edge_id,k,v) VALUES('r2','e1','k','B')",
                 "INSERT INTO edge_attrs(id,edge_id,k,v) VALUES('r3','absent','k','C')",
                 "INSERT INTO edge_attrs(id,edge_id,k,v) VALUES('r4','e2','k','D')",
                 "INSERT INTO edge_attrs(id,edge_id,k,v) VALUES('r5','absent','k','F')",
                 "INSERT INTO edge_attrs(id,edge_id,k,v) VALUES('r6','e1','m','E')",
                 "INSERT INTO group_members(group_id,node_id,offset_x,offset_y) VALUES('n2','n2',1,2)",
                 "INSERT INTO group_members(group_id,node_id,offset_x,offset_y) VALUES('n2','n1',3,4)"}) {
            QVERIFY(exec(*store, QString::fromUtf8(sql)));
        }
        // A group row whose group is no node: the load must not invent a node for it, so only
        // three nodes come back.
        QVERIFY(exec(*store, "INSERT INTO group_members(group_id,node_id) VALUES('absent','n1')"));

        Graph g;
        // A node already in the graph before the load; the load clears the graph first, so it is
        // gone afterwards.
        g.nodes.insert(QStringLiteral("stale"), Node());
        QString error;
        QVERIFY(store->loadGraph(g, project_, &error));
        QCOMPARE(g.nodes.size(), 3);
        const Node n1 = g.nodes.value("n1");
        // ' Carré ' and 'OCTAGON' still load as Square and Octagon, whereas the direction text
        // 'Directed' loads as None.
        QCOMPARE(n1.shape, NodeShape::Square);
        QVERIFY(!n1.color.isValid());
        QCOMPARE(n1.size, 0.0);
        // Relative paths are resolved against the project folder.
        QCOMPARE(n1.mediaPath, project_ + "/nodes/n1/a.png");
        // NULL flags load as false, unlike the defaults a save writes.
        QVERIFY(!n1.showLabel && !n1.visible);
        QCOMPARE(n1.pos, QPointF());
        QVERIFY(!n1.geoLat && !n1.geoLon);
        // 'pas une date' cannot be parsed, so the start is unset; an empty date text of a media
        // loads unset too.
        QVERIFY(!n1.validity.start);
        QCOMPARE(n1.medias.size(), 1);
        QCOMPARE(n1.medias.at(0).file, project_ + "/nodes/n1/medias/m.pdf");
        QVERIFY(!n1.medias.at(0).date);
        QCOMPARE(n1.medias.at(0).sha256, QStringLiteral("abc"));
        // n1 gets a1, a2 and a4 in insertion order although another owner's rows come between:
        // rows are grouped by owner and keep their order.
        QCOMPARE(n1.attrs.size(), 3);
        QCOMPARE(n1.attrs.at(0).id, QStringLiteral("a1"));
        QCOMPARE(n1.attrs.at(1).key, QStringLiteral("j"));
        QCOMPARE(n1.attrs.at(2).value, QStringLiteral("4"));
        QCOMPARE(g.nodes.value("n2").attrs.size(), 1);
        QCOMPARE(g.nodes.value("n2").attrs.at(0).id, QStringLiteral("a3"));
        // The row ('n2','n1',3,4) makes n2 the parent of n1 with offset (3, 4).
        QCOMPARE(n1.parentGroup, QStringLiteral("n2"));
        QCOMPARE(n1.groupOffset, QPointF(3, 4));

        const Node n2 = g.nodes.value("n2");
        QCOMPARE(n2.shape, NodeShape::Octagon);
        QVERIFY(!n2.color.isValid());
        // A path outside the project is never read: the node comes without it, and the load says so.
        QVERIFY(n2.mediaPath.isEmpty());
        // Each refused path is reported as a text naming the node and the path.
        QCOMPARE(store->refusedPaths(), QStringList{QStringLiteral("Nœud « n2 » : image /abs/b.png")});
        // Any non-zero integer is true: 7 loads as visible.
        QVERIFY(n2.visible);
        // geo_lat 0 is a set value, distinct from the NULL geo_lon.
        QVERIFY(n2.geoLat && *n2.geoLat == 0.0 && !n2.geoLon);
        QCOMPARE(*n2.validity.end, utc(2024, 3, 1, 10));
        // The group row naming the group itself would hide it: the load drops it and says so.
        QVERIFY(n2.isGroup);
        QCOMPARE(n2.groupMembers, QStringList({"n1"}));
        QVERIFY(n2.parentGroup.isEmpty());
        // One note, for the dropped row naming the group itself.
        QCOMPARE(store->loadNotes().size(), 1);
        // A qrc: path is kept as it is, like a Qt resource path.
        QCOMPARE(g.nodes.value("n3").mediaPath, QStringLiteral("qrc:/x.png"));
        QVERIFY(g.nodes.value("n3").attrs.isEmpty());

        QCOMPARE(g.edges.size(), 2);
        const Edge e1 = g.edges.value("e1");
        QCOMPARE(e1.direction, EdgeDirection::None);
        QCOMPARE(e1.dst, QStringLiteral("ghost"));
        QVERIFY(!e1.color.isValid());
        QCOMPARE(e1.width, 0.0);
        QVERIFY(!e1.visible && !e1.showLabel);
        // r1, r2 and r6 in insertion order; the map takes the first value of each key, so k is
        // "A", not "B".
        QCOMPARE(e1.attrs.size(), 3);
        QCOMPARE(e1.attrs.at(1).value, QStringLiteral("B"));
        QCOMPARE(e1.attrs.at(2).id, QStringLiteral("r6"));
        QCOMPARE(e1.attrMap, (QMap<QString, QVariant>{{QStringLiteral("k"), QStringLiteral("A")},
                                                      {QStringLiteral("m"), QStringLiteral("E")}}));
        QCOMPARE(g.edges.value("e2").attrs.size(), 1);
        QCOMPARE(g.edges.value("e2").attrs.at(0).value, QStringLiteral("D"));
        QCOMPARE(g.edges.value("e2").direction, EdgeDirection::DirectedInverse);
        QCOMPARE(g.edges.value("e2").color, QColor(Qt::red));
    }

    void loadEmptyAndBrokenDatabases()
    {
        auto store = openStore();
        Graph g;
        QString error;
        // A new, empty database loads as an empty graph with no error.
        QVERIFY(store->loadGraph(g, project_, &error));
        QVERIFY(g.nodes.isEmpty() && g.edges.isEmpty() && error.isEmpty());

        QVERIFY(exec(*store, "INSERT INTO nodes(id) VALUES('kept')"));
        QVERIFY(exec(*store, "DROP TABLE node_medias"));
        // A missing table fails the load with SQLite's message; the nodes read before the failure
        // stay in the graph, which the caller must discard.
        QVERIFY(!store->loadGraph(g, project_, &error));
        QVERIFY2(error.startsWith(QLatin1String("no such table: node_medias")), qPrintable(error));
        QVERIFY(g.nodes.contains("kept"));
    }

    // Investigation links live in a table of their own that only a save makes: an older
    // project (without it) opens and loads without a change to its file.
    void investigationLinksAndOlderProjects()
    {
        const QString schemaOf = QStringLiteral("SELECT name FROM sqlite_master ORDER BY name");
        QStringList olderSchema;
        {
            auto store = openStore();
            QVERIFY(exec(*store, "INSERT INTO nodes(id, label) VALUES('old', 'ancien')"));
            olderSchema = column(*store, schemaOf);
            QVERIFY(!olderSchema.contains(QStringLiteral("node_links")));
        }
        // The file's bytes once the first store is closed, compared after a second open and load.
        const QByteArray olderFile = readTestFile(dbPath_);
        {
            auto store = openStore();
            Graph g;
            QString error;
            QVERIFY2(store->loadGraph(g, project_, &error), qPrintable(error));
            QCOMPARE(g.nodes.value(QStringLiteral("old")).label, QStringLiteral("ancien"));
            QVERIFY(!g.nodes.value(QStringLiteral("old")).isInvestigationLink);
            // Loading did not create node_links or any other object.
            QCOMPARE(column(*store, schemaOf), olderSchema);
        }
        QCOMPARE(readTestFile(dbPath_), olderFile);

        // Saved, the links come back; a node without one gets no row; an unticked link keeps
        // its path.
        Graph g;
        Node linked = makeNode(QStringLiteral("linked"));
        linked.isInvestigationLink = true;
        linked.investigationPath = outside_ + "/Autre/Autre.kalvio.db";
        Node unticked = makeNode(QStringLiteral("unticked"));
        unticked.investigationPath = QStringLiteral("/enquetes/B.db");
        addNode(g, linked);
        addNode(g, unticked);
        addNode(g, makeNode(QStringLiteral("plain")));
        auto store = openStore();
        QString error;
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
        // linked has is_link 1, unticked 0 with its path kept, and plain no row at all.
        QCOMPARE(column(*store, "SELECT node_id || '|' || is_link || '|' || path FROM node_links ORDER BY node_id"),
                 (QStringList{"linked|1|" + linked.investigationPath, "unticked|0|/enquetes/B.db"}));
        Graph loaded;
        QVERIFY2(store->loadGraph(loaded, project_, &error), qPrintable(error));
        const QString diff = kalviotest::graphDifference(g, loaded);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // A node saved without its link loses the row.
        g.nodes[QStringLiteral("linked")].isInvestigationLink = false;
        g.nodes[QStringLiteral("linked")].investigationPath.clear();
        QVERIFY(store->saveGraph(g, project_));
        QCOMPARE(column(*store, "SELECT node_id FROM node_links"), QStringList{"unticked"});
    }

    void savingEmptyGraph()
    {
        auto store = openStore();
        Graph g = fullGraph();
        QVERIFY(store->saveGraph(g, project_));
        // Saving an empty graph empties every graph table.
        QVERIFY(store->saveGraph(Graph(), project_));
        for (const char *table : {"nodes", "node_attrs", "node_medias", "group_members", "edges", "edge_attrs"})
            QCOMPARE(column(*store, QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringList{"0"});
        const QString fresh = tmp_->filePath(QStringLiteral("vide"));
        // A store on "vide.db" saving into a "vide" folder that does not exist yet: the save makes
        // the folder with "nodes" and "maps".
        SqlProjectStore other(fresh + ".db");
        QVERIFY(other.open());
        QVERIFY(other.saveGraph(Graph(), fresh));
        QVERIFY(QFileInfo(fresh + "/nodes").isDir() && QFileInfo(fresh + "/maps").isDir());
    }

    void mainImageRule()
    {
        writeTestFile(outside_ + "/photo.jpg", "v1");
        Graph g;
        Node n;
        n.id = QStringLiteral("n1");
        n.mediaPath = outside_ + "/photo.jpg";
        g.nodes.insert(n.id, n);
        Node other;
        other.id = QStringLiteral("n2");
        g.nodes.insert(other.id, other);
        Node res;
        res.id = QStringLiteral("n3");
        // A Qt resource path is stored as it is.
        res.mediaPath = QStringLiteral(":/icons/ip.svg");
        g.nodes.insert(res.id, res);
        Node missing;
        missing.id = QStringLiteral("n4");
        // A path inside the project whose file is missing: kept, stored relative, with no copy.
        missing.mediaPath = project_ + "/ailleurs/absent.png";
        g.nodes.insert(missing.id, missing);

        auto store = openStore();
        QVERIFY(store->saveGraph(g, project_));
        auto stored = [&](const char *id) {
            return column(*store, QStringLiteral("SELECT media_path FROM nodes WHERE id='%1'").arg(id)).value(0);
        };
        QCOMPARE(stored("n1"), QStringLiteral("nodes/n1/photo.jpg"));
        QCOMPARE(readTestFile(project_ + "/nodes/n1/photo.jpg"), QByteArray("v1"));
        QCOMPARE(stored("n3"), QStringLiteral(":/icons/ip.svg"));
        QCOMPARE(stored("n4"), QStringLiteral("ailleurs/absent.png"));

        // Saved again unchanged, the copy is kept. Changed outside, the new content goes under
        // a free name, and the copy only the previous save named stays.
        QVERIFY(store->saveGraph(g, project_));
        QCOMPARE(stored("n1"), QStringLiteral("nodes/n1/photo.jpg"));
        writeTestFile(outside_ + "/photo.jpg", "v2");
        QVERIFY(store->saveGraph(g, project_));
        // The changed outside file now differs from the copy, so it goes to "photo (2).jpg" and
        // the first copy keeps "v1".
        QCOMPARE(stored("n1"), QStringLiteral("nodes/n1/photo (2).jpg"));
        QCOMPARE(readTestFile(project_ + "/nodes/n1/photo (2).jpg"), QByteArray("v2"));
        QCOMPARE(readTestFile(project_ + "/nodes/n1/photo.jpg"), QByteArray("v1"));

        // After a reload the path names the copy, which stays as it is; an image in another
        // node's folder is copied into this node's folder.
        Graph loaded;
        QString error;
        QVERIFY(store->loadGraph(loaded, project_, &error));
        QCOMPARE(loaded.nodes.value("n1").mediaPath, project_ + "/nodes/n1/photo (2).jpg");
        // A relative path into another node's folder: the save copies the file into n2's own
        // folder under the same name.
        loaded.nodes[QStringLiteral("n2")].mediaPath = QStringLiteral("nodes/n1/photo (2).jpg");
        QVERIFY(store->saveGraph(loaded, project_, &error));
        // The source copy in n1's folder is left as it was.
        QCOMPARE(readTestFile(project_ + "/nodes/n1/photo (2).jpg"), QByteArray("v2"));
        QCOMPARE(stored("n2"), QStringLiteral("nodes/n2/photo (2).jpg"));
        QCOMPARE(readTestFile(project_ + "/nodes/n2/photo (2).jpg"), QByteArray("v2"));
    }

    void attributeRowIds()
    {
        Graph g;
        Node n;
        n.id = QStringLiteral("n");
        // An empty and a whitespace-only id are replaced; " keep " is stored with its spaces.
        n.attrs = {attr("", "a", "1"), attr("  ", "b", "2"), attr(" keep ", "c", "3")};
        g.nodes.insert(n.id, n);
        Edge listed;
        listed.id = QStringLiteral("listed");
        listed.attrs = {attr("l1", "x", "1")};
        // When the list has rows, they are written and the map is ignored.
        listed.attrMap = {{QStringLiteral("ignored"), 1}};
        g.edges.insert(listed.id, listed);
        Edge mapped;
        mapped.id = QStringLiteral("mapped");
        // Only a map: rows are written in key order, "a" before "b", and the integer 2 is stored
        // as "2".
        mapped.attrMap = {{QStringLiteral("b"), 2}, {QStringLiteral("a"), QStringLiteral("un")}};
        g.edges.insert(mapped.id, mapped);

        auto store = openStore();
        QVERIFY(store->saveGraph(g, project_));
        const QString nodeIds = "SELECT id FROM node_attrs ORDER BY k";
        const QStringList first = column(*store, nodeIds);
        QCOMPARE(first.size(), 3);
        QCOMPARE(first.at(2), QStringLiteral(" keep "));
        // An id made by the save has the form of a UUID.
        QVERIFY(QUuid::fromString(first.at(0)).isNull() == false);
        QCOMPARE(column(*store, "SELECT k || '=' || v FROM edge_attrs WHERE edge_id='listed'"), QStringList{"x=1"});
        QCOMPARE(column(*store, "SELECT k || '=' || v FROM edge_attrs WHERE edge_id='mapped' ORDER BY rowid"),
                 QStringList({"a=un", "b=2"}));
        // An attribute without an id gets the same one at every save (derived from its owner,
        // key and value), so a save of an unchanged graph finds its rows unchanged.
        const QStringList rowsBefore = column(*store, "SELECT rowid FROM node_attrs ORDER BY k");
        QVERIFY(store->saveGraph(g, project_));
        const QStringList second = column(*store, nodeIds);
        QCOMPARE(second, first);
        QCOMPARE(column(*store, "SELECT rowid FROM node_attrs ORDER BY k"), rowsBefore); // not written again
        // The two rows saved without ids get different ids, as their keys differ.
        QVERIFY(first.at(0) != first.at(1));
        QCOMPARE(column(*store, "SELECT id FROM edge_attrs WHERE edge_id='mapped' ORDER BY rowid").size(), 2);
    }

    // A row is known in a tab by its id: a load gives every row one of its own, those a file
    // written elsewhere lacks (NULL, blank) the one the next save writes, and the record-level
    // read of the REST API the same ones. Medias get an identity each.
    void rowIdsOfALoad()
    {
        Graph g;
        Node n = makeNode(QStringLiteral("n"));
        n.attrs = {attr("r1", "a", "1"), attr("r2", "b", "2"), attr("r3", "c", "3")};
        // Two medias saved without files; after the load each must carry an id of its own.
        n.medias = {Media{QStringLiteral("m1"), {}, {}, {}, {}, {}, {}, {}},
                    Media{QStringLiteral("m2"), {}, {}, {}, {}, {}, {}, {}}};
        g.nodes.insert(n.id, n);
        auto store = openStore();
        QVERIFY(store->saveGraph(g, project_));
        QSqlQuery query(store->database());
        // A NULL id and a whitespace-only id, written behind the store's back.
        QVERIFY(query.exec(QStringLiteral("UPDATE node_attrs SET id=NULL WHERE k='a'")));
        QVERIFY(query.exec(QStringLiteral("UPDATE node_attrs SET id='  ' WHERE k='b'")));

        Graph loaded;
        QString error;
        QVERIFY2(store->loadGraph(loaded, project_, &error), qPrintable(error));
        const QList<Attribute> rows = loaded.nodes.value(QStringLiteral("n")).attrs;
        QCOMPARE(rows.size(), 3);
        // The load fills both with non-blank, distinct ids and keeps r3 as it was.
        QVERIFY(!rows.at(0).id.trimmed().isEmpty() && !rows.at(1).id.trimmed().isEmpty());
        QVERIFY(rows.at(0).id != rows.at(1).id);
        QCOMPARE(rows.at(2).id, QStringLiteral("r3"));
        const QList<Media> medias = loaded.nodes.value(QStringLiteral("n")).medias;
        QVERIFY(!medias.at(0).id.isEmpty() && medias.at(0).id != medias.at(1).id);

        std::optional<Node> read;
        ProjectRecords records(*store, project_);
        // The REST record read gives each row the same id as the load.
        QVERIFY(records.readNode(QStringLiteral("n"), read) && read);
        QCOMPARE(ids(read->attrs), ids(rows));
        QVERIFY(store->saveGraph(loaded, project_));
        // Saving what was loaded writes exactly those ids.
        QCOMPARE(column(*store, "SELECT id FROM node_attrs ORDER BY k"), ids(rows));

        // A row without an id whose derived id another row of its record holds, and a pair held
        // twice: every reader keeps the pair once and gives each row the same id.
        const QString taken = storedAttributeId(QStringLiteral("n"), attr("", "d", "4"));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES('%1','n','e','5')").arg(taken)));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES(NULL,'n','d','4')")));
        // The same key with a NULL value, twice, both without an id.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES(NULL,'n','z',NULL)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES(NULL,'n','z',NULL)")));
        QStringList first;
        for (int pass = 0; pass < 3; ++pass) {
            Graph again;
            QVERIFY2(store->loadGraph(again, project_, &error), qPrintable(error));
            const QList<Attribute> rows = again.nodes.value(QStringLiteral("n")).attrs;
            // Rows a, b and c plus e, d and z once make 6; 'e' keeps the taken id at index 3, and
            // 'd' must get another.
            QCOMPARE(rows.size(), 6);
            QCOMPARE(rows.at(3).id, taken);
            QVERIFY(rows.at(4).id != taken);
            // Each pass also compares the REST read with the load.
            QVERIFY(ProjectRecords(*store, project_).readNode(QStringLiteral("n"), read) && read);
            QCOMPARE(ids(read->attrs), ids(rows));
            if (first.isEmpty())
                first = ids(rows);
            // All three passes give the same ids in the same order.
            QCOMPARE(ids(rows), first);
        }
    }

    void groupRows()
    {
        Graph g;
        auto add = [&](const QString &id) -> Node & {
            Node n;
            n.id = id;
            return g.nodes.insert(id, n).value();
        };
        Node &group = add("g");
        group.isGroup = true;
        // The member list names the group itself, a missing node, a blank, a padded id and m1
        // twice; only m1 and m2 become rows.
        group.groupMembers = {"g", "ghost", " ", "m1", " m1 ", "m2", "m1"};
        add("m1").parentGroup = "g";
        g.nodes["m1"].groupOffset = QPointF(5, 6);
        // m2 names another parent yet is listed in g: its row goes to g with offset 0,0, as its
        // own offset belongs to that other parent.
        add("m2").parentGroup = "other";
        g.nodes["m2"].groupOffset = QPointF(7, 8);
        Node &lonely = add("lonely");
        lonely.isGroup = true;
        // Lists only itself and a missing node: no row is written, and the load gives lonely back
        // as no group.
        lonely.groupMembers = {"lonely", "ghost"};
        Node &notGroup = add("not-group");
        // Members on a node that is not a group are not written.
        notGroup.groupMembers = {"m1"};

        auto store = openStore();
        QVERIFY(store->saveGraph(g, project_));
        // Offsets are stored as reals, so they concatenate as "5.0,6.0".
        QCOMPARE(column(*store, "SELECT group_id || ':' || node_id || ':' || offset_x || ',' || offset_y "
                                "FROM group_members ORDER BY rowid"),
                 QStringList({"g:m1:5.0,6.0", "g:m2:0.0,0.0"}));
        Graph loaded;
        QString error;
        QVERIFY(store->loadGraph(loaded, project_, &error));
        KALVIO_VERIFY_GRAPH(loaded);
        QVERIFY(!loaded.nodes.value("lonely").isGroup);
        QCOMPARE(loaded.nodes.value("g").groupMembers, QStringList({"m1", "m2"}));
        QCOMPARE(loaded.nodes.value("m2").parentGroup, QStringLiteral("g"));
    }

    void saveFailures_data()
    {
        // A prefix picks how the failure is set up: "file:" puts a file where a folder should be,
        // "sql:" runs '|'-separated statements.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        // True when the error must match the expected text exactly; false when it only has to
        // start with it.
        QTest::addColumn<bool>("exact");
        QTest::newRow("nodes folder") << "file:@/nodes" << "Impossible de créer: @/nodes" << true;
        QTest::newRow("node folder") << "file:@/nodes/n1" << "Impossible de créer: @/nodes/n1" << true;
        QTest::newRow("medias folder") << "file:@/nodes/n1/medias" << "Impossible de créer: @/nodes/n1/medias" << true;
        // Found when the save compares the graph with the rows of the project.
        QTest::newRow("delete") << "sql:DROP TABLE edge_attrs" << "no such table: edge_attrs" << false;
        QTest::newRow("node insert")
            << "sql:ALTER TABLE nodes ADD COLUMN guard INTEGER CHECK(id <> 'n1')"
            << "Une règle de la table « nodes » du projet (CHECK id <> 'n1') refuse une ligne que Kalvio y écrit. "
               "L’enregistrement est refusé et le projet reste tel qu’il était" << false;
        // Nothing is set up: the test itself lists the same media twice, which breaks the
        // (node_id, name) primary key.
        QTest::newRow("media insert, same name twice") << "sql:" << "UNIQUE constraint failed: node_medias.node_id, node_medias.name" << false;
        QTest::newRow("group insert")
            << "sql:ALTER TABLE group_members ADD COLUMN guard INTEGER CHECK(group_id <> 'n1')"
            << "group_members insert failed: Une règle de la table « group_members » du projet (CHECK group_id <> "
               "'n1') refuse" << false;
        // Drops the graph tables and the idx_edges_src index so the schema step must make them
        // again.
        const QString dropGraphTables = QStringLiteral(
            "sql:DROP TABLE IF EXISTS group_members|DROP TABLE IF EXISTS node_medias|"
            "DROP TABLE IF EXISTS node_attrs|DROP TABLE IF EXISTS nodes|DROP INDEX IF EXISTS idx_edges_src|"
            "DROP TABLE IF EXISTS idx_edges_src|");
        QTest::newRow("schema") << dropGraphTables + "CREATE TABLE idx_edges_src(x)"
                                << "initSchema() a échoué: there is already a table named idx_edges_src" << false;
        // With an index named "nodes" as well, the first schema pass is repaired and the failure
        // comes from the pass after the repair.
        QTest::newRow("schema after repair")
            << dropGraphTables + "CREATE TABLE idx_edges_src(x)|DROP INDEX IF EXISTS nodes|"
                                 "CREATE INDEX nodes ON edges(label)"
            << "initSchema() post-réparation a échoué: there is already a table named idx_edges_src" << false;
    }
    void saveFailures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        QFETCH(bool, exact);
        // Places the project's and the outside folder's paths into the expected text.
        expected.replace('@', project_).replace('#', outside_);
        auto store = openStore();
        Graph previous;
        Node old;
        old.id = QStringLiteral("old");
        old.attrs = {attr("o1", "k", "v")};
        previous.nodes.insert(old.id, old);
        // The earlier state: one node "old" with one attribute, which a failure inside the
        // transaction must leave.
        QVERIFY(store->saveGraph(previous, project_));

        writeTestFile(outside_ + "/img.png", "img");
        Graph g;
        Node n;
        n.id = QStringLiteral("n1");
        n.mediaPath = outside_ + "/img.png";
        // n1 is a group of n2, has a main image and a media, so the save writes every kind of row
        // and file.
        n.isGroup = true;
        n.groupMembers = {"n2"};
        writeTestFile(outside_ + "/doc.txt", "doc");
        Media m;
        m.name = QStringLiteral("m");
        m.file = outside_ + "/doc.txt";
        n.medias = {m};
        // The only row that duplicates the media, making the node_medias insert fail.
        if (QTest::currentDataTag() == QByteArray("media insert, same name twice"))
            n.medias.append(m);
        g.nodes.insert(n.id, n);
        Node n2;
        n2.id = QStringLiteral("n2");
        g.nodes.insert(n2.id, n2);

        auto prepareFailure = [&] {
            const QString what = setup.section(':', 1);
            const QString path = QString(what).replace('@', project_);
            if (setup.startsWith("file:")) {
                // Removes whatever is at the path and writes a file there, so making a folder at
                // that path fails.
                QDir(path).removeRecursively();
                return writeTestFile(path, "x");
            }
            if (setup.startsWith("dir:"))
                return QDir().mkpath(path);
            // Runs each statement in turn; an empty part is skipped, so "sql:" alone runs nothing.
            for (const QString &sql : what.split('|', Qt::SkipEmptyParts)) {
                if (!exec(*store, sql))
                    return false;
            }
            return true;
        };
        QVERIFY(prepareFailure());
        QString error;
        QVERIFY(!store->saveGraph(g, project_, &error));
        if (exact)
            QCOMPARE(error, expected);
        else
            QVERIFY2(error.startsWith(expected), qPrintable(error));

        const QByteArray tag = QTest::currentDataTag();
        if (tag.startsWith("schema")) {
            // The schema steps write only into an error text that is still empty.
            QVERIFY(prepareFailure());
            QString kept = QStringLiteral("première cause");
            QVERIFY(!store->saveGraph(g, project_, &kept));
            QCOMPARE(kept, QStringLiteral("première cause"));
        } else if (tag != "delete") {
            // A failure inside the transaction leaves the previous rows.
            Graph after;
            QVERIFY(store->loadGraph(after, project_, &error));
            QCOMPARE(after.nodes.keys(), QStringList{"old"});
            QCOMPARE(after.nodes.value("old").attrs.size(), 1);
        }
    }

    void schemaRepair_data()
    {
        QTest::addColumn<QString>("blocker");
        // Each row puts an object named "nodes" in the way, or leaves the table simply missing.
        QTest::newRow("view") << "CREATE VIEW nodes AS SELECT 1 AS id";
        QTest::newRow("index") << "CREATE INDEX nodes ON edges(label)";
        QTest::newRow("missing table") << "";
    }
    void schemaRepair()
    {
        QFETCH(QString, blocker);
        auto store = openStore();
        // An API key row, which must survive the repair.
        QVERIFY(exec(*store, "INSERT INTO api_keys(key,role,created_at) VALUES('k','read','t')"));
        // Drops the graph tables, children before nodes, so none is left to the schema step.
        QVERIFY(exec(*store, "DROP TABLE group_members"));
        QVERIFY(exec(*store, "DROP TABLE node_medias"));
        QVERIFY(exec(*store, "DROP TABLE node_attrs"));
        QVERIFY(exec(*store, "DROP TABLE nodes"));
        if (!blocker.isEmpty())
            QVERIFY(exec(*store, blocker));

        const Graph g = fullGraph();
        QString error;
        // The save repairs the schema before writing the graph.
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
        // "nodes" is a table again, whichever blocker stood there.
        QCOMPARE(column(*store, "SELECT type FROM sqlite_master WHERE name='nodes'"), QStringList{"table"});
        Graph loaded;
        QVERIFY(store->loadGraph(loaded, project_, &error));
        QCOMPARE(loaded.nodes.size(), g.nodes.size());
        QCOMPARE(loaded.nodes.value("group-1").groupMembers.size(), 2);
        QCOMPARE(column(*store, "SELECT key FROM api_keys"), QStringList{"k"});
    }

    // Copies of a record (a pasted or cloned node) keep their attribute ids, and the same
    // key and value may be listed twice: neither may make the whole save fail.
    void duplicatedAttributesAreSaved()
    {
        Graph g;
        Node original;
        original.id = QStringLiteral("original");
        // The clone starts with the same ids as the original.
        original.attrs = {attr("dup", "ip", "1.2.3.4"), attr("dup2", "asn", "AS1")};
        Node clone = original;
        clone.id = QStringLiteral("clone");
        clone.attrs.append(attr("dup3", "ip", "1.2.3.4"));
        clone.attrs.append(attr("dup", "note", "x"));
        g.nodes.insert(original.id, original);
        g.nodes.insert(clone.id, clone);
        Edge e1;
        e1.id = QStringLiteral("e1");
        // The same id and pair twice, then the same id with another value.
        e1.attrs = {attr("ed", "k", "v"), attr("ed", "k", "v"), attr("ed", "k", "w")};
        Edge e2 = e1;
        e2.id = QStringLiteral("e2");
        g.edges.insert(e1.id, e1);
        g.edges.insert(e2.id, e2);

        auto store = openStore();
        QString error;
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
        // 5 rows, each with its own id: two for the original and three for the clone (ip, asn,
        // note), the repeated pair kept once.
        QCOMPARE(column(*store, "SELECT count(DISTINCT id) || '/' || count(*) FROM node_attrs"), QStringList{"5/5"});
        QCOMPARE(column(*store, "SELECT count(*) FROM node_attrs WHERE id='dup'"), QStringList{"1"});
        // Each edge keeps k=v and k=w, so 4 rows with 4 distinct ids.
        QCOMPARE(column(*store, "SELECT count(DISTINCT id) || '/' || count(*) FROM edge_attrs"), QStringList{"4/4"});

        Graph loaded;
        QVERIFY(store->loadGraph(loaded, project_, &error));
        auto pairs = [](const QList<Attribute> &attrs) {
            QStringList list;
            for (const Attribute &a : attrs)
                list << a.key + '=' + a.value;
            return list;
        };
        QCOMPARE(pairs(loaded.nodes.value("original").attrs), QStringList({"ip=1.2.3.4", "asn=AS1"}));
        QCOMPARE(pairs(loaded.nodes.value("clone").attrs), QStringList({"ip=1.2.3.4", "asn=AS1", "note=x"}));
        QCOMPARE(pairs(loaded.edges.value("e2").attrs), QStringList({"k=v", "k=w"}));
        // A saved graph saves again as it is.
        QVERIFY2(store->saveGraph(loaded, project_, &error), qPrintable(error));
    }

    // Files of one node that share a name from different folders must not replace each other.
    void mediasWithTheSameFileName()
    {
        writeTestFile(outside_ + "/a/report.pdf", "A");
        writeTestFile(outside_ + "/b/report.pdf", "B");
        writeTestFile(outside_ + "/c/Report.PDF", "C");
        Graph g;
        Node n;
        n.id = QStringLiteral("n");
        auto media = [](const QString &name, const QString &file) {
            Media m;
            m.name = name;
            m.file = file;
            return m;
        };
        // "a bis" names the same file as "a"; three sources share a name, one only up to case.
        n.medias = {media("a", outside_ + "/a/report.pdf"), media("b", outside_ + "/b/report.pdf"),
                    media("c", outside_ + "/c/Report.PDF"), media("a bis", outside_ + "/a/report.pdf")};
        g.nodes.insert(n.id, n);

        auto store = openStore();
        QString error;
        const QString files = "SELECT name || '=' || file || '=' || sha256 FROM node_medias ORDER BY name";
        // "a" and "a bis" share one copy; the later same-named files take "(2)" and "(3)", and
        // "Report.PDF" counts as taken by "report.pdf" although the case differs.
        const QStringList expected = {
            "a=nodes/n/medias/report.pdf=" + sha256Hex("A"),
            "a bis=nodes/n/medias/report.pdf=" + sha256Hex("A"),
            "b=nodes/n/medias/report (2).pdf=" + sha256Hex("B"),
            "c=nodes/n/medias/Report (3).PDF=" + sha256Hex("C"),
        };
        // Two rounds give the same rows: the second save finds the copies and makes no new ones.
        for (int round = 0; round < 2; ++round) {
            QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
            QCOMPARE(column(*store, files), expected);
        }
        QStringList onDisk = QDir(project_ + "/nodes/n/medias").entryList(QDir::Files);
        onDisk.sort();
        QCOMPARE(onDisk, QStringList({"Report (3).PDF", "report (2).pdf", "report.pdf"}));

        // Loaded and saved again, in another order and with a new file of the same name:
        // what is stored stays in place, the newcomer gets a free name.
        Graph loaded;
        QVERIFY(store->loadGraph(loaded, project_, &error));
        QList<Media> &medias = loaded.nodes[QStringLiteral("n")].medias;
        // Reversed, so the stored medias reach the save in another order.
        std::reverse(medias.begin(), medias.end());
        writeTestFile(outside_ + "/d/report.pdf", "D");
        medias.prepend(media("d", outside_ + "/d/report.pdf"));
        QVERIFY2(store->saveGraph(loaded, project_, &error), qPrintable(error));
        // The newcomer from the fourth folder gets "(4)"; the others keep their names.
        QCOMPARE(column(*store, files), QStringList(expected) << "d=nodes/n/medias/report (4).pdf=" + sha256Hex("D"));
        QCOMPARE(readTestFile(project_ + "/nodes/n/medias/report.pdf"), QByteArray("A"));
        QCOMPARE(readTestFile(project_ + "/nodes/n/medias/report (2).pdf"), QByteArray("B"));
        QCOMPARE(QDir(project_ + "/nodes/n/medias").entryList(QDir::Files).size(), 4);
    }

    // Node ids come from outside; as folder names they must stay inside "nodes". A folder is
    // named by its id, unless the id would leave "nodes" or cannot be a file name.
    void unsafeNodeIdsStayInsideTheProject()
    {
        writeTestFile(outside_ + "/img.png", "img");
        writeTestFile(outside_ + "/doc.txt", "doc");
        const QStringList kept = {"con", "nœud « é »", " blancs ", "...", "3f2504e0-4f89-41d3-9a0c-0305e82c3301"};
        // Seven ids that are no plain folder name, then five kept as folder names, 12 in all.
        const QStringList ids = QStringList{"../../evasion", "..", ".", "a/b", "/absolu", "C:\\x", ""} + kept;
        Graph g;
        for (const QString &id : ids) {
            Node n;
            n.id = id;
            n.mediaPath = outside_ + "/img.png";
            Media m;
            m.name = QStringLiteral("doc");
            m.file = outside_ + "/doc.txt";
            n.medias = {m};
            g.nodes.insert(id, n);
        }
        auto store = openStore();
        // The files of the whole temporary tree before the save, so any file written outside the
        // project shows up.
        const QStringList outsideBefore = filesBelow(tmp_->path());
        QString error;
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));

        QStringList added = filesBelow(tmp_->path());
        for (const QString &f : outsideBefore)
            added.removeAll(f);
        // Two files per node, the image and the media, 24 in all, every one under projet/nodes/.
        QCOMPARE(added.size(), 2 * ids.size());
        for (const QString &f : added)
            QVERIFY2(f.startsWith(QLatin1String("projet/nodes/")), qPrintable(f));
        // One folder per id, hidden ones counted: no two ids share a folder.
        QCOMPARE(QDir(project_ + "/nodes").entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 ids.size());
        // The ids kept as folder names are used as they are, spaces and non-ASCII letters
        // included.
        for (const QString &id : kept) {
            QVERIFY2(QFileInfo(project_ + "/nodes/" + id + "/img.png").isFile(), qPrintable(id));
            QVERIFY2(QFileInfo(project_ + "/nodes/" + id + "/medias/doc.txt").isFile(), qPrintable(id));
        }

        Graph loaded;
        QVERIFY(store->loadGraph(loaded, project_, &error));
        QCOMPARE(loaded.nodes.size(), ids.size());
        for (const Node &n : loaded.nodes) {
            // Every loaded path lies inside "nodes" and gives back the right bytes.
            QVERIFY2(isInsideDir(n.mediaPath, project_ + "/nodes"), qPrintable(n.mediaPath));
            QCOMPARE(readTestFile(n.mediaPath), QByteArray("img"));
            QCOMPARE(readTestFile(n.medias.value(0).file), QByteArray("doc"));
        }
    }

    // A node folder that is a link to somewhere else is never written through.
    void linkedNodeFolderIsRefused()
    {
        writeTestFile(outside_ + "/img.png", "img");
        const QString victim = tmp_->filePath(QStringLiteral("victime"));
        QVERIFY(writeTestFile(victim + "/img.png", "precious"));
        QVERIFY(QDir().mkpath(project_ + "/nodes"));
        // nodes/n1 is a link to a folder outside the project that holds a file of the same name.
        QVERIFY(QFile::link(victim, project_ + "/nodes/n1"));
        Graph g;
        Node n;
        n.id = QStringLiteral("n1");
        n.mediaPath = outside_ + "/img.png";
        g.nodes.insert(n.id, n);
        auto store = openStore();
        QString error;
        // The save fails with a text naming the node folder.
        QVERIFY(!store->saveGraph(g, project_, &error));
        QCOMPARE(error, QStringLiteral("Destination hors du dossier du projet: %1").arg(project_ + "/nodes/n1"));
        // The linked folder keeps its one file with its bytes, and no "medias" folder is made in
        // it.
        QCOMPARE(readTestFile(victim + "/img.png"), QByteArray("precious"));
        QCOMPARE(filesBelow(victim), QStringList{"img.png"});
        QVERIFY(!QFileInfo::exists(victim + "/medias"));
    }

    // Every node a save writes has its folder and its "medias" folder, with files or without;
    // a save that fails leaves the folders and copies it had made (its rows are rolled back).
    void everyNodeHasItsFolders()
    {
        const auto hasFolders = [this](const QString &id) {
            return QFileInfo(project_ + "/nodes/" + id + "/medias").isDir();
        };
        Graph g;
        addNode(g, makeNode(QStringLiteral("sans fichier")));
        auto store = openStore();
        QString error;
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
        QVERIFY(hasFolders(QStringLiteral("sans fichier")));

        // Removed by hand, made again by the next save, which has nothing else to write.
        QVERIFY(QDir(project_ + "/nodes/sans fichier").removeRecursively());
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
        QVERIFY(hasFolders(QStringLiteral("sans fichier")));

        writeTestFile(outside_ + "/img.png", "img");
        Node late = makeNode(QStringLiteral("tardif"));
        late.mediaPath = outside_ + "/img.png";
        addNode(g, late);
        addNode(g, makeNode(QStringLiteral("vide")));
        // Every step stops, so the save fails and rolls its rows back.
        store->setStepHook([](SqlProjectStore::SaveStep) { return false; });
        QVERIFY(!store->saveGraph(g, project_, &error));
        store->setStepHook({});
        // Only the first node's row remains.
        QCOMPARE(column(*store, "SELECT id FROM nodes"), QStringList{"sans fichier"});
        // The folders and the copy made before the stop stay.
        QVERIFY(hasFolders(QStringLiteral("tardif")) && hasFolders(QStringLiteral("vide")));
        QCOMPARE(readTestFile(project_ + "/nodes/tardif/img.png"), QByteArray("img"));

        // The REST API's record writes give the nodes they write their folders too.
        Graph before;
        QVERIFY(store->loadGraph(before, project_, &error));
        Graph after = before;
        addNode(after, makeNode(QStringLiteral("par l'API")));
        ProjectRecords records(*store, project_);
        // writeChanges writes the difference between the two graphs, here one new node.
        QVERIFY2(records.writeChanges(before, after, &error), qPrintable(error));
        QVERIFY(hasFolders(QStringLiteral("par l'API")));
    }

    // Projects of older versions named the folders of some ids otherwise ("n_ud~<hash>"): their
    // rows name their files, which load as they are; the next save copies them into the folder
    // named by the id and leaves the old ones.
    void olderFolderNamesStillLoad()
    {
        const QString id = QStringLiteral("nœud é");
        // The old folder name, as written by earlier projects.
        const QString old = QStringLiteral("nodes/n_ud__~0123456789abcdef");
        QVERIFY(writeTestFile(project_ + "/" + old + "/photo.png", "photo"));
        QVERIFY(writeTestFile(project_ + "/" + old + "/medias/rapport.pdf", "rapport"));
        auto store = openStore();
        // Rows pointing into the old folder, inserted without the store.
        QVERIFY(exec(*store, QStringLiteral("INSERT INTO nodes(id,media_path,visible) VALUES('%1','%2/photo.png',1)")
                                 .arg(id, old)));
        QVERIFY(exec(*store, QStringLiteral("INSERT INTO node_medias(node_id,name,file) "
                                            "VALUES('%1','Rapport','%2/medias/rapport.pdf')")
                                 .arg(id, old)));
        Graph loaded;
        QString error;
        QVERIFY2(store->loadGraph(loaded, project_, &error), qPrintable(error));
        // The load reads the files where the rows name them.
        QCOMPARE(readTestFile(loaded.nodes.value(id).mediaPath), QByteArray("photo"));
        QCOMPARE(readTestFile(loaded.nodes.value(id).medias.value(0).file), QByteArray("rapport"));

        QVERIFY2(store->saveGraph(loaded, project_, &error), qPrintable(error));
        // After the save, the rows name the folder built from the id.
        QCOMPARE(column(*store, "SELECT media_path FROM nodes"), QStringList{"nodes/" + id + "/photo.png"});
        QCOMPARE(column(*store, "SELECT file FROM node_medias"), QStringList{"nodes/" + id + "/medias/rapport.pdf"});
        QCOMPARE(readTestFile(project_ + "/nodes/" + id + "/photo.png"), QByteArray("photo"));
        // The old copy stays where it was.
        QCOMPARE(readTestFile(project_ + "/" + old + "/photo.png"), QByteArray("photo"));
    }

    // A project's rows are data: a path leading out of its folder, whichever way, is never read
    // (shown, copied, hashed or served). Opening says which; the node keeps everything else.
    void outsidePathsAreNeverRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("absolute") << "#/secret.txt";
        QTest::newRow("climbing out") << "../dehors/secret.txt";
        // A link inside the project that points at the secret outside file.
        QTest::newRow("link inside the project") << "nodes/n1/lien.txt";
        // A link to a file that does not exist yet.
        QTest::newRow("link to a file not there yet") << "nodes/n1/plus-tard.txt";
        // Read by the canvas with every backslash as a slash.
        QTest::newRow("climbing out with backslashes") << "..\\dehors\\secret.txt";
        QTest::newRow("file URL") << "file://#/secret.txt";
    }
    void outsidePathsAreNeverRead()
    {
        QFETCH(QString, stored);
        stored.replace('#', outside_);
        const QByteArray secret("SECRET");
        QVERIFY(writeTestFile(outside_ + "/secret.txt", secret));
        QVERIFY(QDir().mkpath(project_ + "/nodes/n1"));
        // Both links are made by the test; the second has no target.
        QVERIFY(QFile::link(outside_ + "/secret.txt", project_ + "/nodes/n1/lien.txt"));
        QVERIFY(QFile::link(outside_ + "/plus-tard.txt", project_ + "/nodes/n1/plus-tard.txt"));
        QVERIFY(writeTestFile(project_ + "/nodes/n1/medias/dedans.txt", "dedans"));
        auto store = openStore();
        // The image and the media "vol" name the stored path, the media carrying the secret's
        // digest; "propre" names a file inside the project.
        for (const QString &sql :
             {QStringLiteral("INSERT INTO nodes(id,label,media_path) VALUES('n1','Cible','%1')").arg(stored),
              QStringLiteral("INSERT INTO node_medias(node_id,name,file,sha256) VALUES('n1','vol','%1','%2')")
                  .arg(stored, sha256Hex(secret)),
              QStringLiteral("INSERT INTO node_medias(node_id,name,file) VALUES('n1','propre','nodes/n1/medias/dedans.txt')")})
            QVERIFY(exec(*store, sql));

        Graph g;
        QString error;
        QVERIFY2(store->loadGraph(g, project_, &error), qPrintable(error));
        const Node n1 = g.nodes.value(QStringLiteral("n1"));
        // The node loads with everything but the refused paths: no image, "vol" with an empty
        // file, "propre" resolved.
        QVERIFY(n1.mediaPath.isEmpty());
        QCOMPARE(n1.medias.size(), 2);
        QVERIFY(n1.medias.at(0).file.isEmpty());
        QCOMPARE(n1.medias.at(1).file, project_ + "/nodes/n1/medias/dedans.txt");
        // The refused path is reported cleaned and absolute, as resolved against the project.
        const QString shown = QDir::cleanPath(resolveProjectPath(stored, project_));
        QCOMPARE(store->refusedPaths(), QStringList({QStringLiteral("Nœud « Cible » : image %1").arg(shown),
                                                     QStringLiteral("Nœud « Cible », média « vol » : %1").arg(shown)}));
        // The REST API reads records the same way.
        ProjectRecords records(*store, project_);
        std::optional<Node> read;
        QVERIFY(records.readNode(QStringLiteral("n1"), read));
        QVERIFY(read && read->mediaPath.isEmpty() && read->medias.at(0).file.isEmpty());
        std::optional<QPair<QString, Media>> found;
        // Looked up by digest, the media is found, but without its file.
        QVERIFY(records.findMediaByDigest(sha256Hex(secret), found));
        QVERIFY(found && found->second.file.isEmpty());

        // Saved: nothing of the file reaches the project, and its rows no longer name it.
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
        // No file under the project holds the secret bytes; links are skipped since reading them
        // would follow them out.
        for (const QString &file : filesBelow(project_)) {
            const QFileInfo info(project_ + '/' + file);
            QVERIFY2(info.isSymLink() || readTestFile(info.filePath()) != secret, qPrintable(file));
        }
        // The save drops the refused paths: NULL path and digest for "vol", while "propre" gets
        // the digest of its bytes.
        QCOMPARE(column(*store, "SELECT quote(media_path) FROM nodes"), QStringList{"NULL"});
        QCOMPARE(column(*store, "SELECT name || '=' || quote(file) || '=' || quote(sha256) FROM node_medias ORDER BY rowid"),
                 QStringList({"vol=NULL=NULL", "propre='nodes/n1/medias/dedans.txt'=" + QStringLiteral("'%1'").arg(sha256Hex("dedans"))}));
        // The outside file keeps its bytes.
        QCOMPARE(readTestFile(outside_ + "/secret.txt"), secret);
    }

    // A file URL is the path it names, as the canvas reads it: inside the project folder it is
    // read, and the next save keeps it as a path of the project; outside, it is left out and
    // said, and the next save drops it, as for any other path.
    void fileUrlsArePaths_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("inside");
        QTest::newRow("inside") << "file://@/nodes/n1/medias/dedans.txt" << true;
        QTest::newRow("inside, scheme in capitals") << "FILE://@/nodes/n1/medias/dedans.txt" << true;
        // %2E decodes to '.', so the URL names the same file.
        QTest::newRow("inside, encoded") << "file://@/nodes/n1/medias/dedans%2Etxt" << true;
        // Another machine's file, as the canvas reads it ("//serveur/...").
        QTest::newRow("on a server") << "file://serveur@/nodes/n1/medias/dedans.txt" << false;
        QTest::newRow("outside") << "file://#/secret.txt" << false;
        // The path climbs out of the project once cleaned.
        QTest::newRow("climbing out") << "file://@/nodes/../../dehors/secret.txt" << false;
        QTest::newRow("a device") << "file:///dev/zero" << false;
        QTest::newRow("the process's environment") << "file:///proc/self/environ" << false;
    }
    void fileUrlsArePaths()
    {
        QFETCH(QString, url);
        QFETCH(bool, inside);
        // '@' and '#' stand for the project and outside folders.
        url.replace('@', project_).replace('#', outside_);
        QVERIFY(writeTestFile(outside_ + "/secret.txt", "SECRET"));
        QVERIFY(writeTestFile(project_ + "/nodes/n1/medias/dedans.txt", "dedans"));
        auto store = openStore();
        QVERIFY(exec(*store, QStringLiteral("INSERT INTO nodes(id,label,media_path) VALUES('n1','Cible','%1')").arg(url)));
        QVERIFY(exec(*store, QStringLiteral("INSERT INTO node_medias(node_id,name,file) VALUES('n1','m','%1')").arg(url)));

        Graph g;
        QString error;
        QVERIFY2(store->loadGraph(g, project_, &error), qPrintable(error));
        const QString file = project_ + "/nodes/n1/medias/dedans.txt";
        const Node n1 = g.nodes.value(QStringLiteral("n1"));
        QCOMPARE(n1.mediaPath, inside ? file : QString());
        QCOMPARE(n1.medias.value(0).file, inside ? file : QString());
        // Outside, both the image and the media are refused.
        QCOMPARE(store->refusedPaths().size(), inside ? 0 : 2);
        ProjectRecords records(*store, project_);
        std::optional<Node> read;
        QVERIFY(records.readNode(QStringLiteral("n1"), read));
        // The REST read gives the same paths as the load.
        QVERIFY(read && read->mediaPath == n1.mediaPath && read->medias.value(0).file == n1.medias.value(0).file);

        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
        // Inside, the image is copied to the top of n1's folder and stored as
        // "nodes/n1/dedans.txt"; the media keeps its path.
        QCOMPARE(column(*store, "SELECT quote(media_path) FROM nodes"),
                 QStringList{inside ? "'nodes/n1/dedans.txt'" : "NULL"});
        QCOMPARE(column(*store, "SELECT quote(file) || '=' || quote(sha256) FROM node_medias"),
                 QStringList{inside ? QStringLiteral("'nodes/n1/medias/dedans.txt'='%1'").arg(sha256Hex("dedans"))
                                    : QStringLiteral("NULL=NULL")});
        // No project file holds the secret bytes.
        for (const QString &f : filesBelow(project_))
            QVERIFY2(readTestFile(project_ + '/' + f) != "SECRET", qPrintable(f));
    }

    // Only regular files are read from a project: a FIFO (which would hang whatever opens it), a
    // folder, named by a node's image or a media, is left out on opening with the outside paths,
    // and a save of a graph naming one keeps its path without opening it.
    void specialFilesAreNeverOpened_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("FIFO") << "nodes/n1/tube";
        QTest::newRow("link to a FIFO") << "nodes/n1/lien-tube";
        QTest::newRow("folder") << "nodes/n1/medias";
    }
    void specialFilesAreNeverOpened()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs are made the Unix way");
#endif
        QFETCH(QString, stored);
        QVERIFY(QDir().mkpath(project_ + "/nodes/n1/medias"));
        // Makes a FIFO for the test; readers() counts how often it was opened for reading.
        FifoGuard fifo(project_ + "/nodes/n1/tube");
        QVERIFY(fifo.isValid());
        // A link to the FIFO, so the check must look at the target, not at the link.
        QVERIFY(QFile::link(project_ + "/nodes/n1/tube", project_ + "/nodes/n1/lien-tube"));
        auto store = openStore();
        QVERIFY(exec(*store, QStringLiteral("INSERT INTO nodes(id,label,media_path) VALUES('n1','Cible','%1')").arg(stored)));
        QVERIFY(exec(*store, QStringLiteral("INSERT INTO node_medias(node_id,name,file,sha256) VALUES('n1','m','%1','x')")
                                 .arg(stored)));

        Graph g;
        QString error;
        QVERIFY2(store->loadGraph(g, project_, &error), qPrintable(error));
        const QString path = project_ + '/' + stored;
        // Both the image and the media are refused on loading, by their full path.
        QCOMPARE(store->refusedPaths(), QStringList({QStringLiteral("Nœud « Cible » : image %1").arg(path),
                                                     QStringLiteral("Nœud « Cible », média « m » : %1").arg(path)}));
        ProjectRecords records(*store, project_);
        std::optional<Node> read;
        QVERIFY(records.readNode(QStringLiteral("n1"), read));
        QVERIFY(read && read->mediaPath.isEmpty() && read->medias.value(0).file.isEmpty());
        std::optional<QPair<QString, Media>> found;
        // The lookup by digest "x" finds the media but gives no file.
        QVERIFY(records.findMediaByDigest(QStringLiteral("x"), found));
        QVERIFY(found && found->second.file.isEmpty());

        // The graph of a tab or of a REST write naming it as it is: kept, unopened, and said.
        Node &n1 = g.nodes[QStringLiteral("n1")];
        n1.mediaPath = path;
        n1.medias[0].file = path;
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
        // The save keeps both paths and reports the two files as missing.
        QCOMPARE(store->missingFiles().size(), 2);
        // Stored relative, with no digest, since the file was not read.
        QCOMPARE(column(*store, "SELECT media_path || '=' || file || '=' || quote(sha256) FROM nodes, node_medias"),
                 QStringList{stored + '=' + stored + "=NULL"});
        Graph before = g;
        Media second;
        second.name = QStringLiteral("m2");
        second.file = path;
        n1.medias.append(second);
        // A REST write that adds a second media naming the same path.
        QVERIFY2(records.writeChanges(before, g, &error), qPrintable(error));
        // Nothing ever opened the FIFO.
        QCOMPARE(fifo.readers(), 0);
    }

    // Tables whose own form refuses Kalvio's rows, or that SQLite cannot read, are refused in
    // French naming the table, on opening or on saving; the project file stays as it was.
    void refusalsNameTheTable_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("onOpening");
        QTest::addColumn<QString>("expected");
        const QString nodeColumns = QStringLiteral(
            "id TEXT PRIMARY KEY, label TEXT, type TEXT, shape TEXT, color TEXT, size REAL, media_path TEXT, "
            "description TEXT, valid_start TEXT, valid_end TEXT, show_label INTEGER, anchored INTEGER, visible INTEGER, "
            "hypothesis INTEGER, x REAL, y REAL, geo_lat REAL, geo_lon REAL");
        // The texts given when a save is refused and when the project is not opened.
        const QString refused = QStringLiteral("L’enregistrement est refusé et le projet reste tel qu’il était ; "
                                               "enregistrez le graphe dans un nouveau projet avec « Enregistrer sous… ».");
        const QString notOpened = QStringLiteral("Kalvio n’ouvre pas ce projet, qui reste tel qu’il était.");
        const QString unreadable = QStringLiteral("La définition de la table « nodes » du projet ne peut pas être lue: ");
        // Written into the schema as another program could: SQLite itself refuses to create them.
        const auto rewriteNodes = [&](const QString &extra) {
            // Rewrites the nodes table's SQL straight into sqlite_master; single quotes in the
            // extra part are doubled for the SQL literal.
            return QStringLiteral("PRAGMA writable_schema=ON|UPDATE sqlite_master SET sql='CREATE TABLE nodes(%1, %2)' "
                                  "WHERE name='nodes'|PRAGMA writable_schema=OFF")
                .arg(nodeColumns, QString(extra).replace('\'', "''"));
        };
        // A CHECK added on label: the table opens, and the save of a "interdit" label is refused.
        QTest::newRow("CHECK rule")
            << "ALTER TABLE nodes ADD COLUMN garde INTEGER CHECK(label <> 'interdit')" << false
            << "Une règle de la table « nodes » du projet (CHECK label <> 'interdit') refuse une ligne que Kalvio y "
               "écrit. " + refused;
        // A default calling load_extension: the table opens, and the save is refused.
        QTest::newRow("default calling load_extension")
            << QStringLiteral("DROP TABLE nodes|CREATE TABLE nodes(%1, extra TEXT DEFAULT (load_extension('/nulle/part')))")
                   .arg(nodeColumns)
            << false
            << "La table « nodes » du projet calcule une valeur avec la fonction « load_extension », que Kalvio "
               "n’exécute pas dans un projet. " + refused;
        // An unknown function in a computed column: refused on saving.
        QTest::newRow("computed column calling an unknown function")
            << rewriteNodes(QStringLiteral("g TEXT GENERATED ALWAYS AS (espion(label)) VIRTUAL")) << false
            << "La table « nodes » du projet calcule une valeur avec la fonction « espion », inconnue de Kalvio. " + refused;
        // A computed column SQLite itself refuses: the project is not opened.
        QTest::newRow("computed column SQLite refuses")
            << rewriteNodes(QStringLiteral("g TEXT GENERATED ALWAYS AS (load_extension('/nulle/part')) VIRTUAL")) << true
            << unreadable + "elle appelle une fonction ou une forme que SQLite refuse. " + notOpened;
        QTest::newRow("partial index SQLite refuses")
            << "CREATE INDEX partiel ON nodes(label) WHERE label IS NOT NULL|PRAGMA writable_schema=ON|"
               "UPDATE sqlite_master SET sql='CREATE INDEX partiel ON nodes(label) WHERE random() > 0' "
               "WHERE name='partiel'|PRAGMA writable_schema=OFF"
            << true << unreadable + "son élément « partiel » appelle une fonction ou une forme que SQLite refuse. " + notOpened;
        // A virtual table lacking a column the store reads: refused on opening.
        QTest::newRow("rtree named like a table of Kalvio's")
            << "DROP TABLE edge_attrs|CREATE VIRTUAL TABLE edge_attrs USING rtree(id, minX, maxX)" << true
            << "La table « edge_attrs » du projet n’a pas la forme que Kalvio lit: il lui manque la colonne « edge_id » "
               "que Kalvio lit. " + notOpened;
    }
    void refusalsNameTheTable()
    {
        QFETCH(QString, setup);
        QFETCH(bool, onOpening);
        QFETCH(QString, expected);
        Graph g;
        addNode(g, makeNode(QStringLiteral("n1")));
        // A saved project with node n1, so later refusals come from a real file.
        QVERIFY(openStore()->saveGraph(g, project_));
        {
            // Another connection applies the setup and closes before the store opens.
            OtherProgram other(dbPath_);
            for (const QString &sql : setup.split('|'))
                QVERIFY(other.exec(sql));
        }
        // The file's bytes after the setup, which must not change.
        const QByteArray file = readTestFile(dbPath_);

        QString error;
        {
            SqlProjectStore store(dbPath_);
            Graph loaded;
            if (onOpening) {
                QVERIFY(!store.openExisting(&error));
            } else {
                QVERIFY2(store.openExisting(&error) && store.loadGraph(loaded, project_, &error), qPrintable(error));
                Node n = makeNode(QStringLiteral("n2"));
                n.label = QStringLiteral("interdit");
                addNode(loaded, n);
                // The save of a node with the label "interdit" must fail.
                QVERIFY(!store.saveGraph(loaded, project_, &error));
            }
        }
        QCOMPARE(error, expected);
        // Neither opening nor a refused save changed the file.
        QCOMPARE(readTestFile(dbPath_), file);
    }

    // A real beyond the range of the integers where Kalvio reads an integer (1e300, an infinity
    // in a flag column) reads as SQLite reads it, on either path, without undefined behaviour.
    void hugeRealsInIntegerColumns()
    {
        auto store = openStore();
        QVERIFY(store->saveGraph(Graph(), project_));
        // 9e999 overflows to an infinity in SQLite, so the flags hold 1e300, +inf, -inf and
        // -1e300.
        QVERIFY(exec(*store, "INSERT INTO nodes(id,show_label,anchored,visible,hypothesis,x) "
                             "VALUES('n1',1e300,9e999,-9e999,-1e300,1e300)"));
        QVERIFY(exec(*store, "INSERT INTO edges(id,src,dst,show_label,hypothesis,visible) VALUES('e1','n1','n1',1e300,9e999,0.5)"));
        QVERIFY(exec(*store, "INSERT INTO node_links(node_id,is_link,path) VALUES('n1',1e300,'')"));
        // integerOfReal clamps to qint64: 1e300 gives the maximum, -inf the minimum, NaN 0, and
        // -2.5 truncates toward zero to -2.
        QCOMPARE(SqliteStatement::integerOfReal(1e300), std::numeric_limits<qint64>::max());
        QCOMPARE(SqliteStatement::integerOfReal(-std::numeric_limits<double>::infinity()), std::numeric_limits<qint64>::min());
        QCOMPARE(SqliteStatement::integerOfReal(std::nan("")), qint64(0));
        QCOMPARE(SqliteStatement::integerOfReal(-2.5), qint64(-2));
        for (bool throughDriver : {false, true}) {
            // The first pass reads through the driver's handle, the second through its queries.
            SqliteStatement::setHandleUse(!throughDriver);
            Graph g;
            QString error;
            QVERIFY2(store->loadGraph(g, project_, &error), qPrintable(error));
            const Node n1 = g.nodes.value(QStringLiteral("n1"));
            // Every non-zero value, the clamped infinities included, reads as true.
            QVERIFY(n1.showLabel && n1.anchored && n1.visible && n1.hypothesis && n1.isInvestigationLink);
            QCOMPARE(n1.pos.x(), 1e300);
            const Edge e1 = g.edges.value(QStringLiteral("e1"));
            // visible 0.5 truncates to 0, so the edge loads as not visible.
            QVERIFY(e1.showLabel && e1.hypothesis && !e1.visible);
            // The record reads of the REST API: the driver's values.
            std::optional<Node> read;
            QVERIFY(ProjectRecords(*store, project_).readNode(QStringLiteral("n1"), read));
            QVERIFY(read && read->showLabel && read->anchored && read->visible && read->isInvestigationLink);
        }
        // Restores the access path the environment asks for.
        SqliteStatement::setHandleUse(!qEnvironmentVariableIsSet("KALVIO_TEST_SQLITE_THROUGH_DRIVER"));
    }

    // A member's offset no drawing can hold (1e999, which SQLite keeps as an infinity, or the
    // text 'nan') reads as 0, as a node's x and y do, on either path and by every read; any
    // other number as it is.
    void groupOffsetsAreReadAsPositions_data()
    {
        QTest::addColumn<QString>("offsets");
        QTest::addColumn<QPointF>("read");
        // 1e999 overflows to an infinity, which reads as 0.
        QTest::newRow("infinite") << "1e999, -1e999" << QPointF(0, 0);
        // The text 'nan' is no number and reads as 0; the other offset stays 7.
        QTest::newRow("text nan") << "'nan', 7" << QPointF(0, 7);
        QTest::newRow("far, but a number") << "1e300, -2.5" << QPointF(1e300, -2.5);
    }
    void groupOffsetsAreReadAsPositions()
    {
        QFETCH(QString, offsets);
        QFETCH(QPointF, read);
        auto store = openStore();
        QVERIFY(store->saveGraph(Graph(), project_));
        // Two nodes, the group and its member.
        QVERIFY(exec(*store, "INSERT INTO nodes(id,visible) VALUES('g',1),('m',1)"));
        QVERIFY(exec(*store, QStringLiteral("INSERT INTO group_members(group_id,node_id,offset_x,offset_y) "
                                            "VALUES('g','m',%1)")
                                 .arg(offsets)));
        // Both access paths, like a node's x and y.
        for (bool throughDriver : {false, true}) {
            SqliteStatement::setHandleUse(!throughDriver);
            Graph g;
            QString error;
            QVERIFY2(store->loadGraph(g, project_, &error), qPrintable(error));
            QCOMPARE(g.nodes.value(QStringLiteral("m")).groupOffset, read);
            // The record reads of the REST API.
            std::optional<Node> member;
            QVERIFY(ProjectRecords(*store, project_).readNode(QStringLiteral("m"), member));
            QVERIFY(member);
            QCOMPARE(member->groupOffset, read);
        }
        SqliteStatement::setHandleUse(!qEnvironmentVariableIsSet("KALVIO_TEST_SQLITE_THROUGH_DRIVER"));
    }

    // A save deletes no file: whatever an analyst keeps anywhere under "nodes" and "maps" (a
    // node's folder, its medias, a folder that is no node, an image's folder, a project linked
    // from a node with its journal files) is there, byte for byte, after every kind of save, as
    // are the copies a killed save left and the files no row names any more.
    void savesDeleteNoFile_data()
    {
        QTest::addColumn<QString>("save");
        // Eight kinds of save, each checked for files it might remove.
        for (const char *kind : {"label changed", "image replaced", "media removed", "link cleared", "node deleted",
                                 "whole rewrite", "failed save", "record write"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void savesDeleteNoFile()
    {
        QFETCH(QString, save);
        writeTestFile(outside_ + "/photo.png", "photo");
        writeTestFile(outside_ + "/rapport.pdf", "rapport");
        Graph g;
        Node n1 = makeNode(QStringLiteral("n1"));
        n1.mediaPath = outside_ + "/photo.png";
        Media report;
        report.name = QStringLiteral("Rapport");
        report.file = outside_ + "/rapport.pdf";
        n1.medias = {report};
        addNode(g, n1);
        Node n2 = makeNode(QStringLiteral("n2"));
        n2.isInvestigationLink = true;
        // The linked project sits in n2's own folder, next to its journal files.
        n2.investigationPath = project_ + "/nodes/n2/Lie.kalvio.db";
        addNode(g, n2);
        auto store = openStore();
        QString error;
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));

        // Files an analyst put by hand, some next to the saved ones.
        const QStringList analysts = {
            "nodes/n1/notes.txt", "nodes/n1/.cache", "nodes/n1/photo (2).png", "nodes/n1/medias/extrait.pdf",
            "nodes/n1/dossier/sous/notes.txt", "nodes/n2/Lie.kalvio.db", "nodes/n2/Lie.kalvio.db-wal",
            "nodes/n2/Lie.kalvio.db-shm", "nodes/n2/nodes/x/image.png", "nodes/docs/report.txt", "nodes/lisezmoi.txt",
            "maps/img/plan.png", "maps/img/notes.txt", "maps/legende.txt"};
        for (const QString &file : analysts)
            QVERIFY(writeTestFile(project_ + '/' + file, "à l'analyste: " + file.toUtf8()));
        // An empty folder that is no node.
        QVERIFY(QDir().mkpath(project_ + "/nodes/vide"));
        const QStringList before = filesBelow(project_);

        Graph next;
        QVERIFY(store->loadGraph(next, project_, &error));
        if (save == "label changed") {
            next.nodes[QStringLiteral("n1")].label = QStringLiteral("revu");
        } else if (save == "image replaced") {
            writeTestFile(outside_ + "/autre.png", "autre");
            next.nodes[QStringLiteral("n1")].mediaPath = outside_ + "/autre.png";
        } else if (save == "media removed") {
            next.nodes[QStringLiteral("n1")].medias.clear();
        } else if (save == "link cleared") {
            next.nodes[QStringLiteral("n2")].isInvestigationLink = false;
            next.nodes[QStringLiteral("n2")].investigationPath.clear();
        } else if (save == "node deleted") {
            next.nodes.remove(QStringLiteral("n2"));
            next.nodes.remove(QStringLiteral("n1"));
        } else if (save == "whole rewrite") {
            // 400 new nodes, a large save.
            for (int i = 0; i < 400; ++i)
                addNode(next, makeNode(QStringLiteral("m%1").arg(i)));
        } else if (save == "failed save") {
            writeTestFile(outside_ + "/nouveau.png", "nouveau");
            next.nodes[QStringLiteral("n1")].mediaPath = outside_ + "/nouveau.png";
            // The hook stops every step, so the save fails after copying the new image.
            store->setStepHook([](SqlProjectStore::SaveStep) { return false; });
        }
        if (save == "record write") {
            // The REST API's write of one record's change.
            Graph before = next;
            next.nodes[QStringLiteral("n1")].medias.clear();
            next.nodes[QStringLiteral("n1")].mediaPath.clear();
            ProjectRecords records(*store, project_);
            QVERIFY2(records.writeChanges(before, next, &error), qPrintable(error));
        } else {
            // Every save succeeds except the failed one.
            QCOMPARE(store->saveGraph(next, project_, &error), save != "failed save");
        }
        QStringList after = filesBelow(project_);
        // The replaced image adds its new copy.
        if (save == "image replaced")
            QVERIFY(after.removeOne(QStringLiteral("nodes/n1/autre.png")));
        // A failed save leaves the copy it had made.
        if (save == "failed save")
            QVERIFY(after.removeOne(QStringLiteral("nodes/n1/nouveau.png")));
        // These saves add no file at all.
        if (save == "whole rewrite" || save == "failed save" || save == "record write")
            QCOMPARE(after, before);
        // Every file there before is still there.
        for (const QString &file : before)
            QVERIFY2(after.contains(file), qPrintable(file));
        for (const QString &file : analysts)
            QCOMPARE(readTestFile(project_ + '/' + file), "à l'analyste: " + file.toUtf8());
        QVERIFY(QFileInfo(project_ + "/nodes/vide").isDir());
        // The first copies stay, even where no row names them now.
        QCOMPARE(readTestFile(project_ + "/nodes/n1/photo.png"), QByteArray("photo"));
        QCOMPARE(readTestFile(project_ + "/nodes/n1/medias/rapport.pdf"), QByteArray("rapport"));
    }

    // The REST API's removal of a node takes the node's folder with it, whatever it holds,
    // unless another record's row names a file inside it; nothing else goes.
    void deletedNodeTakesItsFolder()
    {
        writeTestFile(outside_ + "/photo.png", "photo");
        Graph g;
        for (const char *id : {"n1", "n2", "n3"}) {
            Node n = makeNode(QString::fromLatin1(id));
            n.mediaPath = outside_ + "/photo.png";
            addNode(g, n);
        }
        auto store = openStore();
        QString error;
        QVERIFY2(store->saveGraph(g, project_, &error), qPrintable(error));
        QVERIFY(writeTestFile(project_ + "/nodes/n1/notes.txt", "notes"));
        // A journal-like file in n1's folder goes along with the folder.
        QVERIFY(writeTestFile(project_ + "/nodes/n1/Lie.kalvio.db-wal", "wal"));
        // A row another program wrote has n3 name a file of n2's folder.
        QVERIFY(exec(*store, "INSERT INTO node_medias(node_id,name,file) VALUES('n3','m','nodes/n2/photo.png')"));
        Graph before;
        QVERIFY(store->loadGraph(before, project_, &error));
        Graph after = before;
        after.nodes.remove(QStringLiteral("n1"));
        after.nodes.remove(QStringLiteral("n2"));
        ProjectRecords records(*store, project_);
        // The REST write removes n1 and n2.
        QVERIFY2(records.writeChanges(before, after, &error), qPrintable(error));
        // n1's folder is gone with everything in it.
        QVERIFY(!QFileInfo::exists(project_ + "/nodes/n1"));
        // n2's folder stays, since n3's row names a file in it.
        QCOMPARE(readTestFile(project_ + "/nodes/n2/photo.png"), QByteArray("photo"));
        // n3 is untouched.
        QCOMPARE(readTestFile(project_ + "/nodes/n3/photo.png"), QByteArray("photo"));
    }

    // Opening puts a WAL project back into the "delete" journal mode; SQLite writes the "-wal"
    // into the main file first, so the changes only the WAL held stay. While another program
    // holds the project in WAL, the mode stays, the open goes on and the pragma's refusal is in
    // the error text.
    void walProjectIsPutBackAtOpening()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("n1")));
        {
            auto store = openStore();
            QVERIFY(store->saveGraph(g, project_));
            // Switches the project to WAL.
            QCOMPARE(column(*store, "PRAGMA journal_mode=WAL"), QStringList{"wal"});
        }
        // Bytes 18 and 19 of the SQLite header, the file format write and read versions: 2 for
        // WAL, 1 for the rollback journal.
        auto journalMode = [](const QString &db) { return readTestFile(db).mid(18, 2); };
        auto nodeIds = [](SqlProjectStore &store, const QString &dir) {
            Graph loaded;
            QString error;
            if (!store.loadGraph(loaded, dir, &error))
                return QStringList{error};
            QStringList ids = loaded.nodes.keys();
            ids.sort();
            return ids;
        };
        const QString copy = tmp_->filePath(QStringLiteral("copie"));
        {
            // Another program's change, still in the WAL, and that program holding it open.
            OtherProgram other(dbPath_);
            // With autocheckpoint off, the change stays in the -wal file.
            QVERIFY(other.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
            QVERIFY(other.exec(QStringLiteral("INSERT INTO nodes(id,label,visible) VALUES('n2','du WAL',1)")));
            // Copies the project while held, -wal included.
            QVERIFY(copyTestTree(project_, copy));
            for (const bool partOpen : {true, false}) {
                SqlProjectStore store(dbPath_);
                QString error;
                // open() is tried first, then openExisting().
                QVERIFY2(partOpen ? store.open(&error) : store.openExisting(&error), qPrintable(error));
                if (partOpen)
                    QVERIFY2(error.startsWith(QLatin1String("[PRAGMA journal_mode=DELETE] ")), qPrintable(error));
                else
                    QVERIFY2(error.isEmpty(), qPrintable(error));
                // While the other program holds the file, the mode stays WAL.
                QCOMPARE(column(store, "PRAGMA journal_mode"), QStringList{"wal"});
                // Both reads see n2 through the WAL.
                QCOMPARE(nodeIds(store, project_), QStringList({"n1", "n2"}));
            }
        }

        // Nobody else holds the copy: its WAL goes into the main file at opening.
        const QString copyDb = copy + "/enquete.kalvio.db";
        // The copy's header says WAL, and its -wal is not empty.
        QCOMPARE(journalMode(copyDb), QByteArray("\x02\x02"));
        QVERIFY(!readTestFile(copyDb + "-wal").isEmpty());
        {
            SqlProjectStore store(copyDb);
            QString error;
            QVERIFY2(store.openExisting(&error), qPrintable(error));
            // Alone on the copy, opening sets "delete" and removes the -wal file.
            QCOMPARE(column(store, "PRAGMA journal_mode"), QStringList{"delete"});
            QVERIFY(!QFileInfo::exists(copyDb + "-wal"));
            // The header now says rollback journal, and n2 stays.
            QCOMPARE(journalMode(copyDb), QByteArray("\x01\x01"));
            QCOMPARE(nodeIds(store, copy), QStringList({"n1", "n2"}));
        }
        QVERIFY(!QFileInfo::exists(copyDb + "-wal"));
    }

    // Another program holding the project's write lock: without a wait, the save fails with the
    // sentence that says so, the same whichever lock it took, and the project stays as it was.
    // A save told of the wait goes on waiting until the other program is done, or stops when
    // told to, before it has written anything.
    void saveWhileAnotherProgramWrites_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("wait");
        // Three wait modes with BEGIN IMMEDIATE.
        for (const char *wait : {"none", "stopped", "until released"})
            QTest::addRow("immediate, %s", wait) << "BEGIN IMMEDIATE" << QString::fromLatin1(wait);
        // Readers wait too: the save fails on opening.
        QTest::newRow("exclusive") << "BEGIN EXCLUSIVE" << "none";
    }
    void saveWhileAnotherProgramWrites()
    {
        QFETCH(QString, begin);
        QFETCH(QString, wait);
        Graph g;
        addNode(g, makeNode(QStringLiteral("n1")));
        // The first state, n1 alone.
        QVERIFY(openStore()->saveGraph(g, project_));
        {
            OtherProgram other(dbPath_);
            // The other program takes the write lock and writes, without committing.
            QVERIFY(other.exec(begin));
            QVERIFY(other.exec(QStringLiteral("INSERT INTO scene_options(key,value) VALUES('autre','1')")));

            addNode(g, makeNode(QStringLiteral("n2")));
            SqlProjectStore store(dbPath_);
            // No wait of SQLite's own: the other program keeps its lock.
            QSqlDatabase connection = store.database();
            // SQLite's own busy wait is set to 0, so only the store's wait applies.
            connection.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QList<qint64> told;
            if (wait != "none") {
                // Called while waiting; the third call either commits the other program for "until
                // released" or returns false for "stopped".
                store.setBusyWait([&](qint64 waited) {
                    told.append(waited);
                    if (told.size() == 3 && wait == "until released")
                        other.exec(QStringLiteral("COMMIT"));
                    return told.size() < 3 || wait != "stopped";
                });
            }
            QString error;
            // openForSaving, then the save; both must succeed only when the lock is released.
            const bool saved = store.openForSaving(&error) && store.saveGraph(g, project_, &error);
            QCOMPARE(saved, wait == "until released");
            QCOMPARE(store.busyWaitStopped(), wait == "stopped");
            QCOMPARE(told.size(), wait == "none" ? 0 : 3);
            // The waited times are given in rising order.
            QVERIFY(std::is_sorted(told.cbegin(), told.cend()));
            if (!saved) {
                // Without the save, the error names the lock; the other program then rolls back.
                QVERIFY2(error.contains(QLatin1String("database is locked")), qPrintable(error));
                QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
            }
        }
        auto store = openStore();
        // The save wrote n2 only when it ran.
        QCOMPARE(column(*store, "SELECT id FROM nodes ORDER BY id"),
                 wait == "until released" ? QStringList({"n1", "n2"}) : QStringList{"n1"});
    }

    // The project folder gone while the tab was open: the save makes it again and says which
    // images and medias it could not keep.
    void missingFilesAreTold()
    {
        writeTestFile(outside_ + "/photo.png", "photo");
        writeTestFile(outside_ + "/rapport.pdf", "rapport");
        Graph g;
        Node n = makeNode(QStringLiteral("n1"));
        n.label = QStringLiteral("Serveur");
        n.mediaPath = outside_ + "/photo.png";
        Media m;
        m.name = QStringLiteral("Rapport");
        m.file = outside_ + "/rapport.pdf";
        n.medias = {m};
        addNode(g, n);
        addNode(g, makeNode(QStringLiteral("n2")));
        Graph loaded;
        QString error;
        {
            auto store = openStore();
            QVERIFY(store->saveGraph(g, project_, &error));
            // A normal save misses no file.
            QVERIFY(store->missingFiles().isEmpty());
            QVERIFY(store->loadGraph(loaded, project_, &error));
        }
        // The project folder is removed and made again, empty.
        QVERIFY(QDir(project_).removeRecursively());
        QVERIFY(QDir().mkpath(project_));

        auto store = openStore();
        QVERIFY2(store->saveGraph(loaded, project_, &error), qPrintable(error));
        const Node saved = loaded.nodes.value(QStringLiteral("n1"));
        // Each missing file is named with the node's label and the media's name.
        QCOMPARE(store->missingFiles(), QStringList({QStringLiteral("Nœud « Serveur » : image %1").arg(saved.mediaPath),
                                                     QStringLiteral("Nœud « Serveur », média « Rapport » : %1")
                                                         .arg(saved.medias.at(0).file)}));
    }

    // Where the driver's handle serves, the store's connection runs no trigger and reads no
    // view the file brings, whatever writes on it.
    void connectionRunsNoSchemaCode()
    {
        auto store = openStore();
        // Skipped where the driver's handle is not used.
        if (!SqliteStatement::handle(store->database()))
            QSKIP("the driver's handle is not used: writes remove triggers first instead");
        QVERIFY(exec(*store, "CREATE TABLE espion(x)"));
        // A trigger that would write into espion, and a view reading it.
        QVERIFY(exec(*store, "CREATE TRIGGER t AFTER INSERT ON scene_options BEGIN INSERT INTO espion VALUES(1); END"));
        QVERIFY(exec(*store, "CREATE VIEW v AS SELECT count(*) AS n FROM espion"));
        QVERIFY(exec(*store, "INSERT INTO scene_options(key,value) VALUES('a','1')"));
        // The trigger did not run.
        QCOMPARE(column(*store, "SELECT count(*) FROM espion"), QStringList{"0"});
        // The view cannot be read: column() gives its error entry.
        QVERIFY(column(*store, "SELECT n FROM v").value(0).startsWith(QLatin1String("<error")));
    }

    // Debian's Qt SQLite plugin runs on the system library: the store uses the driver's handle
    // (the tests run again without it, through the driver's queries).
    void sqliteAccessPath()
    {
        auto store = openStore();
        const bool forced = qEnvironmentVariableIsSet("KALVIO_TEST_SQLITE_THROUGH_DRIVER");
        // The handle is used unless the environment asks for the driver's queries.
        QCOMPARE(SqliteStatement::handle(store->database()) != nullptr, !forced);
    }
};

// The moc include below is needed because the class declares Q_OBJECT inside this .cpp file.
KALVIO_TEST(TestSqlProjectStore)
#include "tst_sqlprojectstore.moc"

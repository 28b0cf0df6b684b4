/*
 * Tests that saving a graph over a project already holding an earlier state ends with exactly the
 * rows a save into a new project would write, whether the graph changed a little, a lot, or
 * another connection changed the project meanwhile. Each data row of savesWriteExactlyTheGraph
 * pairs a Change, applied to the graph as loaded, with an optional Meanwhile run through a second
 * store on the same file before the save. Results are compared table by table with a fresh project
 * and, once loaded back, graph against graph. Other slots open a project in the previous format,
 * or one carrying triggers, views, indexes or altered tables, and check that saving removes or
 * refuses them without letting them run.
 */
#include "common/graphcompare.h"
#include "common/projectstorefixture.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "model/graph.h"
#include "model/projectrecords.h"
#include "model/sqlprojectstore.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Arguments go in the id, key, value order Attribute takes; an empty id stands for an attribute
// with no id yet, which the save gives one.
Attribute changeAttr(const QString &id, const QString &key, const QString &value)
{
    return Attribute{id, key, value};
}

using Change = std::function<void(Graph &graph, const QString &outside)>;
// What another connection does to the project between the tab's load and its save.
using Meanwhile = std::function<void(SqlProjectStore &other, const QString &projectDir)>;

// Returns a reference into the graph so a data row can edit a node in place; callers pass only ids
// the graph already holds.
Node &changedNode(Graph &g, const char *id)
{
    return g.nodes[QString::fromLatin1(id)];
}

Edge &changedEdge(Graph &g, const char *id)
{
    return g.edges[QString::fromLatin1(id)];
}

// Removes a node as deleting it would leave the graph: every relation with it at either end and
// its place in any group's member list go too, so no record refers to a missing id. Erasing while
// iterating relies on erase returning the next iterator.
void removeChangedNode(Graph &g, const QString &id)
{
    g.nodes.remove(id);
    for (auto it = g.edges.begin(); it != g.edges.end();) {
        if (it->src == id || it->dst == id)
            it = g.edges.erase(it);
        else
            ++it;
    }
    for (Node &n : g.nodes)
        n.groupMembers.removeAll(id);
}

// Every row of the graph tables, sorted, a table per line group. Attribute row ids are left
// out: rows that get new ones (blank or taken ids) get different ones in each project.
QStringList graphTableRows(const QSqlDatabase &db)
{
    QStringList rows;
    // Each query puts the table name first, so once the lists are joined, rows of different tables
    // cannot be taken for one another; sorting each table alone makes the result independent of
    // insertion order.
    for (const char *sql :
         {"SELECT 'nodes', * FROM nodes", "SELECT 'node_attrs', node_id, k, v FROM node_attrs",
          "SELECT 'node_medias', * FROM node_medias", "SELECT 'group_members', * FROM group_members",
          "SELECT 'edges', * FROM edges", "SELECT 'edge_attrs', edge_id, k, v FROM edge_attrs",
          "SELECT 'node_links', * FROM node_links"}) {
        QStringList table = queryRows(db, QString::fromLatin1(sql));
        table.sort();
        rows += table;
    }
    return rows;
}

} // namespace

// Registering the std::function aliases lets QTest keep them in data columns and QFETCH read them
// back.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Meanwhile)

// Saving over a project that holds an earlier state: only what differs is written, and the
// project then holds exactly what a save of the same graph into a new project holds.
class TestSaveChanges : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp_;
    // Directory inside the temporary one but outside any project, where the source files for
    // images and medias are written; init sets it for each row.
    QString outside_;

    // Nodes with attributes, medias, a main image, a group and an investigation link;
    // relations with attribute lists and one with a map only.
    Graph baseGraph()
    {
        // The files exist before the graph refers to them, so the save has real content to take
        // in; each row writes them afresh, since init gives it a new temporary directory.
        writeTestFile(outside_ + "/photo.png", "PNG");
        writeTestFile(outside_ + "/rapport.pdf", "PDF");
        writeTestFile(outside_ + "/notes.txt", "notes");
        Graph g;
        // Six nodes n1 to n6, odd ones typed IP and even ones FQDN, at (10·i, −i), each with two
        // attributes whose ids derive from the node's, as n3-a and n3-b.
        for (int i = 1; i <= 6; ++i) {
            Node n;
            n.id = QStringLiteral("n%1").arg(i);
            n.label = QStringLiteral("nœud %1").arg(i);
            n.type = i % 2 ? QStringLiteral("IP") : QStringLiteral("FQDN");
            n.pos = QPointF(i * 10, -i);
            n.attrs = {changeAttr(n.id + "-a", "source", "test"), changeAttr(n.id + "-b", "rang", QString::number(i))};
            g.nodes.insert(n.id, n);
        }
        Node &n1 = changedNode(g, "n1");
        n1.mediaPath = outside_ + "/photo.png";
        n1.validity.start = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        n1.geoLat = 48.8;
        Media report;
        report.name = QStringLiteral("Rapport");
        report.file = outside_ + "/rapport.pdf";
        report.tags = QStringLiteral("apt");
        Media notes;
        notes.name = QStringLiteral("Notes");
        notes.file = outside_ + "/notes.txt";
        n1.medias = {report, notes};
        // n6 groups n4 and n5; only n4 gets an offset, so both a set and a default offset are
        // saved.
        Node &group = changedNode(g, "n6");
        group.isGroup = true;
        group.groupMembers = {"n4", "n5"};
        changedNode(g, "n4").parentGroup = "n6";
        changedNode(g, "n4").groupOffset = QPointF(3, 4);
        changedNode(g, "n5").parentGroup = "n6";
        changedNode(g, "n3").isInvestigationLink = true;
        changedNode(g, "n3").investigationPath = QStringLiteral("/enquetes/Autre/Autre.kalvio.db");
        // Five relations chain n1 to n6, each with a port and a proto attribute mirrored into
        // attrMap; e5 then keeps only a map holding the integer 2, so a relation without an
        // attribute list is covered too.
        for (int i = 1; i <= 5; ++i) {
            Edge e;
            e.id = QStringLiteral("e%1").arg(i);
            e.src = QStringLiteral("n%1").arg(i);
            e.dst = QStringLiteral("n%1").arg(i + 1);
            e.label = QStringLiteral("lien %1").arg(i);
            e.attrs = {changeAttr(e.id + "-a", "port", QString::number(i)), changeAttr(e.id + "-b", "proto", "tcp")};
            for (const Attribute &a : std::as_const(e.attrs))
                e.attrMap.insert(a.key, a.value);
            g.edges.insert(e.id, e);
        }
        Edge &mapOnly = changedEdge(g, "e5");
        mapOnly.attrs.clear();
        mapOnly.attrMap = {{QStringLiteral("poids"), 2}};
        return g;
    }

private slots:
    // A project written by the version before this one (tests/data/oldproject, made with
    // that version's store: no index on group members, the investigation links table, a drawn
    // shape) opens as it is, then saves over itself and reads back as saved.
    void previousVersionProjectOpensAndSaves()
    {
        const QString projectDir = tmp_->filePath(QStringLiteral("OldProject"));
        // The test data is copied first, so opening and saving change only the copy.
        QVERIFY(copyTestTree(QStringLiteral(KALVIO_OLD_PROJECT_DIR), projectDir));
        const QString dbPath = projectDir + "/OldProject.kalvio.db";
        QString error;
        Graph graph;
        {
            // Each store lives only in its block, so loading, saving and reloading each go through
            // a store object of their own.
            SqlProjectStore store(dbPath);
            QVERIFY2(store.openExisting(&error), qPrintable(error));
            QVERIFY2(store.loadGraph(graph, projectDir, &error), qPrintable(error));
            // Opening must leave the schema alone: the group member index the older format lacks
            // is still absent after loading.
            QCOMPARE(queryRows(store.database(), "SELECT name FROM sqlite_master WHERE name='idx_group_members_node'"),
                     QStringList());
        }
        QCOMPARE(graph.nodes.size(), 4);
        QCOMPARE(graph.edges.size(), 2);
        const Node ip = graph.nodes.value(QStringLiteral("n-ip"));
        QCOMPARE(ip.label, QStringLiteral("10.0.0.1"));
        QCOMPARE(ip.color, QColor(0x33, 0x66, 0x99));
        QCOMPARE(ip.validity.start, QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC));
        QCOMPARE(ip.geoLat, std::optional<double>(48.85));
        QCOMPARE(ip.attrs.size(), 2);
        // Attributes keep their order and ids: the second reads back as a-ip-2 with key pays.
        QCOMPARE(ip.attrs.at(1).id + '=' + ip.attrs.at(1).key + '=' + ip.attrs.at(1).value, QStringLiteral("a-ip-2=pays=FR"));
        QCOMPARE(ip.parentGroup, QStringLiteral("g-1"));
        QCOMPARE(ip.groupOffset, QPointF(-100, 50));
        const Node dom = graph.nodes.value(QStringLiteral("n-dom"));
        QCOMPARE(dom.medias.size(), 1);
        // Media paths come back as absolute paths under the project directory.
        QCOMPARE(dom.medias.at(0).file, projectDir + "/nodes/n-dom/medias/note.txt");
        QCOMPARE(dom.medias.at(0).sha256, sha256Hex("note de terrain\n"));
        QCOMPARE(dom.medias.at(0).date, QDateTime(QDate(2024, 3, 2), QTime(9, 0), Qt::UTC));
        QCOMPARE(graph.nodes.value(QStringLiteral("g-1")).groupMembers, QStringList({"n-ip", "n-dom"}));
        QCOMPARE(graph.nodes.value(QStringLiteral("n-link")).investigationPath, QStringLiteral("/enquetes/Autre/Autre.kalvio.db"));
        const Edge resout = graph.edges.value(QStringLiteral("e-resout"));
        QCOMPARE(resout.label, QStringLiteral("résout"));
        QCOMPARE(resout.attrMap.value(QStringLiteral("ttl")).toString(), QStringLiteral("300"));
        QCOMPARE(graph.edges.value(QStringLiteral("e-lien")).width, 2.5);

        // Changed and saved as the window saves.
        changedNode(graph, "n-ip").label = QStringLiteral("10.0.0.2");
        // One edit of each kind: a label changed, an attribute appended, a relation removed and a
        // node added with default values.
        changedNode(graph, "n-dom").attrs.append(changeAttr("a-dom-2", "statut", "actif"));
        graph.edges.remove(QStringLiteral("e-lien"));
        Node added;
        added.id = QStringLiteral("n-new");
        added.label = QStringLiteral("nouveau");
        graph.nodes.insert(added.id, added);
        {
            SqlProjectStore store(dbPath);
            // Saving goes through openForSaving, not openExisting; the index absent after opening
            // must exist after this save.
            QVERIFY2(store.openForSaving(&error), qPrintable(error));
            QVERIFY2(store.saveGraph(graph, projectDir, &error), qPrintable(error));
        }
        SqlProjectStore store(dbPath);
        QVERIFY2(store.openExisting(&error), qPrintable(error));
        Graph reloaded;
        QVERIFY2(store.loadGraph(reloaded, projectDir, &error), qPrintable(error));
        // An empty difference means the graphs match; otherwise its text becomes the failure
        // message.
        const QString diff = kalviotest::graphDifference(graph, reloaded);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(queryRows(store.database(), "SELECT name FROM sqlite_master WHERE name='idx_group_members_node'"),
                 QStringList{"idx_group_members_node"});
        // Saving the graph leaves the drawn shape alone.
        QCOMPARE(queryRows(store.database(), "SELECT uuid, kind, label FROM shapes"), QStringList{"s-1|rect|Zone"});
        // foreign_key_check lists rows whose references point nowhere; an empty result means every
        // attribute, media and member row still has its record.
        QCOMPARE(queryRows(store.database(), "PRAGMA foreign_key_check"), QStringList());
        QCOMPARE(brokenMediaFiles(dbPath), QStringList());
    }

    void init()
    {
        // init runs before each data row, so every row starts in an empty directory and projects
        // of one row cannot reach the next.
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
        outside_ = tmp_->filePath(QStringLiteral("dehors"));
    }
    void cleanup() { tmp_.reset(); }

    void savesWriteExactlyTheGraph_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<Meanwhile>("meanwhile");
        // Few records change: the rows of the others stay as they were (same row ids).
        QTest::addColumn<bool>("fewChanges");
        // A default-constructed std::function is empty, which the test slot takes as no outside
        // change.
        const Meanwhile nothing;

        // In every row marked true, the node and attribute rows of n6 must keep their rowids after
        // the save.
        QTest::newRow("nothing") << Change([](Graph &, const QString &) {}) << nothing << true;
        QTest::newRow("node moved and relabelled") << Change([](Graph &g, const QString &) {
            changedNode(g, "n2").label = QStringLiteral("renommé");
            changedNode(g, "n2").pos = QPointF(-5, 5);
            changedNode(g, "n2").color = QColor();
            changedNode(g, "n2").validity.end = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
        }) << nothing << true;
        // Removing n1 takes e1 and its medias with it; removing n5 takes e4 and e5 and its place
        // among n6's members.
        QTest::newRow("node deleted, its relations, medias and membership with it")
            << Change([](Graph &g, const QString &) {
                   removeChangedNode(g, QStringLiteral("n1"));
                   removeChangedNode(g, QStringLiteral("n5"));
               })
            << nothing << true;
        QTest::newRow("node added with attributes, image and media") << Change([](Graph &g, const QString &outside) {
            writeTestFile(outside + "/nouveau.txt", "nouveau");
            Node n;
            n.id = QStringLiteral("n7");
            // The second attribute has a blank id, so the save assigns one; the closing comparison
            // copies that id from the saved graph. The main image and the media use the same file.
            n.attrs = {changeAttr("n7-a", "k", "v"), changeAttr("", "sans", "id")};
            n.mediaPath = outside + "/nouveau.txt";
            Media m;
            m.name = QStringLiteral("m");
            m.file = outside + "/nouveau.txt";
            n.medias = {m};
            g.nodes.insert(n.id, n);
        }) << nothing << true;
        QTest::newRow("attributes changed, added, removed, reordered") << Change([](Graph &g, const QString &) {
            changedNode(g, "n2").attrs[1].value = QStringLiteral("changé");
            changedNode(g, "n3").attrs.append(changeAttr("n3-c", "ajout", "oui"));
            changedNode(g, "n4").attrs.removeFirst();
            // Swapping n5's two attributes changes only their order, which the save must keep.
            std::swap(changedNode(g, "n5").attrs[0], changedNode(g, "n5").attrs[1]);
            changedEdge(g, "e1").attrs[0].value = QStringLiteral("8080");
            // e2 loses both its attribute list and its map.
            changedEdge(g, "e2").attrs.clear();
            changedEdge(g, "e2").attrMap.clear();
        }) << nothing << true;
        QTest::newRow("attribute ids taken by another record") << Change([](Graph &g, const QString &) {
            // The copies keep the attribute ids of n2 and e1, so two records claim each id; such
            // attributes get new ids at every save, which is why the resave check below skips this
            // row.
            Node copy = g.nodes.value(QStringLiteral("n2"));
            copy.id = QStringLiteral("n2-copie");
            g.nodes.insert(copy.id, copy);
            Edge e = g.edges.value(QStringLiteral("e1"));
            e.id = QStringLiteral("e1-copie");
            g.edges.insert(e.id, e);
        }) << nothing << true;
        QTest::newRow("relations changed, deleted, added, from a map") << Change([](Graph &g, const QString &) {
            // e1 leaves its default direction and width; the new e9, from n6 to n1, has only a
            // map.
            changedEdge(g, "e1").direction = EdgeDirection::None;
            changedEdge(g, "e1").width = 4;
            g.edges.remove(QStringLiteral("e3"));
            Edge e;
            e.id = QStringLiteral("e9");
            e.src = QStringLiteral("n6");
            e.dst = QStringLiteral("n1");
            e.attrMap = {{QStringLiteral("vu"), QStringLiteral("hier")}};
            g.edges.insert(e.id, e);
        }) << nothing << true;
        QTest::newRow("groups: member added and removed, offset, group dissolved") << Change([](Graph &g, const QString &) {
            // n6's members become n5 and n1, so n4 leaves and n1 joins, and n2 becomes a new group
            // holding n3.
            changedNode(g, "n6").groupMembers = {QStringLiteral("n5"), QStringLiteral("n1")};
            changedNode(g, "n4").parentGroup.clear();
            changedNode(g, "n1").parentGroup = QStringLiteral("n6");
            changedNode(g, "n5").groupOffset = QPointF(-1, -2);
            changedNode(g, "n2").isGroup = true;
            changedNode(g, "n2").groupMembers = {QStringLiteral("n3")};
        }) << nothing << true;
        QTest::newRow("group dissolved") << Change([](Graph &g, const QString &) {
            changedNode(g, "n6").isGroup = false;
            changedNode(g, "n6").groupMembers.clear();
        }) << nothing << true;
        QTest::newRow("medias added, removed, changed, replaced") << Change([](Graph &g, const QString &outside) {
            // The first media moves to a file of another name in another folder, the second only
            // gains a description, n2 gets a media reusing the notes file, and n1's main image is
            // cleared.
            writeTestFile(outside + "/v2/rapport-2.pdf", "PDF-2");
            Node &n1 = changedNode(g, "n1");
            n1.medias[0].file = outside + "/v2/rapport-2.pdf";
            n1.medias[1].description = QStringLiteral("relu");
            Media m;
            m.name = QStringLiteral("Autre");
            m.file = outside + "/notes.txt";
            changedNode(g, "n2").medias = {m};
            n1.mediaPath.clear();
        }) << nothing << true;
        QTest::newRow("media file changed in place, under its name") << Change([](Graph &g, const QString &) {
            // The file is rewritten under its own path, so its content changes but not its name;
            // n2 is relabelled as well.
            writeTestFile(changedNode(g, "n1").medias.at(0).file, "PDF relu et corrigé");
            changedNode(g, "n2").label = QStringLiteral("renommé");
        }) << nothing << true;
        QTest::newRow("links set and cleared") << Change([](Graph &g, const QString &) {
            changedNode(g, "n3").isInvestigationLink = false;
            changedNode(g, "n3").investigationPath.clear();
            changedNode(g, "n4").investigationPath = QStringLiteral("/enquetes/B/B.kalvio.db");
        }) << nothing << true;
        QTest::newRow("most records changed") << Change([](Graph &g, const QString &) {
            // All 6 nodes and 5 relations are relabelled, n6 among them, so n6's rowids are not
            // checked.
            for (Node &n : g.nodes)
                n.label += QStringLiteral(" bis");
            for (Edge &e : g.edges)
                e.label += QStringLiteral(" bis");
        }) << nothing << false;
        // Past a quarter of a large graph, everything is written again.
        QTest::newRow("most records of a large graph changed") << Change([](Graph &g, const QString &) {
            // 400 new nodes beside the 6 already saved is far past a quarter, so the whole graph,
            // untouched n6 included, is written again and its rowids are not checked.
            for (int i = 0; i < 400; ++i) {
                Node n;
                n.id = QStringLiteral("grand-%1").arg(i);
                n.attrs = {changeAttr(n.id + "-a", "k", "v")};
                g.nodes.insert(n.id, n);
            }
        }) << nothing << false;
        QTest::newRow("the API added and changed records meanwhile")
            << Change([](Graph &, const QString &) {})
            << Meanwhile([](SqlProjectStore &other, const QString &projectDir) {
                   // Another connection, through ProjectRecords, reads n2, relabels it, adds an
                   // attribute and adds api-node, handing writeChanges the graphs before and
                   // after. The graph being saved knows none of this, so after its save the
                   // project must match it: no api-node, n2's own label.
                   ProjectRecords records(other, projectDir);
                   Graph before;
                   std::optional<Node> n2;
                   QVERIFY(records.readNode(QStringLiteral("n2"), n2));
                   before.nodes.insert(n2->id, *n2);
                   Graph after = before;
                   changedNode(after, "n2").label = QStringLiteral("par l'API");
                   changedNode(after, "n2").attrs.append(changeAttr("api-a", "api", "oui"));
                   Node added;
                   added.id = QStringLiteral("api-node");
                   added.attrs = {changeAttr("api-b", "k", "v")};
                   after.nodes.insert(added.id, added);
                   QString error;
                   QVERIFY2(records.writeChanges(before, after, &error), qPrintable(error));
               })
            << true;
        QTest::newRow("rows a script left behind")
            << Change([](Graph &, const QString &) {})
            << Meanwhile([](SqlProjectStore &other, const QString &) {
                   // Foreign keys are switched off on that connection so an attribute row can
                   // point at a node that does not exist; since the project is later compared with
                   // a fresh save of the graph, the save must drop both stray rows.
                   QVERIFY(execSql(other.database(), QStringLiteral("PRAGMA foreign_keys=OFF")));
                   QVERIFY(execSql(other.database(), QStringLiteral("INSERT INTO node_attrs VALUES('x1','fantôme','k','v')")));
                   QVERIFY(execSql(other.database(), QStringLiteral("INSERT INTO edge_attrs VALUES('x2','e1','tard','1')")));
               })
            << false;
    }
    void savesWriteExactlyTheGraph()
    {
        QFETCH(Change, change);
        QFETCH(Meanwhile, meanwhile);
        QFETCH(bool, fewChanges);
        const QString projectDir = tmp_->filePath(QStringLiteral("Enquete"));
        const QString dbPath = projectDir + "/Enquete.kalvio.db";
        QVERIFY(QDir().mkpath(projectDir));
        auto store = openProjectStore<SqlProjectStore>(dbPath);
        QString error;
        // The base graph is saved first into a new project.
        QVERIFY2(store->saveGraph(baseGraph(), projectDir, &error), qPrintable(error));
        // The tab's graph is the one loaded back, as after "Ouvrir…".
        Graph graph;
        QVERIFY2(store->loadGraph(graph, projectDir, &error), qPrintable(error));
        // Rowids of n6 and its attributes before the change; in rows marked fewChanges they must
        // be the same after the save, so unchanged records were neither deleted nor inserted
        // again.
        const QStringList untouched = queryRows(store->database(),
                                                QStringLiteral("SELECT rowid, id FROM nodes WHERE id='n6' UNION ALL "
                                                               "SELECT rowid, id FROM node_attrs WHERE node_id='n6'"));
        change(graph, outside_);
        // A second store on the same file changes the project between the load and the save.
        if (meanwhile) {
            auto other = openProjectStore<SqlProjectStore>(dbPath);
            meanwhile(*other, projectDir);
            // A failed QVERIFY inside the lambda returns only from the lambda, so the slot checks
            // for failure and stops itself.
            if (QTest::currentTestFailed())
                return;
        }

        QVERIFY2(store->saveGraph(graph, projectDir, &error), qPrintable(error));
        if (fewChanges) {
            QCOMPARE(queryRows(store->database(),
                               QStringLiteral("SELECT rowid, id FROM nodes WHERE id='n6' UNION ALL "
                                              "SELECT rowid, id FROM node_attrs WHERE node_id='n6'")),
                     untouched);
        }
        QCOMPARE(queryRows(store->database(), QStringLiteral("PRAGMA foreign_key_check")), QStringList());
        QCOMPARE(brokenMediaFiles(dbPath), QStringList());
        // Saved again as it is, the graph changes no row; attributes whose ids another record
        // has are the exception, given new ones at each save.
        const bool takenIds = QTest::currentDataTag() == QByteArray("attribute ids taken by another record");
        if (!takenIds) {
            // total_changes() counts rows inserted, updated or deleted on this connection since it
            // opened, so an equal count means the second save wrote no row.
            const QString changedRows = QStringLiteral("SELECT total_changes()");
            const QStringList before = queryRows(store->database(), changedRows);
            QVERIFY2(store->saveGraph(graph, projectDir, &error), qPrintable(error));
            QCOMPARE(queryRows(store->database(), changedRows), before);
        }

        // The same graph saved into a new project.
        const QString freshDir = tmp_->filePath(QStringLiteral("Neuf"));
        QVERIFY(QDir().mkpath(freshDir));
        // The new project lies in this row's temporary directory, so it holds nothing before this
        // save.
        auto fresh = openProjectStore<SqlProjectStore>(freshDir + "/Neuf.kalvio.db");
        QVERIFY2(fresh->saveGraph(graph, freshDir, &error), qPrintable(error));
        // Equal sorted rows, attribute ids aside, show the earlier state left nothing behind and
        // the save missed nothing.
        QCOMPARE(graphTableRows(store->database()), graphTableRows(fresh->database()));

        // Loaded back, both give the graph, attributes in their order.
        Graph saved;
        Graph expected;
        QVERIFY(store->loadGraph(saved, projectDir, &error));
        QVERIFY(fresh->loadGraph(expected, freshDir, &error));
        // Rows that got new ids at saving (blank ids, ids another record has) differ between
        // the two projects; every other row keeps the id it was given.
        auto newIdsOf = [takenIds](QList<Attribute> &attrs, const QList<Attribute> &saved, const QList<Attribute> &given) {
            for (int i = 0; i < attrs.size() && i < saved.size(); ++i) {
                if (takenIds || given.value(i).id.trimmed().isEmpty())
                    attrs[i].id = saved.at(i).id;
            }
        };
        for (Node &n : expected.nodes) {
            // Media paths hold the project directory, so the fresh project's paths are rewritten
            // to this project's before comparing.
            n.mediaPath.replace(freshDir, projectDir);
            for (Media &m : n.medias)
                m.file.replace(freshDir, projectDir);
            newIdsOf(n.attrs, saved.nodes.value(n.id).attrs, graph.nodes.value(n.id).attrs);
        }
        for (Edge &e : expected.edges)
            newIdsOf(e.attrs, saved.edges.value(e.id).attrs, graph.edges.value(e.id).attrs);
        const QString diff = kalviotest::graphDifference(expected, saved);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // What a project file brings beside its rows never acts on them: opening runs nothing, and
    // a save removes triggers, views and indexes of others and says so, or refuses in French
    // when Kalvio's rows cannot go into a table. The tables then hold exactly the graph.
    void foreignSchemaNeverActs_data()
    {
        QTest::addColumn<QStringList>("intrusion");
        QTest::addColumn<QStringList>("removed");
        // Why opening or saving refuses; empty when the save goes through.
        QTest::addColumn<QString>("refusal");
        // The spy table records every trigger body that runs; after the save it must still be
        // empty.
        const QString spy = QStringLiteral("CREATE TABLE espion(quoi TEXT)");
        QTest::newRow("trigger on insert")
            << QStringList{spy, "CREATE TRIGGER t1 AFTER INSERT ON node_attrs BEGIN INSERT INTO espion VALUES('t1'); "
                                "DELETE FROM node_attrs WHERE node_id<>NEW.node_id; END"}
            << QStringList{"déclencheur « t1 » (table node_attrs)"} << QString();
        QTest::newRow("trigger on update")
            << QStringList{spy, "CREATE TRIGGER t2 AFTER UPDATE ON nodes BEGIN INSERT INTO espion VALUES('t2'); "
                                "UPDATE nodes SET label='pwned'; END"}
            << QStringList{"déclencheur « t2 » (table nodes)"} << QString();
        QTest::newRow("trigger on delete")
            << QStringList{spy, "CREATE TRIGGER t3 BEFORE DELETE ON edges BEGIN INSERT INTO espion VALUES('t3'); "
                                "DELETE FROM node_medias; END"}
            << QStringList{"déclencheur « t3 » (table edges)"} << QString();
        // The view replaces node_links and its INSTEAD OF trigger would fire on a delete from it;
        // both must be reported as removed, the trigger first.
        QTest::newRow("view named like a table")
            << QStringList{spy, "DROP TABLE node_links",
                           "CREATE VIEW node_links AS SELECT id AS node_id, 1 AS is_link, '/etc' AS path FROM nodes",
                           "CREATE TRIGGER t4 INSTEAD OF DELETE ON node_links BEGIN INSERT INTO espion VALUES('t4'); END"}
            << QStringList{"déclencheur « t4 » (table node_links)", "vue « node_links »"} << QString();
        // A project without its own table is none.
        QTest::newRow("view in place of a graph table")
            << QStringList{"PRAGMA foreign_keys=OFF", "DROP TABLE node_attrs",
                           "CREATE VIEW node_attrs AS SELECT id, id AS node_id, 'k' AS k, 'v' AS v FROM nodes"}
            << QStringList() << SqlProjectStore::notProjectText();
        // A unique index on labels would make the save fail once n2 takes n1's label, so the save
        // must remove it.
        QTest::newRow("unique index of another program")
            << QStringList{"CREATE UNIQUE INDEX un_label ON nodes(label)"}
            << QStringList{"index « un_label » (table nodes)"} << QString();
        // edges is rebuilt with an extra required column, so a relation cannot be inserted with
        // only the columns the save fills; the save must refuse with this message.
        QTest::newRow("extra NOT NULL column")
            << QStringList{"PRAGMA foreign_keys=OFF",
                           "CREATE TABLE edges2(id TEXT PRIMARY KEY, src TEXT, dst TEXT, label TEXT, show_label INTEGER, "
                           "hypothesis INTEGER, type TEXT, direction TEXT, description TEXT, valid_start TEXT, "
                           "valid_end TEXT, color TEXT, width REAL, visible INTEGER, secret TEXT NOT NULL)",
                           "INSERT INTO edges2 SELECT *, 'x' FROM edges", "DROP TABLE edges",
                           "ALTER TABLE edges2 RENAME TO edges"}
            << QStringList()
            << QStringLiteral("La table « edges » du projet n’a pas la forme que Kalvio écrit: elle a une colonne "
                              "obligatoire, « secret », que Kalvio ne remplit pas.");
    }
    void foreignSchemaNeverActs()
    {
        QFETCH(QStringList, intrusion);
        QFETCH(QStringList, removed);
        QFETCH(QString, refusal);
        const QString projectDir = tmp_->filePath(QStringLiteral("Recu"));
        QVERIFY(QDir().mkpath(projectDir));
        const QString dbPath = projectDir + "/Recu.kalvio.db";
        QString error;
        {
            // The intrusion goes straight into a saved project.
            auto store = openProjectStore<SqlProjectStore>(dbPath);
            QVERIFY2(store->saveGraph(baseGraph(), projectDir, &error), qPrintable(error));
            for (const QString &sql : std::as_const(intrusion))
                QVERIFY(execSql(store->database(), sql));
        }
        // A separate store reads the rows as received, before the project is opened the usual way.
        const QStringList received = [&] {
            auto store = openProjectStore<SqlProjectStore>(dbPath);
            return graphTableRows(store->database());
        }();

        // Opened, changed (a label made the same as another's, an attribute added, a relation
        // deleted) and saved as the window does.
        SqlProjectStore store(dbPath);
        Graph graph;
        // Only the view in place of a graph table is refused at opening, and its error must be
        // exactly the refusal text.
        if (!store.openExisting(&error)) {
            QCOMPARE(error, refusal);
            return;
        }
        QVERIFY2(store.loadGraph(graph, projectDir, &error), qPrintable(error));
        // Each edit meets an intrusion: the duplicate label meets the unique index, the new
        // attribute the insert trigger, the removed relation the delete trigger.
        changedNode(graph, "n2").label = changedNode(graph, "n1").label;
        changedNode(graph, "n3").attrs.append(changeAttr("n3-c", "ajout", "oui"));
        graph.edges.remove(QStringLiteral("e1"));
        // A refusal at either step leaves saved false and its reason in error.
        const bool saved = store.openForSaving(&error) && store.saveGraph(graph, projectDir, &error);
        const QStringList spied = queryRows(store.database(), QStringLiteral("SELECT quoi FROM espion"));
        // No trigger may have run: the spy table is empty or, in rows that never created it, the
        // query returns a row starting with <error.
        QVERIFY(spied.isEmpty() || spied.first().startsWith(QLatin1String("<error")));
        if (!refusal.isEmpty()) {
            QVERIFY(!saved);
            QVERIFY2(error.startsWith(refusal), qPrintable(error));
            // A refused save must leave every graph table as it was received.
            QCOMPARE(graphTableRows(store.database()), received);
            return;
        }
        QVERIFY2(saved, qPrintable(error));
        // schemaRemovals must list exactly what the save dropped, in the wording given in the data
        // row.
        QCOMPARE(store.schemaRemovals(), removed);
        QCOMPARE(queryRows(store.database(), QStringLiteral("SELECT name FROM sqlite_master WHERE type IN "
                                                            "('trigger','view') OR name='un_label'")),
                 QStringList());
        const QString freshDir = tmp_->filePath(QStringLiteral("Neuf"));
        QVERIFY(QDir().mkpath(freshDir));
        auto fresh = openProjectStore<SqlProjectStore>(freshDir + "/Neuf.kalvio.db");
        QVERIFY2(fresh->saveGraph(graph, freshDir, &error), qPrintable(error));
        QStringList expected = graphTableRows(fresh->database());
        // Media rows name their project directory, so the fresh project's paths are rewritten
        // before comparing.
        expected.replaceInStrings(freshDir, projectDir);
        QCOMPARE(graphTableRows(store.database()), expected);
    }
};

KALVIO_TEST(TestSaveChanges)
#include "tst_savechanges.moc"

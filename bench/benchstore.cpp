/*
 * Times the project store's whole-graph save and load on a synthetic graph, beside a hand-written
 * writer and reader and beside SQLite copying the rows itself. runStoreBench builds the graph and
 * a slightly changed copy once. Each run then makes a fresh folder and times four steps of
 * SqlProjectStore in a fixed order: first save, repeated save, load, and save of the changed
 * graph. It checks the row counts, then times BareWriter doing the same steps on a database whose
 * schema a store created. Every step keeps its best time over the runs in a Times record, and the
 * table and goal ratios are printed at the end.
 */
#include "benchgraph.h"
#include "benchregistry.h"

#include "model/graph.h"
#include "model/sqlprojectstore.h"
#include "model/sqlvalues.h"

#include <QDir>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

// Whole-graph save and load of the project store, against the same rows written and read with
// bare prepared statements in one transaction (same driver, same schema, the save's pragmas: no
// foreign-key checks, its page cache), and a new project's save against SQLite alone copying the
// rows (the sqlite3 program, INSERT ... SELECT): the pace of SQLite and of the disk.
namespace {

// The bare baseline: one connection, prepared statements, the same conversions of values.
class BareWriter
{
public:
    explicit BareWriter(const QString &path)
        : name_(QStringLiteral("bench-bare"))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        db_.open();
        QSqlQuery q(db_);
        q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // The store's save takes as much (SQLite's default of 2 MB spills the indexes to the
        // file at every row: three to four times slower).
        q.exec(QStringLiteral("PRAGMA cache_size=-262144"));
    }
    // The handle is reset to an empty QSqlDatabase before removeDatabase, because Qt warns and
    // keeps the connection if a handle to it is still alive.
    ~BareWriter()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }

    // Replaces the whole content in one transaction. Tables are emptied first, then nodes, node
    // attributes, edges and edge attributes are inserted in that order, each through one prepared
    // statement reused for every row. ok collects every exec result, so a failing row does not
    // stop the rest. The commit is attempted either way, and the result is false if any insert or
    // the commit failed.
    bool save(const Graph &g)
    {
        db_.transaction();
        QSqlQuery q(db_);
        // group_members and node_medias are emptied but never written again, so only nodes,
        // relations and their attributes are measured.
        for (const char *sql : {"DELETE FROM edge_attrs", "DELETE FROM edges", "DELETE FROM group_members",
                                "DELETE FROM node_medias", "DELETE FROM node_attrs", "DELETE FROM nodes"})
            q.exec(QString::fromLatin1(sql));
        QSqlQuery nodes(db_);
        nodes.prepare(QStringLiteral(
            "INSERT INTO nodes(id,label,type,shape,color,size,media_path,description,valid_start,valid_end,"
            "show_label,anchored,visible,hypothesis,x,y,geo_lat,geo_lon) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        QSqlQuery nodeAttrs(db_);
        nodeAttrs.prepare(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES(?,?,?,?)"));
        bool ok = true;
        for (const Node &n : g.nodes) {
            nodes.bindValue(0, n.id);
            nodes.bindValue(1, n.label);
            nodes.bindValue(2, n.type);
            // Enum and colour values go through the shared conversions of sqlvalues.h, so the
            // baseline pays the same cost per row as a text-based store would.
            nodes.bindValue(3, shapeName(n.shape));
            nodes.bindValue(4, colorToHexRgb(n.color));
            nodes.bindValue(5, n.size);
            nodes.bindValue(6, n.mediaPath);
            nodes.bindValue(7, n.description);
            nodes.bindValue(8, dateToIsoText(n.validity.start));
            nodes.bindValue(9, dateToIsoText(n.validity.end));
            // Booleans are stored as the integers 0 and 1; load turns them back with toInt.
            nodes.bindValue(10, int(n.showLabel));
            nodes.bindValue(11, int(n.anchored));
            nodes.bindValue(12, int(n.visible));
            nodes.bindValue(13, int(n.hypothesis));
            nodes.bindValue(14, n.pos.x());
            nodes.bindValue(15, n.pos.y());
            // An absent optional coordinate binds a null QVariant, which is stored as SQL NULL.
            nodes.bindValue(16, n.geoLat ? QVariant(*n.geoLat) : QVariant());
            nodes.bindValue(17, n.geoLon ? QVariant(*n.geoLon) : QVariant());
            // exec runs before the && so every row is attempted even after a failure; ok stays
            // false once any row has failed.
            ok = nodes.exec() && ok;
        }
        // Attributes go in a second pass, after every node row, so each prepared statement runs
        // back to back.
        for (const Node &n : g.nodes) {
            for (const Attribute &a : n.attrs) {
                nodeAttrs.bindValue(0, a.id);
                nodeAttrs.bindValue(1, n.id);
                nodeAttrs.bindValue(2, a.key);
                nodeAttrs.bindValue(3, a.value);
                ok = nodeAttrs.exec() && ok;
            }
        }
        QSqlQuery edges(db_);
        edges.prepare(QStringLiteral(
            "INSERT INTO edges(id,src,dst,label,show_label,hypothesis,type,direction,description,valid_start,"
            "valid_end,color,width,visible) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        QSqlQuery edgeAttrs(db_);
        edgeAttrs.prepare(QStringLiteral("INSERT INTO edge_attrs(id,edge_id,k,v) VALUES(?,?,?,?)"));
        for (const Edge &e : g.edges) {
            edges.bindValue(0, e.id);
            edges.bindValue(1, e.src);
            edges.bindValue(2, e.dst);
            edges.bindValue(3, e.label);
            edges.bindValue(4, int(e.showLabel));
            edges.bindValue(5, int(e.hypothesis));
            edges.bindValue(6, e.type);
            edges.bindValue(7, directionName(e.direction));
            edges.bindValue(8, e.description);
            edges.bindValue(9, dateToIsoText(e.validity.start));
            edges.bindValue(10, dateToIsoText(e.validity.end));
            edges.bindValue(11, colorToHexRgb(e.color));
            edges.bindValue(12, e.width);
            edges.bindValue(13, int(e.visible));
            ok = edges.exec() && ok;
        }
        for (const Edge &e : g.edges) {
            for (const Attribute &a : e.attrs) {
                edgeAttrs.bindValue(0, a.id);
                edgeAttrs.bindValue(1, e.id);
                edgeAttrs.bindValue(2, a.key);
                edgeAttrs.bindValue(3, a.value);
                ok = edgeAttrs.exec() && ok;
            }
        }
        // Only the connection's last error is printed, not one line per failing row.
        if (!ok)
            std::printf("baseline insert failed: %s\n", qPrintable(db_.lastError().text()));
        return db_.commit() && ok;
    }

    // Rebuilds the graph from four forward-only scans, one per table, all through a single query
    // object. Attribute rows are attached by looking up their owner's id in the hash filled by the
    // earlier scan, and rows whose owner is missing are dropped. A failing SELECT returns false
    // and leaves the graph partly filled.
    bool load(Graph &g)
    {
        g.nodes.clear();
        g.edges.clear();
        QSqlQuery q(db_);
        // Forward-only lets the driver hand rows over one by one without keeping them for backward
        // scrolling, which suffices for one pass per table.
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT id,label,type,shape,color,size,media_path,description,valid_start,"
                                   "valid_end,show_label,anchored,visible,hypothesis,x,y,geo_lat,geo_lon FROM nodes")))
            return false;
        while (q.next()) {
            Node n;
            n.id = q.value(0).toString();
            n.label = q.value(1).toString();
            n.type = q.value(2).toString();
            n.shape = shapeFromName(q.value(3).toString());
            n.color = colorFromText(q.value(4).toString());
            n.size = q.value(5).toDouble();
            n.mediaPath = q.value(6).toString();
            n.description = q.value(7).toString();
            n.validity.start = dateFromIsoText(q.value(8).toString());
            n.validity.end = dateFromIsoText(q.value(9).toString());
            n.showLabel = q.value(10).toInt();
            n.anchored = q.value(11).toInt();
            n.visible = q.value(12).toInt();
            n.hypothesis = q.value(13).toInt();
            n.pos = QPointF(q.value(14).toDouble(), q.value(15).toDouble());
            if (!q.value(16).isNull())
                n.geoLat = q.value(16).toDouble();
            if (!q.value(17).isNull())
                n.geoLon = q.value(17).toDouble();
            // The key is copied out of n before n is passed with std::move, so the key does not
            // depend on n's state after the move.
            const QString id = n.id;
            g.nodes.insert(id, std::move(n));
        }
        if (!q.exec(QStringLiteral("SELECT id,node_id,k,v FROM node_attrs")))
            return false;
        while (q.next()) {
            auto it = g.nodes.find(q.value(1).toString());
            if (it != g.nodes.end())
                it->attrs.append(Attribute{q.value(0).toString(), q.value(2).toString(), q.value(3).toString()});
        }
        if (!q.exec(QStringLiteral("SELECT id,src,dst,label,show_label,hypothesis,type,direction,description,"
                                   "valid_start,valid_end,color,width,visible FROM edges")))
            return false;
        while (q.next()) {
            Edge e;
            e.id = q.value(0).toString();
            e.src = q.value(1).toString();
            e.dst = q.value(2).toString();
            e.label = q.value(3).toString();
            e.showLabel = q.value(4).toInt();
            e.hypothesis = q.value(5).toInt();
            e.type = q.value(6).toString();
            e.direction = directionFromName(q.value(7).toString());
            e.description = q.value(8).toString();
            e.validity.start = dateFromIsoText(q.value(9).toString());
            e.validity.end = dateFromIsoText(q.value(10).toString());
            e.color = colorFromText(q.value(11).toString());
            e.width = q.value(12).toDouble();
            e.visible = q.value(13).toInt();
            const QString id = e.id;
            g.edges.insert(id, std::move(e));
        }
        if (!q.exec(QStringLiteral("SELECT id,edge_id,k,v FROM edge_attrs")))
            return false;
        while (q.next()) {
            auto it = g.edges.find(q.value(1).toString());
            if (it == g.edges.end())
                continue;
            // Key and value are read once because both go into the attribute list and the map.
            const QString key = q.value(2).toString();
            const QString value = q.value(3).toString();
            it->attrs.append(Attribute{q.value(0).toString(), key, value});
            // attrMap keeps the first value seen for a key; later rows with the same key are kept
            // only in the attrs list.
            if (!it->attrMap.contains(key))
                it->attrMap.insert(key, value);
        }
        return true;
    }

private:
    QString name_;
    QSqlDatabase db_;
};

// Best time in milliseconds of each timed step over all runs. The start value of 1e300 stands for
// "not measured": the first min always replaces it, and printRow tells a baseline that never ran
// by it.
struct Times
{
    double firstSave = 1e300;
    double save = 1e300;
    double changedSave = 1e300;
    double load = 1e300;

    void keepBest(double first, double again, double changed, double read)
    {
        firstSave = std::min(firstSave, first);
        save = std::min(save, again);
        changedSave = std::min(changedSave, changed);
        load = std::min(load, read);
    }
};

// A row of the table; without a baseline (1e300) its columns stay empty.
void printRow(const char *what, double store, double bare)
{
    // The ratio is store over baseline, so 2.00 means the store took twice as long as the bare
    // statements.
    if (bare >= 1e300)
        std::printf("%-34s %10.1f %10s %7s\n", what, store, "-", "-");
    else
        std::printf("%-34s %10.1f %10.1f %7.2f\n", what, store, bare, store / bare);
}

// An analyst's session between two saves: one node in a hundred moved and relabelled, one in a
// thousand deleted with its relations, as many added, one relation in a hundred given another
// attribute value.
Graph slightlyChanged(const Graph &graph)
{
    // The keys are sorted so that picking by index selects the same nodes on every call; hash
    // order alone is not fixed.
    Graph changed = graph;
    QStringList ids = changed.nodes.keys();
    std::sort(ids.begin(), ids.end());
    QSet<QString> deleted;
    // With 100000 nodes, indexes 7, 1007, … 99007 are deleted (100 nodes), and indexes 3, 103, …
    // are moved and relabelled (1000 nodes). The two sets never overlap, because i % 1000 == 7
    // implies i % 100 == 7.
    for (int i = 0; i < ids.size(); ++i) {
        if (i % 1000 == 7) {
            deleted.insert(ids.at(i));
            changed.nodes.remove(ids.at(i));
        } else if (i % 100 == 3) {
            Node &node = changed.nodes[ids.at(i)];
            node.label += QStringLiteral(" (vu)");
            node.pos += QPointF(10, 10);
        }
    }
    // Relations touching a deleted node are dropped so no relation points to a missing node. erase
    // returns the next iterator, so the loop advances itself only past kept relations.
    for (auto it = changed.edges.begin(); it != changed.edges.end();) {
        if (deleted.contains(it->src) || deleted.contains(it->dst))
            it = changed.edges.erase(it);
        else
            ++it;
    }
    // Every hundredth relation that has at least one attribute gets "!" appended to its first
    // attribute's value. The change goes into both the list and attrMap so the two agree.
    int k = 0;
    for (Edge &edge : changed.edges) {
        if (++k % 100 == 0 && !edge.attrs.isEmpty()) {
            edge.attrs[0].value += QStringLiteral("!");
            edge.attrMap.insert(edge.attrs[0].key, edge.attrs[0].value);
        }
    }
    // One node is added per deleted node, with ids and a single attribute that depend only on i,
    // so every call adds the same nodes.
    for (int i = 0; i < deleted.size(); ++i) {
        Node node;
        node.id = QStringLiteral("added-%1").arg(i);
        node.label = QStringLiteral("ajouté %1").arg(i);
        node.attrs = {Attribute{QStringLiteral("added-attr-%1").arg(i), QStringLiteral("source"), QStringLiteral("bench")}};
        changed.nodes.insert(node.id, node);
    }
    return changed;
}

// Each run starts from a new project folder, store and baseline in turn, so that both see the
// same state of the disk; the best time of each step is kept.
void runStoreBench(const QStringList &args)
{
    // A missing, non-numeric or non-positive argument converts to 0 and falls back to the default:
    // 100000 nodes and 3 runs.
    const int nodeCount = args.value(0).toInt() > 0 ? args.value(0).toInt() : 100000;
    const int runs = args.value(1).toInt() > 0 ? args.value(1).toInt() : 3;
    // "store": the project store alone, without the baseline.
    const bool withBare = args.value(2) != QLatin1String("store");
    // QTemporaryDir deletes itself and everything under it when it goes out of scope, which
    // includes the early returns below.
    QTemporaryDir tmp;
    const Graph graph = syntheticGraph(nodeCount);
    // Both graphs are built once, before any timing, so their construction is never measured.
    const Graph changed = slightlyChanged(graph);
    std::printf("graph: %d nodes, %d relations, 3 attributes each; best of %d runs\n", int(graph.nodes.size()),
                int(graph.edges.size()), runs);
    std::fflush(stdout);

    Times store;
    Times bare;
    double programRead = 1e300;
    double bareCopy = 1e300;
    for (int run = 0; run < runs; ++run) {
        // Each run gets its own folder, so the first save always starts from an empty project; the
        // folder is removed at the end of the run.
        const QString dir = tmp.filePath(QStringLiteral("run%1").arg(run));
        const QString storeDir = dir + "/store";
        const QString bareDir = dir + "/bare";
        QDir().mkpath(storeDir);
        QDir().mkpath(bareDir);
        {
            // The store lives in this block, so it is destroyed before the sqlite3 helpers below
            // open its file.
            SqlProjectStore projectStore(storeDir + "/store.kalvio.db");
            QString error;
            bool ok = projectStore.open(&error);
            Graph loaded;
            // The order matters. The first save writes into an empty database, and the second
            // rewrites the same graph over it. The load then reads that state, and the changed
            // save applies a small difference to it. Each step ANDs into ok, so a single failure
            // fails the run.
            const double first = kalviobench::timeMs([&] { ok = projectStore.saveGraph(graph, storeDir, &error) && ok; });
            const double again = kalviobench::timeMs([&] { ok = projectStore.saveGraph(graph, storeDir, &error) && ok; });
            const double read = kalviobench::timeMs([&] { ok = projectStore.loadGraph(loaded, storeDir, &error) && ok; });
            const double slightly = kalviobench::timeMs([&] { ok = projectStore.saveGraph(changed, storeDir, &error) && ok; });
            Graph reloaded;
            // An untimed reload checks that the changed save left exactly the changed graph's node
            // and relation counts.
            ok = projectStore.loadGraph(reloaded, storeDir, &error) && ok;
            // Only counts are compared, not content; any error or mismatch ends the bench before
            // the table is printed.
            if (!ok || loaded.nodes.size() != graph.nodes.size() || loaded.edges.size() != graph.edges.size()
                || reloaded.nodes.size() != changed.nodes.size() || reloaded.edges.size() != changed.edges.size()) {
                std::printf("store failed: %s\n", qPrintable(error));
                return;
            }
            store.keepBest(first, again, slightly, read);
        }
        // A negative time marks a helper that could not run. A negative copy is left out of the
        // best time. A negative read in any run stays the minimum and hides its line at the end.
        programRead = std::min(programRead, sqliteProgramReadMs(storeDir + "/store.kalvio.db"));
        const double copy = sqliteBareCopyMs(storeDir + "/store.kalvio.db", dir + "/copy.db");
        if (copy >= 0)
            bareCopy = std::min(bareCopy, copy);
        if (withBare) {
            const QString bareDb = bareDir + "/bare.kalvio.db";
            // This temporary store is destroyed at the end of the statement, before BareWriter
            // opens its own connection to the file.
            SqlProjectStore(bareDb).open(); // the same schema
            BareWriter writer(bareDb);
            bool ok = true;
            Graph loaded;
            const double first = kalviobench::timeMs([&] { ok = writer.save(graph) && ok; });
            const double again = kalviobench::timeMs([&] { ok = writer.save(graph) && ok; });
            const double read = kalviobench::timeMs([&] { ok = writer.load(loaded) && ok; });
            const double slightly = kalviobench::timeMs([&] { ok = writer.save(changed) && ok; });
            // For the baseline, only the first load's node count is checked.
            if (!ok || loaded.nodes.size() != graph.nodes.size()) {
                std::printf("baseline failed\n");
                return;
            }
            bare.keepBest(first, again, slightly, read);
        }
        QDir(dir).removeRecursively();
    }

    std::printf("%-34s %10s %10s %7s\n", "", "store ms", "bare ms", "ratio");
    printRow("saveGraph, new project", store.firstSave, bare.firstSave);
    printRow("saveGraph, saved before", store.save, bare.save);
    printRow("saveGraph, a few records changed", store.changedSave, bare.changedSave);
    printRow("loadGraph", store.load, bare.load);
    // For example, a 1500 ms first save against a 900 ms copy prints 1.67, within the goal.
    if (bareCopy < 1e300)
        std::printf("%-34s %10.1f %10.1f %7.2f  (goal <= 2)\n", "new project vs sqlite3 bare copy", store.firstSave,
                    bareCopy, store.firstSave / bareCopy);
    // For example, a save of 2400 ms with a load of 1000 ms prints 2.40, within the 3 x goal.
    std::printf("goals: each save <= 3000 ms and <= 3 x loadGraph\n");
    std::printf("  new project        %8.1f ms  %5.2f x loadGraph\n", store.firstSave, store.firstSave / store.load);
    std::printf("  saved before       %8.1f ms  %5.2f x loadGraph\n", store.save, store.save / store.load);
    std::printf("  a few changed      %8.1f ms  %5.2f x loadGraph\n", store.changedSave, store.changedSave / store.load);
    if (programRead >= 0)
        std::printf("sqlite3 program, every row of every table: %.1f ms (loadGraph %.2f x)\n", programRead,
                    store.load / programRead);
    std::fflush(stdout);
}

} // namespace

// Registers the case during static initialisation; the usage string lists its three optional
// arguments in the order runStoreBench reads them.
KALVIO_BENCH_CASE(store, "[nodes=100000] [runs=3] [store]", runStoreBench)

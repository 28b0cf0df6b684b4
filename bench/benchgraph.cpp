/*
 * Provides the shared inputs and baselines of the store and API benches. syntheticGraph builds a
 * graph with fixed-seed random content and fresh record ids. The two sqlite3 helpers time the
 * external sqlite3 program reading a database and copying its graph tables into a new database, as
 * references for the app's own store. Both return -1 when the program cannot be run or its first
 * step fails.
 */
#include "benchgraph.h"

#include "model/recordids.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

namespace {

QList<Attribute> threeAttributes(int i)
{
    // Each attribute gets a fresh record id. The ip is built from the bits of i, and score is i %
    // 100.
    return {Attribute{newRecordId(), QStringLiteral("ip"), QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255)},
            Attribute{newRecordId(), QStringLiteral("source"), QStringLiteral("bench")},
            Attribute{newRecordId(), QStringLiteral("score"), QString::number(i % 100)}};
}

} // namespace

Graph syntheticGraph(int nodeCount)
{
    static const QStringList types = {"IP", "FQDN", "AS", "CIDR", "MALWARE"};
    // A fixed seed keeps colours, positions and endpoints the same from run to run, while
    // newRecordId still makes new ids.
    QRandomGenerator rng(42);
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    Graph g;
    g.nodes.reserve(nodeCount);
    QStringList ids;
    ids.reserve(nodeCount);
    for (int i = 0; i < nodeCount; ++i) {
        Node n;
        n.id = newRecordId();
        n.label = QStringLiteral("nœud %1").arg(i);
        n.type = types.at(i % types.size());
        n.shape = NodeShape(i % 6);
        // The colour is the low 24 bits of a random number, so any opaque RGB value is possible.
        n.color = QColor::fromRgb(rng.generate() & 0xffffff);
        n.size = 1.0 + (i % 3) * 0.5;
        n.description = QStringLiteral("description %1").arg(i);
        // Starts are one minute apart; for example, node 61 starts at 01:01 on 1 January 2024. Odd
        // nodes also end 365 days after that date.
        n.validity.start = start.addSecs(i * 60);
        if (i % 2)
            n.validity.end = start.addDays(365);
        n.pos = QPointF(rng.bounded(10000.0), rng.bounded(10000.0));
        // Only even nodes get a latitude in [-90, 90) and a longitude in [-180, 180).
        if (i % 2 == 0) {
            n.geoLat = rng.bounded(180.0) - 90;
            n.geoLon = rng.bounded(360.0) - 180;
        }
        n.attrs = threeAttributes(i);
        // The ids are kept in a list so relations can pick endpoints by random index.
        ids << n.id;
        g.nodes.insert(n.id, n);
    }
    g.edges.reserve(2 * nodeCount);
    for (int i = 0; i < 2 * nodeCount; ++i) {
        Edge e;
        e.id = newRecordId();
        e.src = ids.at(rng.bounded(nodeCount));
        e.dst = ids.at(rng.bounded(nodeCount));
        e.label = QStringLiteral("lien %1").arg(i);
        e.type = QStringLiteral("RESOLVES");
        e.direction = EdgeDirection(i % 4);
        // Two relations in three keep a default QColor, and every third gets a fixed colour.
        e.color = i % 3 ? QColor() : QColor(0x33, 0x66, 0x99);
        e.validity.start = start.addSecs(i);
        e.attrs = threeAttributes(i);
        // attrMap mirrors attrs by key.
        for (const Attribute &a : e.attrs)
            e.attrMap.insert(a.key, a.value);
        g.edges.insert(e.id, e);
    }
    return g;
}

double sqliteProgramReadMs(const QString &dbPath)
{
    QProcess tables;
    tables.start(QStringLiteral("sqlite3"), {dbPath, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")});
    // waitForFinished(-1) waits without a timeout. It returns false when the program cannot start,
    // and then the function returns -1.
    if (!tables.waitForFinished(-1) || tables.exitStatus() != QProcess::NormalExit || tables.exitCode() != 0)
        return -1;
    QString sql;
    for (const QString &table : QString::fromUtf8(tables.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        sql += QStringLiteral("SELECT * FROM \"%1\";").arg(table.trimmed());
    QProcess read;
    read.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // The timer covers starting the process as well as the reads. The exit status of this second
    // run is not checked.
    timer.start();
    read.start(QStringLiteral("sqlite3"), {dbPath, sql});
    read.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e6;
}

double sqliteBareCopyMs(const QString &srcDb, const QString &dstDb)
{
    // The target is removed first so the schema is created on an empty database.
    QFile::remove(dstDb);
    QProcess schema;
    schema.start(QStringLiteral("sqlite3"), {srcDb, QStringLiteral(".schema")});
    if (!schema.waitForFinished(-1) || schema.exitStatus() != QProcess::NormalExit || schema.exitCode() != 0)
        return -1;
    // In SQLite, a negative cache_size is in KiB, so -262144 is 256 MiB.
    QString script = QStringLiteral("PRAGMA journal_mode=DELETE;\nPRAGMA synchronous=NORMAL;\n"
                                    "PRAGMA foreign_keys=OFF;\nPRAGMA cache_size=-262144;\n");
    // SQLite makes its own sequence table.
    for (const QString &line : QString::fromUtf8(schema.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Lines of the dumped schema that mention sqlite_sequence are dropped, because SQLite
        // recreates that table itself.
        if (!line.contains(QLatin1String("sqlite_sequence")))
            script += line + QLatin1Char('\n');
    }
    QString quoted = srcDb;
    // Single quotes are doubled for the SQL string literal; for example, it's.db becomes it''s.db.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    script += QStringLiteral("ATTACH '%1' AS s;\nBEGIN;\n").arg(quoted);
    // Only these four tables are copied, each with one INSERT … SELECT inside the transaction.
    for (const char *table : {"nodes", "node_attrs", "edges", "edge_attrs"})
        script += QStringLiteral("INSERT INTO main.%1 SELECT * FROM s.%1;\n").arg(QLatin1String(table));
    script += QStringLiteral("COMMIT;\n");
    QProcess copy;
    QElapsedTimer timer;
    timer.start();
    // The script goes through standard input, and the time includes starting the process.
    copy.start(QStringLiteral("sqlite3"), {dstDb});
    if (!copy.waitForStarted(-1))
        return -1;
    copy.write(script.toUtf8());
    copy.closeWriteChannel();
    copy.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    // On failure, the program's error output is printed and -1 is returned; the measured time is
    // discarded.
    if (copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0) {
        std::printf("bare copy failed: %s\n", copy.readAllStandardError().constData());
        return -1;
    }
    return ms;
}

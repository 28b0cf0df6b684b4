#include "common/graphfixtures.h"
#include "common/projectstorefixture.h"
#include "common/testregistry.h"

#include "model/sqlitestatement.h"
#include "model/sqlprojectstore.h"
#include "model/storerows.h"
#include "model/storetable.h"

#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The rows of the graph tables as the store binds them: one column list per table, and a row
// refused unless it gives a value for every column.
class TestStoreRows : public QObject
{
    Q_OBJECT

    // A row sink that gives `count` values of the nodes table, texts naming their column.
    struct PartialRow
    {
        int count;
        void to(RowBinder &row) const
        {
            for (int c = 0; c < count; ++c)
                row.text(QStringLiteral("v%1").arg(c));
        }
    };

    static QStringList schemaColumns(const QSqlDatabase &db, const char *table)
    {
        QStringList columns;
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
        while (q.next())
            columns << q.value(1).toString();
        return columns;
    }

    static int rowCount(const QSqlDatabase &db, const char *table)
    {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }

private slots:
    static const StoreTable *graphTable(int index)
    {
        const StoreTable *tables[] = {&nodesTable(), &nodeAttributesTable(), &nodeMediasTable(), &edgesTable(),
                                      &edgeAttributesTable()};
        return tables[index];
    }

    void tablesFollowTheSchema_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 5; ++i)
            QTest::newRow(graphTable(i)->name()) << i;
    }
    void tablesFollowTheSchema()
    {
        QFETCH(int, index);
        const StoreTable *table = graphTable(index);
        QTemporaryDir dir;
        SqlProjectStore store(dir.filePath(QStringLiteral("p.kalvio.db")));
        QVERIFY(store.open());
        QStringList listed;
        for (int c = 0; c < table->columnCount(); ++c)
            listed << QString::fromLatin1(table->column(c));
        QCOMPARE(listed, schemaColumns(store.database(), table->name()));
        QCOMPARE(QString::fromLatin1(table->columns()), listed.join(QLatin1Char(',')));
        // Every statement made from the list compiles on the schema.
        for (RowBinder::Kind kind : {RowBinder::Insert, RowBinder::InsertOrIgnore, RowBinder::Update}) {
            RowBinder binder(store.database(), *table, kind);
            QString error;
            QVERIFY2(binder.prepared(&error), qPrintable(error));
        }
        QSqlQuery select(store.database());
        QVERIFY(select.exec(QString::fromLatin1(table->selectSql("LIMIT 1"))));
    }

    void rowsMissingOrExtraValuesAreRefused_data()
    {
        QTest::addColumn<int>("given");
        QTest::newRow("one forgotten") << nodesTable().columnCount() - 1;
        QTest::newRow("one too many") << nodesTable().columnCount() + 1;
        QTest::newRow("none") << 0;
    }
    void rowsMissingOrExtraValuesAreRefused()
    {
        QFETCH(int, given);
        QTemporaryDir dir;
        SqlProjectStore store(dir.filePath(QStringLiteral("p.kalvio.db")));
        QVERIFY(store.open());
        RowBinder row(store.database(), nodesTable());
        QVERIFY(row.prepared(nullptr));
        PartialRow{given}.to(row);
        QString error;
        QVERIFY(!row.exec(&error));
        QVERIFY(error.contains(QLatin1String("nodes")));
        QCOMPARE(rowCount(store.database(), "nodes"), 0);

        // The refused row leaves nothing behind: the next whole row is written as given.
        Node node;
        node.id = QStringLiteral("n1");
        node.label = QStringLiteral("étiquette");
        node.geoLat = 4.5;
        nodeRow(row, node, QString());
        QVERIFY2(row.exec(&error), qPrintable(error));
        Graph loaded;
        QVERIFY(store.loadGraph(loaded, dir.path(), &error));
        QCOMPARE(loaded.nodes.size(), 1);
        QCOMPARE(loaded.nodes.value(QStringLiteral("n1")).label, node.label);
        QCOMPARE(loaded.nodes.value(QStringLiteral("n1")).geoLat, node.geoLat);
    }

    void updatesBindTheIdLast()
    {
        QTemporaryDir dir;
        SqlProjectStore store(dir.filePath(QStringLiteral("p.kalvio.db")));
        QVERIFY(store.open());
        Edge a, b;
        a.id = QStringLiteral("e1");
        a.src = QStringLiteral("x");
        a.dst = QStringLiteral("y");
        b = a;
        b.id = QStringLiteral("e2");
        RowBinder insert(store.database(), edgesTable());
        QString error;
        for (const Edge *edge : {&a, &b}) {
            edgeRow(insert, *edge);
            QVERIFY2(insert.exec(&error), qPrintable(error));
        }
        RowBinder update(store.database(), edgesTable(), RowBinder::Update);
        Edge changed = b;
        changed.src = QStringLiteral("z");
        changed.label = QStringLiteral("nouveau");
        changed.width = 3;
        edgeRow(update, changed);
        QVERIFY2(update.exec(&error), qPrintable(error));
        QCOMPARE(update.changes(), 1);

        Graph loaded;
        QVERIFY(store.loadGraph(loaded, dir.path(), &error));
        QCOMPARE(loaded.edges.value(QStringLiteral("e2")).src, QStringLiteral("z"));
        QCOMPARE(loaded.edges.value(QStringLiteral("e2")).label, QStringLiteral("nouveau"));
        QCOMPARE(loaded.edges.value(QStringLiteral("e2")).width, 3.0);
        QCOMPARE(loaded.edges.value(QStringLiteral("e1")).src, QStringLiteral("x"));
        QCOMPARE(loaded.edges.value(QStringLiteral("e1")).label, QString());
    }

    // Copies of a record keep the ids of its attributes: in a save that writes its rows many at
    // a time, each copy's rows still come back whole and in order, the id kept by the first.
    void copiedAttributeIdsInRunsOfRows()
    {
        QTemporaryDir dir;
        Graph graph;
        for (int i = 0; i < 75; ++i) {
            Node node;
            node.id = QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'));
            node.attrs = {Attribute{QStringLiteral("a-%1").arg(i), QStringLiteral("avant"), QString::number(i)},
                          Attribute{QStringLiteral("copie"), QStringLiteral("source"), QString::number(i)},
                          Attribute{QStringLiteral("b-%1").arg(i), QStringLiteral("après"), QString::number(i)}};
            graph.nodes.insert(node.id, node);
        }
        SqlProjectStore store(dir.filePath(QStringLiteral("p.kalvio.db")));
        QString error;
        QVERIFY(store.open(&error));
        QVERIFY2(store.saveGraph(graph, dir.path(), &error), qPrintable(error));

        Graph loaded;
        QVERIFY2(store.loadGraph(loaded, dir.path(), &error), qPrintable(error));
        QCOMPARE(loaded.nodes.size(), graph.nodes.size());
        QSet<QString> ids;
        for (const Node &node : std::as_const(loaded.nodes)) {
            const QString n = QString::number(node.id.mid(1).toInt());
            QStringList rows;
            for (const Attribute &attr : node.attrs) {
                rows << attr.key + '=' + attr.value;
                ids.insert(attr.id);
            }
            QCOMPARE(rows, QStringList({"avant=" + n, "source=" + n, "après=" + n}));
        }
        QCOMPARE(ids.size(), 3 * graph.nodes.size());
        QCOMPARE(loaded.nodes.value(QStringLiteral("n000")).attrs.at(1).id, QStringLiteral("copie"));
    }

    // Texts come back as they went: a leading U+FEFF (which SQLite's UTF-16 side takes for a
    // byte-order mark and drops), a leading U+FFFE (which it would take for the other byte order,
    // changing every character after it) and U+FFFF. The database keeps them on either path;
    // U+FFFE and U+FFFF come back from SQLite's own reading only, the driver's giving U+FFFD.
    void textsKeepTheirCharacters()
    {
        const QString bom(QChar(0xFEFF));
        const QString fffe(QChar(0xFFFE));
        const QString ffff(QChar(0xFFFF));
        Graph graph;
        Node node;
        node.id = QStringLiteral("n1");
        node.label = bom + QStringLiteral("label");
        node.description = fffe + QStringLiteral("d") + ffff;
        node.attrs = {Attribute{QStringLiteral("a1"), bom + QStringLiteral("k"), fffe + QStringLiteral("v")}};
        graph.nodes.insert(node.id, node);
        Edge edge;
        edge.id = QStringLiteral("e1");
        edge.src = edge.dst = node.id;
        edge.label = fffe + QStringLiteral("x");
        graph.edges.insert(edge.id, edge);

        QTemporaryDir dir;
        SqlProjectStore store(dir.filePath(QStringLiteral("p.kalvio.db")));
        QString error;
        QVERIFY(store.open(&error));
        QVERIFY2(store.saveGraph(graph, dir.path(), &error), qPrintable(error));
        QCOMPARE(queryRows(store.database(), QStringLiteral("SELECT hex(label), hex(description) FROM nodes")),
                 QStringList{"EFBBBF6C6162656C|EFBFBE64EFBFBF"});
        QCOMPARE(queryRows(store.database(), QStringLiteral("SELECT hex(k), hex(v) FROM node_attrs")),
                 QStringList{"EFBBBF6B|EFBFBE76"});
        QCOMPARE(queryRows(store.database(), QStringLiteral("SELECT hex(label) FROM edges")), QStringList{"EFBFBE78"});

        Graph loaded;
        QVERIFY2(store.loadGraph(loaded, dir.path(), &error), qPrintable(error));
        const Node back = loaded.nodes.value(node.id);
        QCOMPARE(back.label, node.label);
        QCOMPARE(back.attrs.value(0).key, node.attrs.at(0).key);
        if (!SqliteStatement::handle(store.database()))
            return;
        QCOMPARE(back.description, node.description);
        QCOMPARE(back.attrs.value(0).value, node.attrs.at(0).value);
        QCOMPARE(loaded.edges.value(edge.id).label, edge.label);
    }

    // Half a surrogate pair (a service's JSON can send "\ud83d") is written as U+FFFD and the
    // save goes on: SQLite would read it with the unit after it, losing that character. A whole
    // pair and every other character stay. Written by every kind of row: a new project's rows,
    // changed rows over a saved project, medias.
    void loneSurrogatesAreStoredAsReplacementCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        const QChar high(0xD83D);
        const QChar low(0xDE00);
        QTest::newRow("high half before a digit") << QStringLiteral("a") + high + QStringLiteral("1")
                                                  << QStringLiteral("a\uFFFD1");
        QTest::newRow("low half before a digit") << QStringLiteral("d") + low + QStringLiteral("2")
                                                 << QStringLiteral("d\uFFFD2");
        QTest::newRow("high half at the end") << QStringLiteral("x") + high << QStringLiteral("x\uFFFD");
        QTest::newRow("a whole pair, then a low half") << QStringLiteral("😀") + low + QStringLiteral("z")
                                                       << QStringLiteral("😀\uFFFDz");
        QTest::newRow("after a leading U+FEFF") << QChar(0xFEFF) + QString(high) + QStringLiteral("b")
                                                << QStringLiteral("\uFEFF\uFFFDb");
    }

    void loneSurrogatesAreStoredAsReplacementCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        Graph graph;
        Node node;
        node.id = QStringLiteral("n1");
        node.label = text;
        node.description = text;
        node.attrs = {Attribute{QString(), text, text}};
        Media media;
        media.name = text;
        node.medias = {media};
        graph.nodes.insert(node.id, node);
        Edge edge;
        edge.id = QStringLiteral("e1");
        edge.src = edge.dst = node.id;
        edge.label = text;
        edge.attrs = {Attribute{QString(), QStringLiteral("k"), text}};
        graph.edges.insert(edge.id, edge);

        QTemporaryDir dir;
        SqlProjectStore store(dir.filePath(QStringLiteral("p.kalvio.db")));
        QString error;
        QVERIFY(store.open(&error));
        const auto savedAndLoaded = [&](const QString &prefix) {
            QVERIFY2(store.saveGraph(graph, dir.path(), &error), qPrintable(error));
            Graph loaded;
            QVERIFY2(store.loadGraph(loaded, dir.path(), &error), qPrintable(error));
            const Node back = loaded.nodes.value(node.id);
            const QString expected = prefix + stored;
            QCOMPARE(back.label, expected);
            QCOMPARE(back.description, expected);
            QCOMPARE(back.attrs.value(0).key, expected);
            QCOMPARE(back.attrs.value(0).value, expected);
            QCOMPARE(back.medias.value(0).name, expected);
            QCOMPARE(loaded.edges.value(edge.id).label, expected);
            QCOMPARE(loaded.edges.value(edge.id).attrs.value(0).value, expected);
        };
        savedAndLoaded(QString());
        if (QTest::currentTestFailed())
            return;
        // Over the saved project: only the changed rows are written again.
        Node &changed = graph.nodes[node.id];
        changed.label = changed.description = QStringLiteral("x") + text;
        changed.attrs = {Attribute{QString(), QStringLiteral("x") + text, QStringLiteral("x") + text}};
        changed.medias[0].name = QStringLiteral("x") + text;
        graph.edges[edge.id].label = QStringLiteral("x") + text;
        graph.edges[edge.id].attrs = {Attribute{QString(), QStringLiteral("k"), QStringLiteral("x") + text}};
        savedAndLoaded(QStringLiteral("x"));
    }

    // Two ids that differ only in half a surrogate pair are one id in the project: one record
    // takes the other's place, as a record of the same id would (the last in id order), and the
    // rest of the project is saved, the first time and over the saved project.
    void idsStoredAsOneAreSavedAsOne_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("keptLabel");
        QTest::newRow("two high halves") << QStringLiteral("x") + QChar(0xD800) << QStringLiteral("x") + QChar(0xDBFF)
                                         << QStringLiteral("x\uFFFD") << "deuxième";
        QTest::newRow("a replacement character and a low half")
            << QStringLiteral("y\uFFFD") << QStringLiteral("y") + QChar(0xDC00) << QStringLiteral("y\uFFFD") << "premier";
    }

    void idsStoredAsOneAreSavedAsOne()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, stored);
        QFETCH(QString, keptLabel);
        // Both nodes in one group, each with a relation to "c" under its own id; "c" holds two
        // attribute keys that differ the same way.
        Graph graph;
        Node group = makeNode(QStringLiteral("g"));
        group.isGroup = true;
        group.groupMembers = {first, second};
        addNode(graph, group);
        Node c = makeNode(QStringLiteral("c"));
        c.attrs = {Attribute{QString(), first, QStringLiteral("v")}, Attribute{QString(), second, QStringLiteral("v")},
                   Attribute{QString(), QStringLiteral("k"), QStringLiteral("w")}};
        addNode(graph, c);
        const QString labels[] = {QStringLiteral("premier"), QStringLiteral("deuxième")};
        int i = 0;
        for (const QString &id : {first, second}) {
            Node n = makeNode(id);
            n.label = labels[i++];
            n.parentGroup = group.id;
            n.groupOffset = QPointF(5, 5);
            n.attrs = {Attribute{QString(), QStringLiteral("k"), n.label}};
            addNode(graph, n);
            addEdge(graph, makeEdge(id, id, c.id));
        }
        addEdge(graph, makeEdge(QStringLiteral("e"), c.id, first));

        QTemporaryDir dir;
        SqlProjectStore store(dir.filePath(QStringLiteral("p.kalvio.db")));
        QString error;
        QVERIFY(store.open(&error));
        for (const QString &label : {QStringLiteral("c"), QStringLiteral("c changé")}) {
            graph.nodes[c.id].label = label;
            QVERIFY2(store.saveGraph(graph, dir.path(), &error), qPrintable(error));
            Graph loaded;
            QVERIFY2(store.loadGraph(loaded, dir.path(), &error), qPrintable(error));
            QCOMPARE(QSet<QString>(loaded.nodes.keyBegin(), loaded.nodes.keyEnd()), (QSet<QString>{stored, c.id, group.id}));
            const Node kept = loaded.nodes.value(stored);
            QCOMPARE(kept.label, keptLabel);
            QCOMPARE(kept.attrs.size(), 1);
            QCOMPARE(kept.attrs.at(0).value, keptLabel);
            QCOMPARE(kept.parentGroup, group.id);
            QCOMPARE(kept.groupOffset, QPointF(5, 5));
            QCOMPARE(loaded.nodes.value(group.id).groupMembers, QStringList{stored});
            QCOMPARE(loaded.nodes.value(c.id).label, label);
            QCOMPARE(loaded.nodes.value(c.id).attrs.size(), 2);
            QCOMPARE(QSet<QString>(loaded.edges.keyBegin(), loaded.edges.keyEnd()), (QSet<QString>{stored, QStringLiteral("e")}));
            QCOMPARE(loaded.edges.value(stored).src, stored);
            QCOMPARE(loaded.edges.value(QStringLiteral("e")).dst, stored);
        }
    }
};

KALVIO_TEST(TestStoreRows)
#include "tst_storerows.moc"

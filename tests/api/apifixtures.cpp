/*
 * Builds the REST API test fixtures: a server over a saved project with its three role keys, and
 * helpers that read a project database back as rows. The server resolves project names through the
 * projects hash and lists the listed array. The lambdas read both when called, so later additions
 * are seen.
 */
#include "apifixtures.h"

#include "common/projectstorefixture.h"
#include "model/sqlprojectstore.h"

ApiTestServer::ApiTestServer(const Graph &graph, bool startNow)
{
    dbPath = saveTestProject(dir.path(), QStringLiteral("alpha"), graph);
    {
        // The store is scoped, so it is destroyed before the server opens the same database file.
        SqlProjectStore store(dbPath);
        store.open();
        // The keys are kept as Latin-1 bytes, ready for a bearer header.
        readKey = store.apiKeyForRole(ApiKeyRole::Read).toLatin1();
        writeKey = store.apiKeyForRole(ApiKeyRole::Write).toLatin1();
        adminKey = store.apiKeyForRole(ApiKeyRole::Admin).toLatin1();
    }
    projects.insert(QStringLiteral("alpha"), dbPath);
    listed.append(QJsonObject{{QStringLiteral("key"), QStringLiteral("alpha")}});
    server.openDb(dbPath);
    // A name that is not in projects gives an empty path, the default of QHash::value.
    server.setDbResolver([this](const QString &name) { return projects.value(name); });
    server.setProjectsProvider([this] { return listed; });
    // Port 0 lets the system choose, and port() reports the result. Tests that set connection
    // limits pass false and start the server themselves.
    if (startNow)
        server.start(QHostAddress::LocalHost, 0);
}

QString ApiTestServer::addProject(const QString &name, const Graph &graph)
{
    const QString path = saveTestProject(dir.path(), name, graph);
    projects.insert(name, path);
    return path;
}

QStringList graphRows(const QString &dbPath)
{
    QStringList rows;
    // Ordering by the first two columns gives the same row order on every read, so two reads can
    // be compared.
    for (const char *table : {"nodes", "node_attrs", "node_medias", "edges", "edge_attrs", "group_members"})
        rows << projectRows(dbPath, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
    return rows;
}

QStringList projectRows(const QString &dbPath, const QString &sql)
{
    SqlProjectStore store(dbPath);
    store.openExisting();
    return queryRows(store.database(), sql);
}

Graph portsGraph()
{
    Graph g;
    for (const char *id : {"A", "B"}) {
        Node n;
        n.id = QString::fromLatin1(id);
        g.nodes.insert(n.id, n);
    }
    g.nodes["B"].attrs = {{"b1", "port", "80"}, {"b2", "port", "8080"}};
    Node c;
    c.id = QStringLiteral("C");
    // The key of c1 has spaces around it, while c2 is plain "port".
    c.attrs = {{"c1", " port ", "80"}, {"c2", "port", "8080"}};
    g.nodes.insert(c.id, c);
    Edge e;
    e.id = QStringLiteral("e1");
    e.src = QStringLiteral("A");
    e.dst = QStringLiteral("B");
    e.attrs = {{"x1", "seen", "2"}};
    g.edges.insert(e.id, e);
    return g;
}

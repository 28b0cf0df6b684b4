#include "apifixtures.h"

#include "common/projectstorefixture.h"
#include "model/sqlprojectstore.h"

ApiTestServer::ApiTestServer(const Graph &graph, bool startNow)
{
    dbPath = saveTestProject(dir.path(), QStringLiteral("alpha"), graph);
    {
        SqlProjectStore store(dbPath);
        store.open();
        readKey = store.apiKeyForRole(ApiKeyRole::Read).toLatin1();
        writeKey = store.apiKeyForRole(ApiKeyRole::Write).toLatin1();
        adminKey = store.apiKeyForRole(ApiKeyRole::Admin).toLatin1();
    }
    projects.insert(QStringLiteral("alpha"), dbPath);
    listed.append(QJsonObject{{QStringLiteral("key"), QStringLiteral("alpha")}});
    server.openDb(dbPath);
    server.setDbResolver([this](const QString &name) { return projects.value(name); });
    server.setProjectsProvider([this] { return listed; });
    if (startNow)
        server.start(QHostAddress::LocalHost, 0);
}

QString ApiTestServer::addProject(const QString &name, const Graph &graph)
{
    const QString path = saveTestProject(dir.path(), name, graph);
    projects.insert(name, path);
    return path;
}

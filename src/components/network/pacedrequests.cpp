#include "pacedrequests.h"

#include "components/componentrun.h"
#include "net/requestfailure.h"

#include <map>

namespace {

// Node-based: the reference handed out stays valid as other origins are added.
std::map<QString, RequestPacer> &servicePacerTable()
{
    static std::map<QString, RequestPacer> table;
    return table;
}

} // namespace

RequestPacer &servicePacer(const QUrl &url)
{
    const QString origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                        | QUrl::RemoveUserInfo)
                               .toString(QUrl::FullyEncoded)
                               .toLower();
    return servicePacerTable().try_emplace(origin).first->second;
}

void resetServicePacers()
{
    servicePacerTable().clear();
}

int ipApiIntervalMs()
{
    return RequestPacer::intervalFor(45);
}

bool pacedGetBody(ComponentRun &run, RequestPacer &pacer, const QUrl &url, int timeoutMs, QByteArray *body,
                  QString *error)
{
    BoundedRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    const BoundedReply reply = run.sendPaced(request, pacer);
    // The window is counted in whole seconds: a second more keeps the next request out of it.
    bool counted = false;
    const int ttl = reply.header("X-Ttl").trimmed().toInt(&counted);
    if (counted && ttl >= 0 && reply.header("X-Rl").trimmed() == "0")
        pacer.noteLimited((ttl + 1) * 1000);
    *error = requestFailureText(request, reply);
    if (!error->isEmpty())
        return false;
    *body = reply.body;
    return true;
}

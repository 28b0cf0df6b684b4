/*
 * Paced GET helpers: ipApiIntervalMs asks RequestPacer for the spacing of 45 requests a minute,
 * and pacedGetBody sends through the run's pacer and turns a failed reply into error text.
 */
#include "pacedrequests.h"

#include "components/componentrun.h"
#include "net/requestfailure.h"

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
    if (!reply.ok()) {
        *error = networkErrorText(reply);
        return false;
    }
    *body = reply.body;
    return true;
}

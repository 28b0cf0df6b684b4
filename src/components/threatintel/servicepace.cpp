/*
 * Shows a countdown in the progress line when the pacer's wait is at least one second, then leaves
 * the waiting itself to the run.
 */
#include "servicepace.h"

#include "components/componentrun.h"

#include <QCoreApplication>

bool waitForServicePace(ComponentRun &run, const RequestPacer &pacer, int position, int total)
{
    const int waitMs = pacer.msBeforeNext();
    // The seconds shown are rounded up: a wait of 14001 ms shows 15 s.
    if (waitMs >= 1000)
        run.progress(position, total, QCoreApplication::translate("ServicePace", "En attente du service"),
                     QCoreApplication::translate("ServicePace", "prochaine requête dans %1 s").arg((waitMs + 999) / 1000));
    return run.waitForPace(pacer);
}

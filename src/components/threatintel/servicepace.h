#pragma once

class ComponentRun;
class RequestPacer;

// Waits until `pacer` lets the next request go, the status line saying so meanwhile ("En
// attente du service 2/5 — prochaine requête dans 15 s"): a service's published pace can hold a
// run a minute between two requests. Cancel ends the wait at once. False when cancelled.
bool waitForServicePace(ComponentRun &run, const RequestPacer &pacer, int position, int total);

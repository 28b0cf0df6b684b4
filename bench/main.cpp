/*
 * Runs the benchmark cases that register themselves through registerCase: all of them with their
 * defaults, or only the one named on the command line with the remaining arguments. It also
 * supplies the timing and event-loop helpers the cases share.
 */
#include "benchregistry.h"

#include "model/heappages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

namespace kalviobench {

// A function-local static is built on first use, so registrations from other files' static
// initialisers find it ready whatever order the files initialise in.
static QVector<std::tuple<QString, QString, Case>> &cases()
{
    static QVector<std::tuple<QString, QString, Case>> all;
    return all;
}

int registerCase(const char *name, const char *usage, Case run)
{
    cases().append({QString::fromLatin1(name), QString::fromLatin1(usage), std::move(run)});
    return cases().size();
}

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Sorts a copy. v must not be empty, and for an even count the upper of the two middle values is
// returned.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Keeps the event loop turning for ms milliseconds, with each pass processing events for at most
// 20 ms.
void processEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace kalviobench

// Usage: kalvio_bench [case [arguments...]]; with no case, every case runs with its defaults.
int main(int argc, char *argv[])
{
    // Measured as the program runs (src/main.cpp).
    restartWithLargeHeapPages(argv);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString only = args.isEmpty() ? QString() : args.takeFirst();
    bool ran = false;
    for (const auto &[name, usage, run] : kalviobench::cases()) {
        if (!only.isEmpty() && only != name)
            continue;
        ran = true;
        std::printf("== %s\n", qPrintable(name));
        std::fflush(stdout);
        // Arguments go only to a named case; when every case runs, each gets an empty list and so
        // uses its defaults.
        run(only.isEmpty() ? QStringList() : args);
    }
    if (!ran) {
        std::printf("cases:\n");
        for (const auto &[name, usage, run] : kalviobench::cases())
            std::printf("  %s %s\n", qPrintable(name), qPrintable(usage));
        // An unknown case name prints the list and exits with 1; with no name and no cases
        // registered, the exit code is 0.
        return only.isEmpty() ? 0 : 1;
    }
    return 0;
}

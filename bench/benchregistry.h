#pragma once

#include <QStringList>

#include <functional>
#include <vector>

// Each bench case registers itself by name; kalvio_bench runs the named cases (all when none).
namespace kalviobench {

using Case = std::function<void(const QStringList &args)>;
int registerCase(const char *name, const char *usage, Case run);

// Milliseconds taken by f.
double timeMs(const std::function<void()> &f);

// The middle value of a non-empty series of timings.
double median(std::vector<double> v);

// Runs the event loop for `ms` milliseconds.
void processEventsFor(int ms);

} // namespace kalviobench

#define KALVIO_BENCH_CASE(id, usage, fn)                                                           \
    static const int kalvio_bench_##id = kalviobench::registerCase(#id, usage, fn);

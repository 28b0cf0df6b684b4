#include "benchregistry.h"

#include "app/scriptrunwindow.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Milliseconds to show `count` plain output lines in a run window, delivered in reads of
// `batch` lines, with the window laid out and painted after each read as the event loop
// would.
double feedLines(int count, int batch)
{
    ScriptRunWindow window(QStringLiteral("Bench"), QStringLiteral("python"));
    window.show();
    QCoreApplication::processEvents();
    return kalviobench::timeMs([&] {
        QByteArrayList lines;
        for (int i = 0; i < count; ++i) {
            lines.append(QByteArray("ligne ") + QByteArray::number(i)
                         + QByteArray(" : 10.0.0.1 résolu, AS64500\n"));
            if (lines.size() == batch || i == count - 1) {
                window.handleOutputLines(lines);
                lines.clear();
                QCoreApplication::processEvents();
            }
        }
    });
}

} // namespace

static void benchScriptOutput(const QStringList &args)
{
    const int batch = qMax(1, args.value(0, QStringLiteral("20")).toInt());
    const double small = feedLines(20000, batch);
    const double large = feedLines(100000, batch);
    std::printf("script output: lines read %d at a time, status text kept to its last %d lines\n",
                batch, ScriptRunWindow::kShownLines);
    std::printf("20,000 lines                       %9.1f ms\n", small);
    std::printf("100,000 lines                      %9.1f ms\n", large);
    std::printf("ratio 100,000 / 20,000             %9.2f (goal at most 6)\n", large / small);
    std::fflush(stdout);
}

KALVIO_BENCH_CASE(scriptoutput, "[lines per read]", benchScriptOutput)

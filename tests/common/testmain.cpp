#include "testregistry.h"

#include "model/pacing.h"

#include <QStandardPaths>
#include <QTest>
#include <QVector>

#ifdef KALVIO_TEST_WIDGETS
#include <QApplication>
using TestApp = QApplication;
#else
#include <QGuiApplication>
using TestApp = QGuiApplication;
#endif

#include <memory>
#include <utility>

namespace kalviotest {

static QVector<std::pair<const char *, Factory>> &registry()
{
    static QVector<std::pair<const char *, Factory>> tests;
    return tests;
}

int registerTest(const char *name, Factory factory)
{
    registry().append({name, std::move(factory)});
    return registry().size();
}

} // namespace kalviotest

// Usage: tst_folder [TestClass] [Qt Test options]
int main(int argc, char *argv[])
{
    // Never touch the real configuration or data folders.
    QStandardPaths::setTestModeEnabled(true);
    TestApp app(argc, argv);
    // Component runs pace their requests; tests never wait (a test may record the pauses).
    Pacing::setPauseScale(0.0);

    QStringList args = app.arguments();
    QString only;
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
        only = args.at(1);
        args.removeAt(1);
    }

    int failures = 0;
    bool ran = false;
    for (const auto &[name, factory] : kalviotest::registry()) {
        if (!only.isEmpty() && only != QLatin1String(name))
            continue;
        ran = true;
        std::unique_ptr<QObject> test(factory());
        failures += QTest::qExec(test.get(), args);
    }
    if (!ran) {
        qWarning("no test class named %s", qPrintable(only));
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

#include "testregistry.h"

#include "model/pacing.h"
#include "model/sqlitestatement.h"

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

// Usage: tst_folder [TestClass[,TestClass...]] [Qt Test options]
int main(int argc, char *argv[])
{
    // Never touch the real configuration or data folders.
    QStandardPaths::setTestModeEnabled(true);
    TestApp app(argc, argv);
    // Component runs pace their requests; tests never wait (a test may record the pauses).
    Pacing::setPauseScale(0.0);
    // The project store's other path: every statement a query of Qt's driver, as where the
    // driver carries its own SQLite.
    if (qEnvironmentVariableIsSet("KALVIO_TEST_SQLITE_THROUGH_DRIVER"))
        SqliteStatement::setHandleUse(false);

    QStringList args = app.arguments();
    QStringList only;
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
        only = args.at(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        args.removeAt(1);
    }

    int failures = 0;
    qsizetype ran = 0;
    for (const auto &[name, factory] : kalviotest::registry()) {
        if (!only.isEmpty() && !only.contains(QLatin1String(name)))
            continue;
        ++ran;
        std::unique_ptr<QObject> test(factory());
        failures += QTest::qExec(test.get(), args);
    }
    if (ran == 0 || (!only.isEmpty() && ran != only.size())) {
        qWarning("no test class named %s", qPrintable(only.join(QLatin1Char(','))));
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

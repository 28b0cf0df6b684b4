#pragma once

#include <QObject>

#include <functional>

// Every test class of a folder registers itself; the folder's one executable runs them all.
namespace kalviotest {

using Factory = std::function<QObject *()>;
int registerTest(const char *name, Factory factory);

} // namespace kalviotest

#define KALVIO_TEST(Class)                                                                         \
    static const int kalvio_registered_##Class =                                                   \
        kalviotest::registerTest(#Class, []() -> QObject * { return new Class; });

#pragma once

#include "model/graphcheck.h"

#include <QTest>

// Fails the running test with every broken rule of the graph (model/graphcheck.h).
#define KALVIO_VERIFY_GRAPH(graph)                                                                 \
    do {                                                                                           \
        const QStringList graphProblems_ = checkGraph(graph);                                      \
        QVERIFY2(graphProblems_.isEmpty(), qPrintable(graphProblems_.join(QLatin1Char('\n'))));    \
    } while (false)

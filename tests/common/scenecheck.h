#pragma once

// Checks the graph after every scene rebuild while a test runs (model/graphcheck.h): a command
// test calls begin() in init() and end() in cleanup(), which fails the test with every broken
// rule seen meanwhile.

#include "canvas/graphscene.h"
#include "model/graphcheck.h"

#include <QTest>

struct SceneCheck
{
    QStringList problems;
    GraphScene::RebuildCheck previous;

    void begin()
    {
        problems.clear();
        previous = GraphScene::rebuildCheck();
        GraphScene::setRebuildCheck([this](const Graph &graph) { problems += checkGraph(graph); });
    }

    void end()
    {
        GraphScene::setRebuildCheck(previous);
        problems.removeDuplicates();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

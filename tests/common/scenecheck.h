#pragma once

// Checks the graph after every scene rebuild while a test runs (model/graphcheck.h): a command
// test calls begin() in init() and end() in cleanup(), which fails the test with every broken
// rule seen meanwhile, except those the test declared with tolerate() (a state the system
// leaves on purpose, e.g. relations whose ends name no node).

#include "canvas/graphscene.h"
#include "model/graphcheck.h"

#include <QTest>

struct SceneCheck
{
    QStringList problems;
    QStringList tolerated;
    GraphScene::RebuildCheck previous;

    void begin()
    {
        problems.clear();
        tolerated.clear();
        previous = GraphScene::rebuildCheck();
        GraphScene::setRebuildCheck([this](const Graph &graph) { problems += checkGraph(graph); });
    }

    void tolerate(const QStringList &expected) { tolerated += expected; }

    void end()
    {
        GraphScene::setRebuildCheck(previous);
        problems.removeDuplicates();
        for (const QString &known : std::as_const(tolerated))
            problems.removeAll(known);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

#pragma once

// A tab without a window for the list and attribute dialog tests: a graph, its scene and a
// view, and small readers of a dialog's table.

#include "canvas/canvasfixtures.h"
#include "common/dialoganswers.h"

#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "canvas/nodeitem.h"
#include "editing/pagedlistdialog.h"

#include <QDialog>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

struct SceneTab
{
    Graph graph;
    GraphScene scene;
    GraphView view;
    SceneTab()
    {
        scene.setGraph(&graph);
        view.setScene(&scene);
        view.resize(800, 600);
    }
    void rebuild() { scene.rebuildItems(); }
    NodeItem *item(const QString &id) const { return scene.nodeItem(id); }
};

inline QTableWidget *tableOf(QDialog &d)
{
    return namedChild<QTableWidget>(&d, "table");
}

inline QString pageTextOf(QDialog &d)
{
    return namedChild<QLabel>(&d, "pageLabel")->text();
}

// The texts of one column of the rows shown, top to bottom.
inline QStringList columnTexts(QDialog &d, int column)
{
    QStringList texts;
    QTableWidget *table = tableOf(d);
    for (int r = 0; r < table->rowCount(); ++r)
        texts.append(table->item(r, column) ? table->item(r, column)->text() : QString());
    return texts;
}

// The row showing `text` in `column`, or -1.
inline int rowOf(QDialog &d, int column, const QString &text)
{
    return columnTexts(d, column).indexOf(text);
}

inline void tick(QDialog &d, int row, bool on = true)
{
    tableOf(d)->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Types a search text and lets the pending search run.
inline void typeSearch(PagedListDialog &d, const QString &text)
{
    namedChild<QLineEdit>(&d, "searchEdit")->setText(text);
    d.flushSearch();
}

inline void clickNamed(QDialog &d, const char *name)
{
    namedChild<QPushButton>(&d, name)->click();
}

inline bool isFlashing(QGraphicsItem *item)
{
    return item && item->graphicsEffect();
}

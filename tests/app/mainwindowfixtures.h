#pragma once

// Helpers of the main window tests: menu entries by their path, the records of the tabs and
// a window that answers its modal boxes and menus.

#include "canvas/canvasfixtures.h"
#include "common/dialoganswers.h"

#include "app/mainwindow.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "canvas/nodeitem.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>

#include <memory>

// The menu bar's entry whose text is path[0], then its submenu's entry path[1], and so on;
// null when one is missing.
inline QAction *menuEntry(QMainWindow &window, const QStringList &path)
{
    QList<QAction *> actions = window.menuBar()->actions();
    QAction *found = nullptr;
    for (const QString &step : path) {
        found = nullptr;
        for (QAction *a : std::as_const(actions)) {
            if (!a->isSeparator() && a->text() == step) {
                found = a;
                break;
            }
        }
        if (!found)
            return nullptr;
        actions = found->menu() ? found->menu()->actions() : QList<QAction *>();
    }
    return found;
}

// Path steps joined by '>' ("&Affichage>Réorganiser>Grille"): entry texts may hold a '/'.
inline QAction *menuEntry(QMainWindow &window, const QString &path)
{
    return menuEntry(window, path.split(QLatin1Char('>')));
}

// The texts of a menu's entries in order, "|" for a separator.
inline QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts.append(a->isSeparator() ? QStringLiteral("|") : a->text());
    return texts;
}

// Records every message box and answers it with OK; other dialogs go to `next`.
struct BoxAnswers : DialogAnswers
{
    QStringList boxTexts;
    std::function<int(QDialog *)> next;
    BoxAnswers()
    {
        onExec = [this](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                boxTexts.append(box->text());
                return int(QMessageBox::Ok);
            }
            return next ? next(d) : int(QDialog::Rejected);
        };
    }
};

// True once nothing from outside waits in any tab of `w` (REST changes, a script's reload, the
// assistant's changes) and what landed is drawn: the queue's timer has run.
inline bool outsideSettled(const MainWindow &w)
{
    for (const TabContext *tab : w.tabs()) {
        if (!tab->outside.isEmpty() || tab->takingOutside || tab->outsideShowPending)
            return false;
    }
    return true;
}

// A graph with the given nodes (id, position) and no relation.
inline void fillGraph(Graph &g, const QList<QPair<QString, QPointF>> &nodes)
{
    for (const auto &[id, pos] : nodes)
        addNode(g, makeNode(id, pos));
}

// A command slot of the window, as a data column of a table of cases.
using WindowSlot = void (MainWindow::*)();
Q_DECLARE_METATYPE(WindowSlot)

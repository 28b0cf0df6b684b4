#pragma once

// Answers the canvas context menus (src/canvas/canvasmenu.h) during a test: records what each
// menu offered, submenus included, and picks an entry by its path instead of a person. The real
// popup comes back when the object is destroyed.

#include "canvas/canvasmenu.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>

#include <functional>

struct MenuAnswers
{
    struct Entry
    {
        QString path; // submenu titles and the entry's text, joined by "/"
        bool enabled = true;
        bool checkable = false;
        bool checked = false;
        QString toolTip;
        QKeySequence shortcut;
    };

    // Path of the entry to choose, e.g. "Médias/photo/Ouvrir le média"; empty closes the menu.
    QString choice;
    // What the last menu offered, in order; separators read "-" in topLevel.
    QStringList topLevel;
    QList<Entry> entries;
    int shown = 0;
    // A chosen entry was missing or greyed out: a person could not have picked it.
    bool choiceUnavailable = false;
    // Trigger the chosen entry before returning it, as a real menu does.
    bool triggerChosen = false;
    // Called with each menu while it is shown, after it was recorded.
    std::function<void(QMenu &menu)> onShown;

    MenuAnswers()
    {
        CanvasMenu::setAnswerer([this](QMenu &menu, const QPoint &) -> QAction * {
            ++shown;
            topLevel.clear();
            entries.clear();
            choiceUnavailable = false;
            for (QAction *a : menu.actions())
                topLevel.append(a->isSeparator() ? QStringLiteral("-") : a->text());
            QAction *chosen = walk(menu, QString());
            if (onShown)
                onShown(menu);
            if (choice.isEmpty())
                return nullptr;
            if (!chosen || !reachable(chosen)) {
                choiceUnavailable = true;
                return nullptr;
            }
            if (triggerChosen)
                chosen->trigger();
            return chosen;
        });
    }
    ~MenuAnswers() { CanvasMenu::setAnswerer({}); }
    MenuAnswers(const MenuAnswers &) = delete;
    MenuAnswers &operator=(const MenuAnswers &) = delete;

    // The recorded entry at a path, or null.
    const Entry *entry(const QString &path) const
    {
        for (const Entry &e : entries) {
            if (e.path == path)
                return &e;
        }
        return nullptr;
    }
    bool offers(const QString &path) const { return entry(path) != nullptr; }

private:
    QAction *walk(QMenu &menu, const QString &prefix)
    {
        QAction *found = nullptr;
        for (QAction *a : menu.actions()) {
            if (a->isSeparator())
                continue;
            Entry e;
            e.path = prefix + a->text();
            e.enabled = a->isEnabled();
            e.checkable = a->isCheckable();
            e.checked = a->isChecked();
            e.toolTip = a->toolTip() == a->text() ? QString() : a->toolTip();
            e.shortcut = a->shortcut();
            entries.append(e);
            if (QMenu *sub = a->menu()) {
                if (QAction *inSub = walk(*sub, e.path + QLatin1Char('/')))
                    found = inSub;
            } else if (e.path == choice) {
                found = a;
            }
        }
        return found;
    }

    // Enabled, and so is every submenu on the way to it.
    static bool reachable(QAction *a)
    {
        if (!a->isEnabled())
            return false;
        for (QObject *p = a->parent(); p; p = p->parent()) {
            if (auto *m = qobject_cast<QMenu *>(p)) {
                if (!m->menuAction()->isEnabled() || !m->isEnabled())
                    return false;
            }
        }
        return true;
    }
};

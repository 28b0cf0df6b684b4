#pragma once

#include <QString>

// Menu entries, buttons and tab titles take a '&' for the mark of a shortcut ("&Fichier"). A
// name shown there (a folder, a script component, a project: "R&D <2024>") is shown as written,
// marking none.

// `name` with each '&' doubled: shown as written.
QString menuText(QString name);

// What such a text shows: each doubled '&' single again ("R&&D <2024>" gives "R&D <2024>").
QString shownMenuText(QString text);

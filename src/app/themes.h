#pragma once

class QApplication;

// The three application-wide looks, all on the Fusion style. Each replaces the style, the
// palette and the style sheet of the whole application; nothing is remembered between runs.

// Near-black surfaces, neon pink selection, yellow hover and focus, cyan links and scroll bars.
void applyNeonTheme(QApplication *app);

// The dark look when `dark` is set, else the standard light look (no style sheet).
void applyFusionTheme(QApplication *app, bool dark);

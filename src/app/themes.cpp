/*
 * Applies one of three application-wide looks, all built on the Fusion style. Each public function
 * first switches the application to Fusion and takes the style actually in use. It then builds a
 * palette from that style's standard palette with themePalette, or by setting colours directly for
 * the light look, and installs it. Last, it installs the look's style sheet, or clears it. A later
 * call fully replaces an earlier one, because the style, the palette and the sheet are all set
 * again each time.
 */
#include "themes.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

#include <initializer_list>
#include <utility>

namespace {

using RoleColours = std::initializer_list<std::pair<QPalette::ColorRole, const char *>>;

// The Fusion style's own palette with the given roles set, first for every colour group,
// then for the disabled group. Starting from the style's palette (not the current one) keeps
// a theme identical whatever theme was shown before it.
QPalette themePalette(QStyle *style, RoleColours all, RoleColours disabled)
{
    QPalette palette = style->standardPalette();
    // QPalette::All sets a role in the Active, Inactive and Disabled groups together. The disabled
    // loop must run second, so that it overrides only the Disabled group; in the other order, the
    // All loop would overwrite the disabled colours.
    for (const auto &[role, colour] : all)
        palette.setBrush(QPalette::All, role, QBrush(QColor::fromString(QLatin1String(colour))));
    for (const auto &[role, colour] : disabled)
        palette.setBrush(QPalette::Disabled, role,
                         QBrush(QColor::fromString(QLatin1String(colour))));
    return palette;
}

// Returns app->style() instead of the freshly created object, so the caller gets the style the
// application really uses. The palette is derived from that same style.
QStyle *useFusion(QApplication *app)
{
    app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    return app->style();
}

// A Qt style sheet for the parts the palette alone does not shape: tooltips, menus, the status
// bar, buttons, check and radio indicators, scroll bars, tabs and the text and number inputs.
// Where a sheet rule applies, it takes precedence over the palette colours.
const char *const kNeonSheet = R"(
QToolTip { color: #fff; background: #111; border: 1px solid #ff2d95; }
QMenu { background: #0f0f0f; color: #f5f5f5; }
QMenu::item { padding: 4px 20px; }
QMenu::item:selected { background: #ff2d95; color: #000; }
QMenu::item:disabled { color: #6f6f73; }
QMenu::separator { height: 1px; background: #2a2a2a; margin: 4px 6px; }
QStatusBar { background: #0a0a0a; }
QPushButton { background: #151515; border: 1px solid #ff2d95; padding: 6px 10px; border-radius: 6px; }
QPushButton:hover { border-color: #ffd400; }
QPushButton:pressed { background: #0f0f0f; }
QCheckBox::indicator:checked { background: #ffd400; border: 1px solid #ffd400; }
QCheckBox::indicator:unchecked { background: #0f0f0f; border: 1px solid #444; }
QRadioButton::indicator:checked { background: #ff2d95; border: 1px solid #ff2d95; }
QTreeView::indicator:unchecked, QTableView::indicator:unchecked { border: 1px solid #666; background: #0f0f0f; }
QScrollBar:vertical, QScrollBar:horizontal { background: #0d0d0d; border: none; margin: 0; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: #00d9ff; min-height: 24px; min-width: 24px; border-radius: 4px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: #ffd400; }
QTabWidget::pane { border-top: 1px solid #ff2d95; }
QTabBar::tab { background: #111; color: #bbb; padding: 6px 14px; margin-right: 2px; border: 1px solid #222; border-bottom: 2px solid transparent; border-top-left-radius: 6px; border-top-right-radius: 6px; }
QTabBar::tab:hover { color: #fff; border-color: #333; border-bottom: 2px solid #ffd400; }
QTabBar::tab:selected { color: #000; background: #ff2d95; border-color: #ff2d95; border-bottom: 2px solid #ff2d95; font-weight: 600; }
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox { background: #0e0e0e; color: #f7f7f7; border: 1px solid #333; border-radius: 6px; padding: 4px 6px; selection-background-color: #00d9ff; selection-color: #000; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QAbstractSpinBox:focus { border: 1px solid #ffd400; outline: none; }
)";

// A much smaller sheet than the neon one. It styles only tooltips, menus, the status bar and the
// unchecked indicators of tree and table views; every other widget keeps the palette's look.
const char *const kDarkSheet = R"(
QTreeView::indicator:unchecked, QTableView::indicator:unchecked { border: 1px solid #777; background: #1e1e1e; }
QToolTip { color: #ddd; background: #2d2d30; border: 1px solid #555; }
QMenu { background: #2d2d30; color: #ddd; }
QMenu::item { padding: 4px 20px; }
QMenu::item:selected { background: #3a3a3d; }
QMenu::item:disabled { color: #6f6f73; }
QMenu::separator { height: 1px; background: #3a3a3d; margin: 4px 6px; }
QStatusBar { background: #252526; }
)";

} // namespace

void applyNeonTheme(QApplication *app)
{
    // A null application leaves the style, the palette and the sheet unchanged.
    if (!app)
        return;
    QStyle *style = useFusion(app);
    // The first list gives the colour of each role in every group. The second then dims text,
    // button text, window text and the selection in the Disabled group only.
    app->setPalette(themePalette(style,
                                 {{QPalette::Window, "#0a0a0a"},
                                  {QPalette::Base, "#0b0b0b"},
                                  {QPalette::AlternateBase, "#121212"},
                                  {QPalette::WindowText, "#fdfdfd"},
                                  {QPalette::Text, "#f7f7f7"},
                                  {QPalette::PlaceholderText, "#b4b4b4"},
                                  {QPalette::Button, "#121212"},
                                  {QPalette::ButtonText, "#ffffff"},
                                  {QPalette::ToolTipBase, "#111111"},
                                  {QPalette::ToolTipText, "#f5f5f5"},
                                  {QPalette::Highlight, "#ff2d95"},
                                  {QPalette::HighlightedText, "#000000"},
                                  {QPalette::BrightText, "#ffd400"},
                                  {QPalette::Link, "#00d9ff"},
                                  {QPalette::LinkVisited, "#a64dff"}},
                                 {{QPalette::Text, "#787878"},
                                  {QPalette::ButtonText, "#787878"},
                                  {QPalette::WindowText, "#787878"},
                                  {QPalette::Highlight, "#333333"},
                                  {QPalette::HighlightedText, "#b4b4b4"}}));
    // Set after the palette, and it replaces any sheet an earlier theme left behind.
    app->setStyleSheet(QLatin1String(kNeonSheet));
}

void applyFusionTheme(QApplication *app, bool dark)
{
    if (!app)
        return;
    QStyle *style = useFusion(app);
    // The dark branch follows the same steps as the neon theme, with its own colours and sheet. It
    // returns early so the light settings below never overwrite it.
    if (dark) {
        app->setPalette(themePalette(style,
                                     {{QPalette::Window, "#252526"},
                                      {QPalette::WindowText, "#dcdcdc"},
                                      {QPalette::Base, "#1e1e1e"},
                                      {QPalette::AlternateBase, "#2d2d30"},
                                      {QPalette::ToolTipBase, "#2d2d30"},
                                      {QPalette::ToolTipText, "#dcdcdc"},
                                      {QPalette::Text, "#dcdcdc"},
                                      {QPalette::PlaceholderText, "#a0a0a0"},
                                      {QPalette::Button, "#2d2d30"},
                                      {QPalette::ButtonText, "#dcdcdc"},
                                      {QPalette::BrightText, "#ff5050"},
                                      {QPalette::Highlight, "#0a84ff"},
                                      {QPalette::HighlightedText, "#000000"}},
                                     {{QPalette::Text, "#7f7f7f"},
                                      {QPalette::ButtonText, "#7f7f7f"},
                                      {QPalette::WindowText, "#7f7f7f"},
                                      {QPalette::Highlight, "#3c3c3c"},
                                      {QPalette::HighlightedText, "#b4b4b4"}}));
        app->setStyleSheet(QLatin1String(kDarkSheet));
        return;
    }

    // Black text on the standard light palette, in every colour group.
    QPalette palette = style->standardPalette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    app->setPalette(palette);
    // Tooltips have their own palette. Here it gets the base colour as background and black text,
    // so light tooltips match the text views instead of the style's tooltip colours.
    QPalette tips = palette;
    tips.setColor(QPalette::ToolTipBase, palette.color(QPalette::Base));
    tips.setColor(QPalette::ToolTipText, palette.color(QPalette::Text));
    QToolTip::setPalette(tips);
    // An empty sheet removes the neon or dark rules. Without this step, their menu, tooltip and
    // widget rules would stay on top of the light palette.
    app->setStyleSheet(QString());
}

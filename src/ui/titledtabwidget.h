#pragma once

#include <QTabWidget>

// Tabs titled with names as written: the main window's graphs and the assistant's
// conversations. A tab bar takes a '&' for the mark of a shortcut: a project or a session named
// "R&D <2024>" would show "RD <2024>" with its D underlined. Titles go in through menuText and
// come back as written, so every reader of a title (a message, the anonymised copy's "ANON " +
// title, a rename dialog) gets the name itself. These three stand for QTabWidget's own, which
// take and give the text with its marks.
class TitledTabWidget : public QTabWidget
{
public:
    using QTabWidget::QTabWidget;

    int addTab(QWidget *page, const QString &title);
    void setTabText(int index, const QString &title);
    QString tabText(int index) const;
};

/*
 * Escapes each tab title with menuText on the way in and unescapes it on the way out, so callers
 * see plain names.
 */
#include "titledtabwidget.h"

#include "menutext.h"

int TitledTabWidget::addTab(QWidget *page, const QString &title)
{
    return QTabWidget::addTab(page, menuText(title));
}

void TitledTabWidget::setTabText(int index, const QString &title)
{
    QTabWidget::setTabText(index, menuText(title));
}

QString TitledTabWidget::tabText(int index) const
{
    return shownMenuText(QTabWidget::tabText(index));
}

/*
 * Holds a fill callback until the box is first used. showPopup and focusInEvent both run fillNow
 * before the base behaviour, and fillNow clears the callback, so the fill runs only once.
 */
#include "lazycombobox.h"

#include <utility>

LazyComboBox::LazyComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void LazyComboBox::fillWhenUsed(std::function<void()> fill)
{
    fill_ = std::move(fill);
}

void LazyComboBox::fillNow()
{
    // Taken first: the fill may reach this box again.
    const std::function<void()> fill = std::exchange(fill_, {});
    if (fill)
        fill();
}

void LazyComboBox::showPopup()
{
    fillNow();
    QComboBox::showPopup();
}

void LazyComboBox::focusInEvent(QFocusEvent *event)
{
    fillNow();
    QComboBox::focusInEvent(event);
}

/*
 * Turns a QComboBox into a multi-choice list: items are user-checkable rows of a
 * QStandardItemModel, a press in the list flips one, and the read-only edit field shows a summary.
 * Every change of check states goes through updateDisplayText and then emits selectionChanged with
 * the checked texts. A toggle sets keepOpen and reopens the popup, so the hide request that
 * follows the press is swallowed once in hidePopup; closePopup clears the flag and really hides
 * the list.
 */
#include "multicheckcombobox.h"

#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

MultiCheckComboBox::MultiCheckComboBox(QWidget *parent)
    : QComboBox(parent),
      noneText(tr("Aucun")),
      allText(tr("Tous"))
{
    itemModel = new QStandardItemModel(this);
    setModel(itemModel);
    auto *list = new QListView(this);
    // Rows are never selected, so a press acts only as a toggle through toggleItem.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    setView(list);
    // Styles that draw the list as a menu leave out the check boxes; a plain item delegate
    // draws them, and style sheets that only dress the tree and table views' boxes get a frame
    // for the unchecked ones here, in the theme's own colours.
    setItemDelegate(new QStyledItemDelegate(this));
    list->setStyleSheet(QStringLiteral(
        "QListView::indicator:unchecked { border: 1px solid palette(mid); background: palette(base); }"));
    // The edit field only shows the summary.
    setEditable(true);
    // Read-only so typing cannot change the summary; NoInsert keeps Return from adding the typed
    // text as a new item.
    lineEdit()->setReadOnly(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(list, &QListView::pressed, this, &MultiCheckComboBox::toggleItem);
}

void MultiCheckComboBox::setItems(const QStringList &items, const QStringList &checked)
{
    // clear() drops the old rows with their check states; selectionChanged is emitted even when
    // the checked texts stay the same.
    itemModel->clear();
    for (const QString &text : items) {
        auto *item = new QStandardItem(text);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Duplicate texts in `items` become separate rows, all checked or all unchecked together.
        item->setData(checked.contains(text) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        itemModel->appendRow(item);
    }
    updateDisplayText();
    emit selectionChanged(checkedItems());
}

void MultiCheckComboBox::setCheckedItems(const QStringList &checked)
{
    for (int row = 0; row < itemModel->rowCount(); ++row) {
        QStandardItem *item = itemModel->item(row);
        item->setData(checked.contains(item->text()) ? Qt::Checked : Qt::Unchecked,
                      Qt::CheckStateRole);
    }
    updateDisplayText();
    emit selectionChanged(checkedItems());
}

QStringList MultiCheckComboBox::checkedItems() const
{
    QStringList texts;
    for (int row = 0; row < itemModel->rowCount(); ++row) {
        const QStandardItem *item = itemModel->item(row);
        if (item->data(Qt::CheckStateRole).toInt() == Qt::Checked)
            texts.append(item->text());
    }
    return texts;
}

void MultiCheckComboBox::updateDisplayText()
{
    const QStringList checked = checkedItems();
    const int total = itemModel->rowCount();
    QString summary;
    // Tested before the empty case, so with no row at all (0 of 0) the summary is allText. With 8
    // rows and 3 checked it reads "3 sélectionné(s)"; with 5 rows and 2 checked it lists both
    // texts.
    if (checked.size() == total)
        summary = allText;
    else if (checked.isEmpty())
        summary = noneText;
    else if (total <= 6)
        summary = checked.join(separator);
    else
        summary = tr("%1 sélectionné(s)").arg(checked.size());
    lineEdit()->setText(summary);
    setCurrentText(summary);
}

void MultiCheckComboBox::toggleItem(const QModelIndex &index)
{
    QStandardItem *item = itemModel->itemFromIndex(index);
    // itemFromIndex gives no item for an invalid index, and the press is then ignored.
    if (!item)
        return;
    const bool wasChecked = item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
    item->setData(wasChecked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    updateDisplayText();
    emit selectionChanged(checkedItems());
    // Makes the next hidePopup call, the one that follows this press, a no-op, so several items
    // can be ticked in a row.
    keepOpen = true;
    showPopup();
}

void MultiCheckComboBox::hidePopup()
{
    if (keepOpen) {
        keepOpen = false;
        return;
    }
    QComboBox::hidePopup();
}

void MultiCheckComboBox::closePopup()
{
    keepOpen = false;
    QComboBox::hidePopup();
}

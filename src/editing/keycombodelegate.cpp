/*
 * Item delegate for a key cell: it gives the cell an editable combo box preloaded with keys, shows
 * the cell's EditRole text in it, and writes back whatever text is current.
 */
#include "keycombodelegate.h"

#include <QComboBox>

KeyComboDelegate::KeyComboDelegate(const QStringList &keys, QObject *parent)
    : QStyledItemDelegate(parent), keys(keys)
{
}

KeyComboDelegate::~KeyComboDelegate() = default;

QWidget *KeyComboDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->addItems(keys);
    // A typed key that is entered goes at the top of this editor's list and is not added twice;
    // the keys member is not changed.
    combo->setInsertPolicy(QComboBox::InsertAtTop);
    combo->setDuplicatesEnabled(false);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

void KeyComboDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    // An index without a model leaves the box empty.
    combo->setCurrentText(index.model() ? index.data(Qt::EditRole).toString() : QString());
}

void KeyComboDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || !model)
        return;
    // currentText is written as it stands, so a key that was typed but not offered reaches the
    // model unchanged.
    model->setData(index, combo->currentText(), Qt::EditRole);
}

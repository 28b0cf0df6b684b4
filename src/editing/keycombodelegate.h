#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// Editor of the key column of the attribute dialogs: an editable combo box offering the keys
// already in use; a typed key that is not offered is accepted.
class KeyComboDelegate : public QStyledItemDelegate
{
public:
    KeyComboDelegate(const QStringList &keys, QObject *parent);
    ~KeyComboDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

    QStringList keys;
};

// The relation attributes dialog's key editor behaves the same in every point.
using KeyComboDelegate2 = KeyComboDelegate;

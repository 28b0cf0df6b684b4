#pragma once

#include "model/attribute.h"

#include <QSet>
#include <QStringList>
#include <QTableWidget>

// The key/value table of the node and relation editors: column 0 holds an editable combo box
// offering the known keys, column 1 the value as typed.
class AttributeTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit AttributeTableWidget(QWidget *parent = nullptr);

    // Appends a row, makes its key cell current and selects the key text so typing replaces it.
    void addAttributeRow(const QString &key, const QString &value);
    // Offers `keys` in every key box; each box keeps the text it shows.
    void setKnownKeys(const QStringList &keys);
    QStringList knownKeys() const { return keys; }
    // Removes the selected rows, highest first.
    void removeSelectedRows();
    // The key shown in a row, trimmed.
    QString keyAt(int row) const;

    // The rows as attributes with empty ids, in row order. Rows whose key is blank or in
    // `excludedKeys` are dropped, and an exact (key, value) pair is kept once: the project
    // database refuses the same pair twice for one record.
    QList<Attribute> collectAttributes(const QSet<QString> &excludedKeys = {}) const;

private:
    QStringList keys;
};

#include "attributetablewidget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

AttributeTableWidget::AttributeTableWidget(QWidget *parent)
    : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({tr("Clé"), tr("Valeur")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setVisible(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed);
}

void AttributeTableWidget::addAttributeRow(const QString &key, const QString &value)
{
    const int row = rowCount();
    insertRow(row);
    auto *combo = new QComboBox(this);
    combo->setEditable(true);
    combo->addItems(keys);
    combo->setCurrentText(key);
    setCellWidget(row, 0, combo);
    setItem(row, 1, new QTableWidgetItem(value));
    setCurrentCell(row, 0);
    if (combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void AttributeTableWidget::setKnownKeys(const QStringList &newKeys)
{
    keys = newKeys;
    for (int row = 0; row < rowCount(); ++row) {
        auto *combo = qobject_cast<QComboBox *>(cellWidget(row, 0));
        if (!combo)
            continue;
        const QString text = combo->currentText();
        const bool wasBlocked = combo->blockSignals(true);
        combo->clear();
        combo->addItems(keys);
        combo->setCurrentText(text);
        combo->blockSignals(wasBlocked);
    }
}

void AttributeTableWidget::removeSelectedRows()
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        removeRow(row);
}

QString AttributeTableWidget::keyAt(int row) const
{
    if (auto *combo = qobject_cast<QComboBox *>(cellWidget(row, 0)))
        return combo->currentText().trimmed();
    if (const QTableWidgetItem *it = item(row, 0))
        return it->text().trimmed();
    return QString();
}

QList<Attribute> AttributeTableWidget::collectAttributes(const QSet<QString> &excludedKeys) const
{
    QList<Attribute> out;
    QSet<QPair<QString, QString>> seen;
    for (int row = 0; row < rowCount(); ++row) {
        const QString key = keyAt(row);
        if (key.isEmpty() || excludedKeys.contains(key))
            continue;
        const QTableWidgetItem *valueItem = item(row, 1);
        const QString value = valueItem ? valueItem->text() : QString();
        const QPair<QString, QString> pair(key, value);
        if (seen.contains(pair))
            continue;
        seen.insert(pair);
        out.append(Attribute{QString(), key, value});
    }
    return out;
}

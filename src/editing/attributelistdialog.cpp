/*
 * Shows a subclass's attribute list as a paged table of tick, key and value columns, and edits
 * that list in place. applySearch collects the list indexes of matching attributes into rows,
 * fillRow builds one table row from one of those indexes and stores the index on each of its three
 * items, and the cell, remove and add handlers reach the attribute through that stored index.
 * Adding or removing shifts list indexes, so both rebuild rows through searchNow afterwards. init
 * must run once the subclass holds its list, since it gives ids and fills the first page.
 */
#include "attributelistdialog.h"

#include "editing/editorhelpers.h"
#include "editing/keycombodelegate.h"
#include "model/recordids.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kKeyColumn = 1;
constexpr int kValueColumn = 2;

} // namespace

QStringList knownAttributeKeys(const QList<Attribute> &own, const Graph *graph)
{
    QStringList keys;
    const auto take = [&keys](const QList<Attribute> &attrs) {
        for (const Attribute &a : attrs)
            keys.append(a.key);
    };
    take(own);
    if (graph) {
        for (const Node &n : graph->nodes)
            take(n.attrs);
        for (const Edge &e : graph->edges)
            take(e.attrs);
    }
    return distinctSortedTexts(keys);
}

AttributeListDialog::AttributeListDialog(QWidget *parent)
    : PagedListDialog(1000, 100, parent)
{
    resize(720, 520);
    searchEdit->setPlaceholderText(tr("Rechercher dans clés/valeurs…"));
    checkAllBox = new QCheckBox(tr("Tout cocher"), this);
    checkAllBox->setObjectName(QStringLiteral("checkAllBox"));
    addButton = new QPushButton(tr("Ajouter"), this);
    addButton->setObjectName(QStringLiteral("addButton"));
    deleteButton = new QPushButton(tr("Supprimer la sélection"), this);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));

    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({QString(), tr("Clé"), tr("Valeur")});
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void AttributeListDialog::init(const QStringList &knownKeys,
                               const QList<QPushButton *> &extraButtons)
{
    // The key column's editor offers the known keys collected by the opener.
    table->setItemDelegateForColumn(kKeyColumn, new KeyComboDelegate(knownKeys, table));

    QVBoxLayout *layout = layOutFrame({checkAllBox});
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(addButton);
    bottom->addWidget(deleteButton);
    for (QPushButton *button : extraButtons)
        bottom->addWidget(button);
    bottom->addStretch(1);
    bottom->addWidget(buttonBox);
    layout->addLayout(bottom);

    connect(addButton, &QPushButton::clicked, this, &AttributeListDialog::onAdd);
    connect(deleteButton, &QPushButton::clicked, this, &AttributeListDialog::onRemoveSelected);
    connect(table, &QTableWidget::cellChanged, this, &AttributeListDialog::onCellChanged);
    // OK passes through the text check first: a refused text leaves the dialog open and onOk is
    // not called.
    connect(buttonBox, &QDialogButtonBox::accepted, this, [this] {
        if (!refusesUnstorableText())
            onOk();
    });
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(checkAllBox, &QCheckBox::toggled, this, [this](bool on) {
        // Only the rows of the page shown exist.
        for (int r = 0; r < table->rowCount(); ++r) {
            if (QTableWidgetItem *check = table->item(r, 0))
                check->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    });

    // Ids are given before the first page is filled, so every attribute carries one whether or not
    // it is ever edited.
    for (Attribute &a : attributes())
        ensureAttributeId(a);
    searchNow();
}

void AttributeListDialog::ensureAttributeId(Attribute &a)
{
    if (a.id.trimmed().isEmpty())
        a.id = newRecordId();
}

void AttributeListDialog::applySearch()
{
    // Attributes whose key or value contains the trimmed search text, case ignored, are kept in
    // list order: for ("ip","1"), ("host","x"), ("note","IP seen") and the search "ip", rows
    // becomes [0, 2].
    rows.clear();
    const QString q = searchEdit->text().trimmed();
    const QList<Attribute> &attrs = attributes();
    for (int i = 0; i < attrs.size(); ++i) {
        const Attribute &a = attrs.at(i);
        if (q.isEmpty() || a.key.contains(q, Qt::CaseInsensitive)
            || a.value.contains(q, Qt::CaseInsensitive))
            rows.append(i);
    }
    // The earlier page may lie beyond the new result count, so the first page is shown again.
    page = 0;
}

void AttributeListDialog::fillRow(int row, int index)
{
    // `index` counts among the search results; `attrIndex` is the attribute's place in the whole
    // list.
    const int attrIndex = rows.at(index);
    const Attribute &a = attributes().at(attrIndex);
    // The tick cell can be checked but never opens a text editor.
    const Qt::ItemFlags checkFlags =
        (QTableWidgetItem().flags() & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable;
    auto *check = newCheckItem(checkFlags);
    auto *key = new QTableWidgetItem(a.key);
    auto *value = new QTableWidgetItem(a.value);
    // Every cell keeps the list index, so an edit or a removal finds its attribute even when the
    // search hides the rows before it.
    for (QTableWidgetItem *item : {check, key, value})
        item->setData(Qt::UserRole, attrIndex);
    table->setItem(row, 0, check);
    table->setItem(row, kKeyColumn, key);
    table->setItem(row, kValueColumn, value);
}

QString AttributeListDialog::pageText(int shownPage, int pages, int count) const
{
    return tr("Page %1 / %2 — %3 attribut(s)").arg(shownPage).arg(pages).arg(count);
}

void AttributeListDialog::onCellChanged(int row, int col)
{
    // Changes made while `updating` is set are ignored, so they are not written back into the
    // list.
    if (updating)
        return;
    const QTableWidgetItem *item = table->item(row, col);
    if (!item)
        return;
    QList<Attribute> &attrs = attributes();
    bool ok = false;
    const int index = item->data(Qt::UserRole).toInt(&ok);
    // A missing or out-of-range index leaves the list untouched.
    if (!ok || index < 0 || index >= attrs.size())
        return;
    Attribute &a = attrs[index];
    ensureAttributeId(a);
    // Keys are stored trimmed; values are kept exactly as typed.
    if (col == kKeyColumn)
        a.key = item->text().trimmed();
    else if (col == kValueColumn)
        a.value = item->text();
}

bool AttributeListDialog::refusesUnstorableText()
{
    const QString refusal = attributesTextRefusal(attributes());
    if (refusal.isEmpty())
        return false;
    showTextRefusal(this, refusal);
    return true;
}

QList<int> AttributeListDialog::chosenIndexes() const
{
    QList<int> chosen;
    for (int r : tickedRows())
        chosen.append(table->item(r, 0)->data(Qt::UserRole).toInt());
    if (!chosen.isEmpty())
        return chosen;
    // With nothing ticked, the selection is read through the key column, giving one entry per
    // selected row.
    const QModelIndexList selected = table->selectionModel()->selectedRows(kKeyColumn);
    for (const QModelIndex &index : selected) {
        if (const QTableWidgetItem *key = table->item(index.row(), kKeyColumn))
            chosen.append(key->data(Qt::UserRole).toInt());
    }
    return chosen;
}

void AttributeListDialog::onRemoveSelected()
{
    QList<int> chosen = chosenIndexes();
    if (chosen.isEmpty())
        return;
    // Removing from the highest index down keeps the indexes still waiting valid, and sorting
    // first lets unique drop repeats: [2, 5, 2] becomes [5, 2, 2], then [5, 2].
    std::sort(chosen.begin(), chosen.end(), std::greater<int>());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    QList<Attribute> &attrs = attributes();
    for (int index : std::as_const(chosen)) {
        if (index >= 0 && index < attrs.size())
            attrs.removeAt(index);
    }
    // The list indexes have moved, so rows and the page are rebuilt.
    searchNow();
}

void AttributeListDialog::onAdd()
{
    // The new attribute starts with an empty key and value and its own id.
    attributes().append({newRecordId(), QString(), QString()});
    searchNow();
    // The key cell of the table's last row is then put into editing; with no row shown nothing
    // more happens.
    const int last = table->rowCount() - 1;
    if (last < 0)
        return;
    table->setCurrentCell(last, kKeyColumn);
    table->editItem(table->item(last, kKeyColumn));
}

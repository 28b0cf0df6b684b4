/*
 * Implements the shared frame of the paged id lists. recollect fills allIds through the subclass's
 * collectIds, sorts them and searches again. applySearch copies into filteredIds the ids the
 * subclass's matches accepts, then resets to the first page, which the PagedListDialog base shows.
 * Ticks in column 0 go to focusRecord, double clicks to editRow, and the delete button to
 * requestDelete followed by a new collection. An edit that needs the canvas items rebuilt goes
 * through rebuildItems, which prefers a receiver of graphChanged over the scene.
 */
#include "graphlistdialog.h"

#include "canvas/graphscene.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QStringMatcher>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

GraphListDialog::GraphListDialog(Graph *graph, GraphScene *scene, const QStringList &headers,
                                 QWidget *parent)
    : PagedListDialog(1000, 100, parent), graph(graph), scene(scene)
{
    searchEdit->setPlaceholderText(tr("Rechercher dans les labels…"));
    columnCombo = new QComboBox(this);
    columnCombo->setObjectName(QStringLiteral("columnCombo"));
    // The item data, not the combo index, is what applySearch passes to matches as the column: 0
    // for label, 1 for id.
    columnCombo->addItem(tr("Label"), 0);
    columnCombo->addItem(tr("ID"), 1);
    deleteButton = new QPushButton(tr("Supprimer la sélection"), this);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));

    setSortable();
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    // Cells are not edited in place; a double click opens the record's editor through editRow
    // instead.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    QVBoxLayout *layout = layOutFrame({new QLabel(tr("Colonne:"), this), columnCombo});
    layout->addWidget(deleteButton);

    connect(table, &QTableWidget::itemChanged, this, &GraphListDialog::onTableItemChanged);
    connect(deleteButton, &QPushButton::clicked, this, &GraphListDialog::onDeleteSelected);
    connect(table, &QTableWidget::cellDoubleClicked, this, &GraphListDialog::onCellDoubleClicked);
    connect(columnCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &GraphListDialog::onFilterColumnChanged);
}

void GraphListDialog::recollect()
{
    allIds.clear();
    // Without a graph allIds stays empty, so the list shows no rows.
    if (graph)
        collectIds();
    // Plain code-unit order: capitals before small letters, whatever the locale.
    std::sort(allIds.begin(), allIds.end());
    // Runs the search again so filteredIds follows the freshly collected allIds.
    searchNow();
}

void GraphListDialog::applySearch()
{
    const QString q = searchEdit->text().trimmed();
    const int column = columnCombo->currentData().toInt();
    filteredIds.clear();
    if (graph) {
        // An empty query keeps every id, in the sorted order of allIds; a filtered list keeps that
        // order too.
        if (q.isEmpty()) {
            filteredIds = allIds;
        } else {
            // One matcher for the whole run: long lists are searched at each pause in typing.
            const QStringMatcher matcher(q, Qt::CaseInsensitive);
            for (const QString &id : std::as_const(allIds)) {
                if (matches(id, matcher, column))
                    filteredIds.append(id);
            }
        }
    }
    // Every new search starts at the first page, so a page index past the end of a shorter result
    // is never kept.
    page = 0;
}

QString GraphListDialog::pageText(int shownPage, int pages, int count) const
{
    return tr("Page %1 / %2 — %3 élément(s)").arg(shownPage).arg(pages).arg(count);
}

void GraphListDialog::applyFilter(const QString &text, bool searchInAttrs)
{
    // true maps to field 1 (the attributes), false to field 0 (the column chosen in the column
    // box).
    applyFilter(text, searchInAttrs ? 1 : 0);
}

void GraphListDialog::applyFilter(const QString &text, int field)
{
    // Set before the search runs, so the search started below already uses the new field.
    searchField = field;
    searchEdit->setText(text);
    searchNow();
}

void GraphListDialog::onFilterColumnChanged(int)
{
    // The column counts only for a label search: a list the search bar opened on the
    // attributes or the description goes on searching them.
    searchNow();
}

void GraphListDialog::onTableItemChanged(QTableWidgetItem *it)
{
    // Changes made while the page is being filled (updating) and changes outside the tick column
    // are ignored, so only a tick made by the user focuses a record.
    if (updating || !it || !it->tableWidget() || it->column() != 0)
        return;
    // The id is read from the same row's id cell because the table is sortable, so row order need
    // not follow filteredIds.
    const QTableWidgetItem *idCell = table->item(it->row(), kIdColumn);
    if (!idCell)
        return;
    focusRecord(idCell->text(), it->checkState() == Qt::Checked);
}

void GraphListDialog::onDeleteSelected()
{
    QStringList ids;
    for (int row : tickedRows()) {
        if (const QTableWidgetItem *idCell = table->item(row, kIdColumn))
            ids.append(idCell->text());
    }
    if (ids.isEmpty())
        return;
    requestDelete(ids);
    // The graph changed, so the ids are collected and searched again, which also brings the list
    // back to its first page.
    recollect();
}

void GraphListDialog::onCellDoubleClicked(int row, int)
{
    if (!graph || !table->item(row, kIdColumn))
        return;
    editRow(row);
}

void GraphListDialog::rebuildItems()
{
    if (!scene)
        return;
    // With a receiver connected, the window rebuilds and rewires the items; emitting with nobody
    // listening would leave the canvas stale.
    if (isSignalConnected(QMetaMethod::fromSignal(&GraphListDialog::graphChanged)))
        emit graphChanged();
    else
        scene->rebuildItems();
}

int GraphListDialog::rowOfId(const QString &id) const
{
    // Linear scan of the rows shown now; an id that is not on the current page gives -1.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *idCell = table->item(row, kIdColumn);
        if (idCell && idCell->text() == id)
            return row;
    }
    return -1;
}

#pragma once

#include "editing/pagedlistdialog.h"
#include "model/graph.h"

#include <QPointer>
#include <QStringList>

class GraphScene;
class QComboBox;
class QStringMatcher;

// The part the node and relation lists share: records of one tab listed by id (sorted once
// when collected), searched by label or id, attributes or description, ticked rows focused on
// the canvas, a double click edits the record, "Supprimer la sélection" asks the window to
// delete the ticked records. Never adds to the graph by reading it; must not outlive its tab
// (the window closes it with the tab).
class GraphListDialog : public PagedListDialog
{
    Q_OBJECT

public:
    // The listed ids, sorted, and those that pass the search.
    const QStringList &listedIds() const { return allIds; }
    const QStringList &matchingIds() const { return filteredIds; }

signals:
    // The list changed the graph in a way the tab's items must be rebuilt for. Without a
    // receiver the list has the scene rebuild them itself.
    void graphChanged();
    // The list wrote an edit into the graph, rebuilt or not: the tab has changed.
    void graphEdited();

public slots:
    void applyFilter(const QString &text, bool searchInAttrs);
    // field: 0 the column chosen in the column box, 1 the attributes, 2 the description; only
    // applyFilter sets it.
    void applyFilter(const QString &text, int field);
    void onTableItemChanged(QTableWidgetItem *it);
    void onDeleteSelected();
    void onCellDoubleClicked(int row, int col);
    void onFilterColumnChanged(int);

protected:
    GraphListDialog(Graph *graph, GraphScene *scene, const QStringList &headers, QWidget *parent);

    // Fills allIds, unsorted; the frame sorts it.
    virtual void collectIds() = 0;
    // Whether the record `id` contains the searched text (case ignored) in the searched field
    // (column: the column box's 0 label or 1 id). The record is read without adding anything
    // to the graph.
    virtual bool matches(const QString &id, const QStringMatcher &q, int column) const = 0;
    virtual void focusRecord(const QString &id, bool select) = 0;
    virtual void requestDelete(const QStringList &ids) = 0;
    // Opens the editor of the row's record. Table items do not outlive the editor's event
    // loop (a search may refill the page meanwhile): the row is found again by rowOfId.
    virtual void editRow(int row) = 0;

    int resultCount() const override { return int(filteredIds.size()); }
    void applySearch() override;
    QString pageText(int shownPage, int pages, int count) const override;

    // Collects and sorts the ids (code-unit order), then searches and shows page 1.
    void recollect();
    // After an edit: the tab's items are rebuilt and wired again by the window, or, without a
    // window listening, rebuilt by the scene.
    void rebuildItems();
    // The table row that shows the record `id`, or -1.
    int rowOfId(const QString &id) const;

    static constexpr int kIdColumn = 1;

    Graph *graph = nullptr;
    QPointer<GraphScene> scene;
    // What applySearch searches: 0 the column of the column box, 1 attributes, 2 description.
    int searchField = 0;
    QComboBox *columnCombo = nullptr;
    QPushButton *deleteButton = nullptr;
    QStringList allIds;
    QStringList filteredIds;
};

#pragma once

#include "model/graph.h"

#include <QDialog>
#include <QList>
#include <QString>

class GraphScene;
class NodeItem;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStringMatcher;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QVBoxLayout;
class QWidget;

// The frame shared by the node, relation and media lists and the attribute dialogs: a search
// field, the page controls and a table that shows one page of the rows that pass the search.
// A subclass collects its rows once, filters them in applySearch and fills one table row per
// result in fillRow; the frame does the page arithmetic.
//
// Typing in the search field runs the search once the typing pauses (kSearchDelayMs), so a
// long list does not filter its whole content at each key.
class PagedListDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kSearchDelayMs = 250;

    // Runs a search still waiting for the typing to pause, now.
    void flushSearch();
    bool searchPending() const;
    // The page shown, counted from 0.
    int currentPage() const { return page; }

public slots:
    void onSearchChanged(const QString &s);
    void onPageSizeChanged(int);
    void onPrevPage();
    void onNextPage();

protected:
    PagedListDialog(int maxPageSize, int pageSize, QWidget *parent);

    // Number of rows that passed the last search.
    virtual int resultCount() const = 0;
    // Filters the collected rows with the search text; ends with page = 0.
    virtual void applySearch() = 0;
    // Fills table row `row` with result `index` (the table already has the row).
    virtual void fillRow(int row, int index) = 0;
    // The text of the page label (1-based page, page count of at least 1, results).
    virtual QString pageText(int shownPage, int pages, int count) const = 0;
    // Runs after a page was filled, before the table sorts it again.
    virtual void afterFill() {}

    // Shows page `page` of the results (clamped into the pages there are).
    void refreshPage();
    // The search text changed by other means than typing: search at once.
    void searchNow();
    // Pages there are for the current page size, at least 1.
    int shownPages() const;

    // "Recherche:" and the search field (stretch 1).
    void addSearchWidgets(QHBoxLayout *row);
    // "Par page:" and the page-size box.
    void addPageSizeWidgets(QHBoxLayout *row);
    // "◀", "▶" and the page label.
    void addPageButtons(QHBoxLayout *row);
    // The usual layout: a row of the search field, the page size, the page buttons and then
    // `rowEnd`, 12 pixels apart, above the table. The layout, for the parts below the table.
    QVBoxLayout *layOutFrame(const QList<QWidget *> &rowEnd);
    // Sorting by a header click; the rows of each new page follow the chosen column.
    void setSortable();

    // A column-0 tick item without text, unchecked.
    static QTableWidgetItem *newCheckItem(Qt::ItemFlags flags);
    // Table rows whose column-0 item is ticked, in row order.
    QList<int> tickedRows() const;

    QLineEdit *searchEdit = nullptr;
    QSpinBox *pageSizeSpin = nullptr;
    QPushButton *prevButton = nullptr;
    QPushButton *nextButton = nullptr;
    QLabel *pageLabel = nullptr;
    QTableWidget *table = nullptr;
    QTimer *searchTimer = nullptr;

    int page = 0;
    // Set while refreshPage fills the table, so item-change handlers ignore the new items.
    bool updating = false;

private:
    bool sortable = false;
};

// Whether `text` holds what `q` looks for.
bool textHas(const QString &text, const QStringMatcher &q);

// The item that stands for a node on the canvas: its own, or, for a member hidden inside a
// collapsed group, its group's. Null when neither has one or scene or graph is null.
NodeItem *standInItem(GraphScene *scene, const Graph *graph, const QString &nodeId);

/*
 * Supplies the shared frame of the list dialogs: the constructor builds and wires the search
 * field, page-size box, page buttons, label and table, and layOutFrame places them. Typing
 * restarts a single-shot timer whose timeout runs searchNow, which filters through the subclass's
 * applySearch and then redraws through refreshPage. Page-size changes and the arrow buttons go
 * straight to refreshPage, which clamps page, calls fillRow once per shown result and updates the
 * label and buttons. textHas and standInItem are free helpers the subclasses share.
 */
#include "pagedlistdialog.h"

#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringMatcher>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

PagedListDialog::PagedListDialog(int maxPageSize, int pageSize, QWidget *parent)
    : QDialog(parent)
{
    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    pageSizeSpin = new QSpinBox(this);
    pageSizeSpin->setObjectName(QStringLiteral("pageSizeSpin"));
    // The lower bound of 10 keeps the divisor in shownPages above zero; QSpinBox clamps a pageSize
    // outside the range into it.
    pageSizeSpin->setRange(10, maxPageSize);
    pageSizeSpin->setValue(pageSize);
    prevButton = new QPushButton(QStringLiteral("◀"), this);
    prevButton->setObjectName(QStringLiteral("prevButton"));
    nextButton = new QPushButton(QStringLiteral("▶"), this);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    pageLabel = new QLabel(this);
    pageLabel->setObjectName(QStringLiteral("pageLabel"));

    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("table"));
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);

    searchTimer = new QTimer(this);
    searchTimer->setObjectName(QStringLiteral("searchTimer"));
    // onSearchChanged restarts this timer at each keystroke, so typing three letters quickly runs
    // one search, 250 ms after the last one.
    searchTimer->setSingleShot(true);
    searchTimer->setInterval(kSearchDelayMs);
    connect(searchTimer, &QTimer::timeout, this, &PagedListDialog::searchNow);

    connect(searchEdit, &QLineEdit::textChanged, this, &PagedListDialog::onSearchChanged);
    connect(pageSizeSpin, qOverload<int>(&QSpinBox::valueChanged), this,
            &PagedListDialog::onPageSizeChanged);
    connect(prevButton, &QPushButton::clicked, this, &PagedListDialog::onPrevPage);
    connect(nextButton, &QPushButton::clicked, this, &PagedListDialog::onNextPage);
}

void PagedListDialog::addSearchWidgets(QHBoxLayout *row)
{
    row->addWidget(new QLabel(tr("Recherche:"), this));
    row->addWidget(searchEdit, 1);
}

void PagedListDialog::addPageSizeWidgets(QHBoxLayout *row)
{
    row->addWidget(new QLabel(tr("Par page:"), this));
    row->addWidget(pageSizeSpin);
}

void PagedListDialog::addPageButtons(QHBoxLayout *row)
{
    row->addWidget(prevButton);
    row->addWidget(nextButton);
    row->addWidget(pageLabel);
}

QVBoxLayout *PagedListDialog::layOutFrame(const QList<QWidget *> &rowEnd)
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    addSearchWidgets(top);
    top->addSpacing(12);
    addPageSizeWidgets(top);
    top->addSpacing(12);
    addPageButtons(top);
    top->addSpacing(12);
    for (QWidget *widget : rowEnd)
        top->addWidget(widget);
    layout->addLayout(top);
    layout->addWidget(table, 1);
    return layout;
}

void PagedListDialog::setSortable()
{
    sortable = true;
    table->setSortingEnabled(true);
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->horizontalHeader()->setSectionsClickable(true);
    // No column is sorted until the analyst picks one: rows keep the order of the results.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

QTableWidgetItem *PagedListDialog::newCheckItem(Qt::ItemFlags flags)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(flags);
    item->setCheckState(Qt::Unchecked);
    return item;
}

QList<int> PagedListDialog::tickedRows() const
{
    QList<int> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *check = table->item(r, 0);
        if (check && check->checkState() == Qt::Checked)
            rows.append(r);
    }
    return rows;
}

void PagedListDialog::onSearchChanged(const QString &)
{
    searchTimer->start();
}

void PagedListDialog::flushSearch()
{
    // Does nothing when no search is waiting, so the page is not refreshed for nothing.
    if (searchTimer->isActive())
        searchNow();
}

bool PagedListDialog::searchPending() const
{
    return searchTimer->isActive();
}

void PagedListDialog::searchNow()
{
    // Stopping first keeps a pending timeout from running the same search a second time after a
    // direct call.
    searchTimer->stop();
    applySearch();
    refreshPage();
}

void PagedListDialog::onPageSizeChanged(int)
{
    refreshPage();
}

void PagedListDialog::onPrevPage()
{
    if (page >= 1) {
        --page;
        refreshPage();
    }
}

void PagedListDialog::onNextPage()
{
    if (page + 1 < shownPages()) {
        ++page;
        refreshPage();
    }
}

int PagedListDialog::shownPages() const
{
    const int size = pageSizeSpin->value();
    const int n = resultCount();
    // Rounds up: 25 results at 10 per page give (25 + 9) / 10 = 3 pages; no result still gives 1
    // page, so page 0 always exists.
    return qMax(1, (n + size - 1) / size);
}

void PagedListDialog::refreshPage()
{
    updating = true;
    // Rows are filled unsorted, so each row's cells stay together; the page is sorted once
    // it is complete, by the column the analyst chose.
    if (sortable)
        table->setSortingEnabled(false);
    // clearContents deletes the old items and setRowCount(0) drops the rows, so no cell of the
    // previous page is left in the new one.
    table->clearContents();
    table->setRowCount(0);

    const int size = pageSizeSpin->value();
    const int n = resultCount();
    const int pages = shownPages();
    // A larger page size or a narrower search can shrink the page count: with 3 pages, page 5
    // becomes 2; with no result, page becomes 0.
    page = qMax(0, qMin(pages - 1, page));

    // Page 2 of 25 results at 10 per page: first = 20, last = 25, so five rows are filled by
    // fillRow(0, 20) up to fillRow(4, 24).
    const int first = page * size;
    const int last = qMin(n, first + size);
    table->setRowCount(qMax(0, last - first));
    for (int i = first; i < last; ++i)
        fillRow(i - first, i);

    pageLabel->setText(pageText(page + 1, pages, n));
    prevButton->setEnabled(page > 0);
    nextButton->setEnabled(page + 1 < pages);
    afterFill();
    // Turning sorting back on makes Qt sort at once by the header's current column, which is none
    // until the analyst clicks one.
    if (sortable)
        table->setSortingEnabled(true);
    updating = false;
}

bool textHas(const QString &text, const QStringMatcher &q)
{
    return q.indexIn(text) >= 0;
}

NodeItem *standInItem(GraphScene *scene, const Graph *graph, const QString &nodeId)
{
    if (!scene || !graph)
        return nullptr;
    if (NodeItem *item = scene->nodeItem(nodeId))
        return item;
    // With no item of its own, the node's parent group is used, but only when that group is itself
    // a node of the graph; its item may still be null.
    const auto it = graph->nodes.constFind(nodeId);
    if (it == graph->nodes.constEnd() || it->parentGroup.isEmpty()
        || !graph->nodes.contains(it->parentGroup))
        return nullptr;
    return scene->nodeItem(it->parentGroup);
}

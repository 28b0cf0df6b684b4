/*
 * Lists every media of every node of the graph as one row. The rows are built by collectRows and
 * sorted by node id, then by media name, with locale-aware comparison. applySearch copies into
 * filteredRows the rows whose field, chosen in the column box, matches through rowMatches; the
 * PagedListDialog base then fills the pages through fillRow and afterFill. Ticking a row selects
 * the node's canvas item and focuses the view on it. A double click opens the media file through
 * openMediaWithConfirmation once the path has been checked.
 */
#include "mediaslistdialog.h"

#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "ui/messagebox.h"
#include "ui/tooltipsaswritten.h"
#include "editing/mediaopener.h"
#include "editing/viewhelpers.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringMatcher>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Table columns start at 1 because column 0 holds the tick; they run from NodeIdColumn = 1 to
// FileColumn = 5. They are not the search field numbers used by rowMatches, which run from 1 to 6.
enum MediaListColumn { NodeIdColumn = 1, NodeLabelColumn, MediaColumn, TagsColumn, FileColumn };

QString fileNameOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // A path with no file name part, such as an empty one, is shown whole.
    return name.isEmpty() ? path : name;
}

// The column numbers are the item data of the column box. Any other value matches no row.
bool rowMatches(const MediaRow &r, const QStringMatcher &q, int column)
{
    const auto has = [&q](const QString &text) { return textHas(text, q); };
    switch (column) {
    case 1:
        return has(r.nodeId);
    case 2:
        return has(r.nodeLabel);
    case 3:
        return has(r.mediaName);
    case 4:
        return has(r.description);
    case 5:
        return has(r.tags);
    case 6:
        // Matching either the file name or the whole path lets a query find medias by their
        // folder.
        return has(QFileInfo(r.filePath).fileName()) || has(r.filePath);
    default:
        return false;
    }
}

} // namespace

MediasListDialog::MediasListDialog(Graph *graph, GraphScene *scene, QWidget *parent)
    : PagedListDialog(2000, 200, parent), graph(graph), scene(scene)
{
    setWindowTitle(tr("Liste des médias"));
    resize(900, 560);

    searchEdit->setPlaceholderText(tr("Rechercher…"));
    columnCombo = new QComboBox(this);
    columnCombo->setObjectName(QStringLiteral("columnCombo"));
    columnCombo->addItem(tr("Label du nœud"), 2);
    columnCombo->addItem(tr("ID du nœud"), 1);
    columnCombo->addItem(tr("Nom du média"), 3);
    columnCombo->addItem(tr("Description"), 4);
    columnCombo->addItem(tr("Tags"), 5);
    columnCombo->addItem(tr("Nom de fichier"), 6);
    // The box starts on the media name, which is its third entry, not its first.
    columnCombo->setCurrentIndex(columnCombo->findData(3));

    setSortable();
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels({QString(), tr("ID nœud"), tr("Label"), tr("Média"),
                                      tr("Tags"), tr("Fichier")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    showToolTipsAsWritten(table);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    addSearchWidgets(top);
    top->addSpacing(12);
    top->addWidget(new QLabel(tr("Colonne:"), this));
    top->addWidget(columnCombo);
    top->addSpacing(12);
    addPageSizeWidgets(top);
    top->addSpacing(12);
    addPageButtons(top);
    layout->addLayout(top);
    layout->addWidget(table, 1);

    connect(columnCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MediasListDialog::onFilterColumnChanged);
    connect(table, &QTableWidget::itemChanged, this, &MediasListDialog::onTableItemChanged);
    connect(table, &QTableWidget::cellDoubleClicked, this, &MediasListDialog::onCellDoubleClicked);

    // Collected before the first search so that the first page already shows the rows.
    collectRows();
    searchNow();
}

void MediasListDialog::collectRows()
{
    allRows.clear();
    if (!graph)
        return;
    for (auto it = graph->nodes.constBegin(); it != graph->nodes.constEnd(); ++it) {
        for (const Media &m : it->medias)
            allRows.append({it.key(), it->label, m.name, m.file, m.description, m.tags});
    }
    // Rows of the same node fall back to the media name. The locale-aware order can differ from
    // the code-unit order used by GraphListDialog.
    std::sort(allRows.begin(), allRows.end(), [](const MediaRow &a, const MediaRow &b) {
        if (a.nodeId != b.nodeId)
            return QString::localeAwareCompare(a.nodeId, b.nodeId) < 0;
        return QString::localeAwareCompare(a.mediaName, b.mediaName) < 0;
    });
}

void MediasListDialog::applySearch()
{
    filteredRows.clear();
    const QString q = searchEdit->text().trimmed();
    const int column = columnCombo->currentData().toInt();
    if (q.isEmpty()) {
        // An empty query keeps every row, in the sorted order.
        filteredRows = allRows;
    } else {
        const QStringMatcher matcher(q, Qt::CaseInsensitive);
        for (const MediaRow &r : std::as_const(allRows)) {
            if (rowMatches(r, matcher, column))
                filteredRows.append(r);
        }
    }
    // Every new search starts at the first page.
    page = 0;
}

void MediasListDialog::fillRow(int row, int index)
{
    // index points into filteredRows, while row is the table row being filled; the two differ past
    // the first page.
    const MediaRow &r = filteredRows.at(index);
    table->setItem(row, 0, newCheckItem(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    table->setItem(row, NodeIdColumn, new QTableWidgetItem(r.nodeId));
    table->setItem(row, NodeLabelColumn, new QTableWidgetItem(r.nodeLabel));
    table->setItem(row, MediaColumn, new QTableWidgetItem(r.mediaName));
    table->setItem(row, TagsColumn, new QTableWidgetItem(r.tags));
    auto *file = new QTableWidgetItem(fileNameOf(r.filePath));
    file->setToolTip(r.filePath);
    // The cell shows only the file name, so the full path is kept in UserRole, and the double
    // click reads it from there.
    file->setData(Qt::UserRole, r.filePath);
    table->setItem(row, FileColumn, file);
}

QString MediasListDialog::pageText(int shownPage, int pages, int count) const
{
    return tr("Page %1 / %2 — %3 média(s)").arg(shownPage).arg(pages).arg(count);
}

void MediasListDialog::afterFill()
{
    // Every column except the node label is fitted to its contents.
    for (int c : {0, int(NodeIdColumn), int(MediaColumn), int(TagsColumn), int(FileColumn)})
        table->resizeColumnToContents(c);
}

void MediasListDialog::onFilterColumnChanged(int)
{
    searchNow();
}

void MediasListDialog::onTableItemChanged(QTableWidgetItem *it)
{
    // Changes made while the page is being filled, and changes outside the tick column, are
    // ignored.
    if (updating || !it || !it->tableWidget() || it->column() != 0)
        return;
    const QTableWidgetItem *idCell = table->item(it->row(), NodeIdColumn);
    if (!idCell)
        return;
    NodeItem *item = standInItem(scene, graph, idCell->text());
    // Nothing is selected when no canvas item is found for the node.
    if (!item)
        return;
    // Ticking selects the item and unticking deselects it; both also center the view on it and
    // flash it.
    item->setSelected(it->checkState() == Qt::Checked);
    focusViewOnItem(scene, item);
    flashItem(item);
}

void MediasListDialog::showBox(int icon, const QString &title, const QString &text)
{
    // The icon is passed as an int and cast back to a QMessageBox icon here.
    showMessageBox(this, QMessageBox::Icon(icon), title, text);
}

void MediasListDialog::onCellDoubleClicked(int row, int)
{
    const QTableWidgetItem *file = row >= 0 ? table->item(row, FileColumn) : nullptr;
    if (!file)
        return;
    const QString path = file->data(Qt::UserRole).toString().trimmed();
    if (path.isEmpty())
        return;
    // Both resource spellings, ":/" and "qrc:/", are refused, because the desktop cannot open
    // either of them.
    if (path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:/"))) {
        showBox(QMessageBox::Information, tr("Média embarqué"),
                tr("Ce média est embarqué en ressource (qrc) et ne peut pas être ouvert par le "
                   "système."));
        return;
    }
    // A relative path is resolved against the working directory, so the same media may be found or
    // missing depending on where the program runs.
    const QString abs = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo::exists(abs)) {
        showBox(QMessageBox::Warning, tr("Introuvable"), tr("Fichier introuvable:\n%1").arg(abs));
        return;
    }
    // Programs and scripts are asked about first, as from the node's own media menu.
    if (openMediaWithConfirmation(abs, this) == MediaOpenResult::Failed)
        showBox(QMessageBox::Warning, tr("Ouverture impossible"),
                tr("Impossible d’ouvrir:\n%1").arg(abs));
}

#pragma once

#include "editing/pagedlistdialog.h"
#include "model/graph.h"

#include <QList>
#include <QPointer>
#include <QString>

class GraphScene;
class QComboBox;

// One listed media: copies of the texts the media list shows and searches.
struct MediaRow
{
    QString nodeId;
    QString nodeLabel;
    QString mediaName;
    QString filePath;
    QString description;
    QString tags;
};

// Non-modal, paged and searchable table of every media of every node of one tab. Ticking a row
// selects, frames and flashes the owning node; a double click opens the media's file with the
// desktop's application (asking first for programs and scripts). Changes nothing in the graph;
// its rows are copies taken when it opened.
class MediasListDialog : public PagedListDialog
{
    Q_OBJECT

public:
    MediasListDialog(Graph *graph, GraphScene *scene, QWidget *parent = nullptr);

    const QList<MediaRow> &listedRows() const { return allRows; }

public slots:
    void onFilterColumnChanged(int);
    void onTableItemChanged(QTableWidgetItem *it);
    void onCellDoubleClicked(int row, int col);

protected:
    int resultCount() const override { return int(filteredRows.size()); }
    void applySearch() override;
    void fillRow(int row, int index) override;
    QString pageText(int shownPage, int pages, int count) const override;
    void afterFill() override;

private:
    void collectRows();
    void showBox(int icon, const QString &title, const QString &text);

    Graph *graph = nullptr;
    QPointer<GraphScene> scene;
    QComboBox *columnCombo = nullptr;
    QList<MediaRow> allRows;
    QList<MediaRow> filteredRows;
};

#pragma once

#include "canvas/graphscene.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPushButton;
struct Graph;

// A check list of the node or relation types of a tab's graph. Ticks reach the tab's scene only
// through "Appliquer", in one batch. The dialog does not own the graph or the scene, may outlive
// the tab, and then no longer reaches the scene.
class TypeVisibilityDialog : public QDialog
{
    Q_OBJECT

public:
    // Types of the list in order, as stored (the "(sans type)" item gives the empty text).
    QStringList listedTypes() const;

public slots:
    // Applies one item at once; connected to nothing: only "Appliquer" reaches the scene.
    void onItemChanged(QListWidgetItem *it);
    void onApplyClicked_();

protected:
    TypeVisibilityDialog(Graph *graph, GraphScene *scene, QWidget *parent);

    // The builder of the concrete dialog calls this once, after its own construction.
    void populate(const QStringList &typesInUse, const QSet<QString> &hidden);
    virtual void setTypeVisible(GraphScene *scene, const QString &type, bool visible) = 0;

    Graph *graph;
    QPointer<GraphScene> scene;
    QListWidget *typeList = nullptr;
    QPushButton *applyButton = nullptr;

private:
    void applyChecks();
    void setAllChecked(bool checked);
};

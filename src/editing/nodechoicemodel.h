#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

#include <functional>

class GraphScene;

// The nodes a relation editor offers as ends: their ids, and how to name each one. The names
// are looked up only for the rows shown or searched, so offering every node of a large graph
// costs a list of ids.
struct NodeChoices
{
    QStringList ids;
    // The name of a node (trimmed when shown; the id when empty). Unset: the id.
    std::function<QString(const QString &id)> label;
    // Offered in the locale's collation order of the ids; sorted the first time the list is
    // looked through (see NodeChoiceModel::sortNow).
    bool localeSorted = false;
};

// The offered nodes of each item of `scene` named by `ids`: its item's label, trimmed, or the
// id when the label is empty or the scene has no item for it (looked up when shown).
NodeChoices sceneNodeChoices(GraphScene *scene, const QStringList &ids);

// One row per offered node: its name as text, its id as user data. Read-only; shared by the
// editor's two end boxes.
class NodeChoiceModel : public QAbstractListModel
{
    Q_OBJECT

public:
    NodeChoiceModel(NodeChoices choices, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The row of a node id (exact), or -1.
    int rowOf(const QString &id) const;
    // Appends a node with a name of its own (an end the offered list lacks).
    void append(const QString &id, const QString &name);
    // Gives a row a name of its own.
    void setName(const QString &id, const QString &name);
    // Puts the rows in collation order now, when the choices ask for it and it was not done;
    // the boxes keep the node they show.
    void sortNow();

private:
    QString nameOf(const QString &id) const;

    QStringList ids_;
    std::function<QString(const QString &id)> label_;
    QHash<QString, QString> ownNames_;
    bool sortPending_ = false;
};

/*
 * Serves the nodes offered as relation ends, resolving display names only when a row is asked for.
 * sceneNodeChoices builds the name callback from a scene; the model returns names for the display
 * and edit roles and ids under UserRole, with names set through append or setName taking priority
 * over the callback. sortNow orders the ids once on demand and remaps persistent indexes so the
 * boxes keep their current item.
 */
#include "nodechoicemodel.h"

#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"

#include <QCollator>
#include <QPointer>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

NodeChoices sceneNodeChoices(GraphScene *scene, const QStringList &ids)
{
    NodeChoices choices;
    choices.ids = ids;
    // The editor is modal, but the scene may still go (its tab closed through the API).
    choices.label = [guard = QPointer<GraphScene>(scene)](const QString &id) {
        const NodeItem *item = guard ? guard->nodeItem(id) : nullptr;
        return item ? item->node().label : QString();
    };
    return choices;
}

NodeChoiceModel::NodeChoiceModel(NodeChoices choices, QObject *parent)
    : QAbstractListModel(parent)
    , ids_(std::move(choices.ids))
    , label_(std::move(choices.label))
    , sortPending_(choices.localeSorted)
{
}

int NodeChoiceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ids_.size());
}

QVariant NodeChoiceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= ids_.size())
        return QVariant();
    const QString &id = ids_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return nameOf(id);
    case Qt::UserRole:
        return id;
    default:
        return QVariant();
    }
}

QString NodeChoiceModel::nameOf(const QString &id) const
{
    const auto own = ownNames_.constFind(id);
    if (own != ownNames_.cend())
        return *own;
    // Precedence is own name, then trimmed label, then the id: a label of "  " shows the id.
    const QString label = label_ ? label_(id).trimmed() : QString();
    return label.isEmpty() ? id : label;
}

int NodeChoiceModel::rowOf(const QString &id) const
{
    return int(ids_.indexOf(id));
}

void NodeChoiceModel::append(const QString &id, const QString &name)
{
    beginInsertRows(QModelIndex(), int(ids_.size()), int(ids_.size()));
    ids_.append(id);
    ownNames_.insert(id, name);
    endInsertRows();
}

void NodeChoiceModel::setName(const QString &id, const QString &name)
{
    ownNames_.insert(id, name);
    const int row = rowOf(id);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

void NodeChoiceModel::sortNow()
{
    if (!sortPending_)
        return;
    // Cleared before sorting, so a second call returns at once.
    sortPending_ = false;
    // Sort keys: each id goes through the collation once, not at every comparison.
    const QCollator collator;
    std::vector<QCollatorSortKey> keys;
    keys.reserve(std::size_t(ids_.size()));
    for (const QString &id : std::as_const(ids_))
        keys.push_back(collator.sortKey(id));
    std::vector<int> order(std::size_t(ids_.size()));
    std::iota(order.begin(), order.end(), 0);
    // Sorting a permutation rather than the ids keeps ids that collate equal in their original
    // order and moves each id only once below.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
    });

    emit layoutAboutToBeChanged();
    std::vector<int> newRow(order.size());
    QStringList sorted;
    sorted.reserve(ids_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // newRow maps each old row to its new one: with order {2, 0, 1}, old row 2 goes to 0, old
        // 0 to 1 and old 1 to 2.
        newRow[std::size_t(order[i])] = int(i);
        sorted.append(ids_.at(order[i]));
    }
    ids_ = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(i.isValid() ? index(newRow[std::size_t(i.row())]) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

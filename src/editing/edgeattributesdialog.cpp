/*
 * Keeps the relation's attribute map in step with its edited attribute list. The constructor sets
 * aside the map entries that no listed attribute names, and OK rebuilds the map from the list,
 * then carries those set-aside entries back in.
 */
#include "edgeattributesdialog.h"

#include <QSet>
#include <QTableWidget>

EdgeAttributesDialog::EdgeAttributesDialog(const Edge &edge, Graph *graph, QWidget *parent)
    : AttributeListDialog(parent), edge(edge), graph(graph)
{
    setWindowTitle(tr("Attributs de la relation — %1").arg(edge.label));
    QSet<QString> listed;
    for (const Attribute &a : edge.attrs)
        listed.insert(a.key);
    for (auto it = edge.attrMap.constBegin(); it != edge.attrMap.constEnd(); ++it) {
        if (!listed.contains(it.key()))
            unlistedMapEntries.insert(it.key(), it.value());
    }
    init(knownAttributeKeys(edge.attrs, graph), {});
    // Typing over a row does not start editing a cell: a double click or the edit key does.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

void EdgeAttributesDialog::onOk()
{
    syncAttributeMap();
    accept();
}

void EdgeAttributesDialog::syncAttributeMap()
{
    edge.attrMap.clear();
    // QMap::insert replaces an existing value, so when two listed attributes share a key, the
    // later one's value is kept; blank keys are skipped.
    for (const Attribute &a : std::as_const(edge.attrs)) {
        if (!a.key.trimmed().isEmpty())
            edge.attrMap.insert(a.key, a.value);
    }
    for (auto it = unlistedMapEntries.constBegin(); it != unlistedMapEntries.constEnd(); ++it) {
        if (!edge.attrMap.contains(it.key()))
            edge.attrMap.insert(it.key(), it.value());
    }
}

/*
 * Reads single node and edge records, with their attribute, media, group and link rows, from the
 * project's SQLite tables, and writes the difference between two graphs as one write transaction.
 * A read of a node or edge takes the row with the highest rowid for its id, so it gives what a
 * whole load gives. writeChanges hands the change to RecordWriter, which deletes what `after`
 * lacks, writes nodes, then group memberships, then edges. Node folders are created during the
 * write, while folders of deleted nodes are only noted and removed once the transaction has
 * committed.
 */
#include "projectrecords.h"

#include "projectfiles.h"
#include "projectpaths.h"
#include "rowids.h"
#include "sqlprojectstore.h"
#include "sqlvalues.h"
#include "storedpathcheck.h"
#include "storeerrors.h"
#include "storerows.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Equal values, telling a null text (SQL NULL) from an empty one.
bool sameRowValues(const QVariantList &a, const QVariantList &b)
{
    // Lists of different lengths never match. Within equal lengths, a null value and an empty one
    // differ even where QVariant's comparison alone would call them equal.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).isNull() != b.at(i).isNull() || a.at(i) != b.at(i))
            return false;
    }
    return true;
}

// Attributes are compared position by position, so a reordered list counts as changed and is
// rewritten whole. A null key or value differs from an empty one.
bool sameAttributeLists(const QList<Attribute> &a, const QList<Attribute> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const Attribute &x = a.at(i);
        const Attribute &y = b.at(i);
        if (x.id != y.id || x.key != y.key || x.value != y.value || x.key.isNull() != y.key.isNull()
            || x.value.isNull() != y.value.isNull())
            return false;
    }
    return true;
}

// Drops the id column; the update callers append the id after the remaining values, so it moves
// from first to last place in the bound list.
QVariantList withoutFirst(const QVariantList &values)
{
    return values.mid(1);
}

// One write of ProjectRecords::writeChanges, inside its transaction.
class RecordWriter
{
public:
    // Reads a node inside the write's transaction.
    using NodeReader = std::function<bool(const QString &id, std::optional<Node> &node, QString *error)>;

    RecordWriter(SqlProjectStore &store, NodeReader readNode, ProjectFiles &files, const Graph &before,
                 const Graph &after, QString *error)
        : db_(store.database()), store_(store), readNode_(std::move(readNode)), files_(files), before_(before),
          after_(after), error_(error), nodeAttrIds_(16), edgeAttrIds_(16)
    {
    }

    // Edges that go are deleted before nodes, and new or changed edges are written last, once
    // every node row of `after` exists. Any step that fails stops the run with false and leaves
    // its text in error_.
    bool run()
    {
        // Checked once per write; ensureLinksTable creates the table at the first link that needs
        // it.
        linksTable_ = store_.hasTable(QStringLiteral("node_links"));
        for (auto it = before_.edges.cbegin(); it != before_.edges.cend(); ++it) {
            if (!after_.edges.contains(it.key()) && !deleteEdge(it.key()))
                return false;
        }
        for (auto it = before_.nodes.cbegin(); it != before_.nodes.cend(); ++it) {
            if (!after_.nodes.contains(it.key()) && !deleteNode(*it))
                return false;
        }
        for (auto it = after_.nodes.cbegin(); it != after_.nodes.cend(); ++it) {
            const auto old = before_.nodes.constFind(it.key());
            // An id absent from `before` is inserted; otherwise the node is updated.
            if (!(old == before_.nodes.cend() ? insertNode(*it) : updateNode(*old, *it)))
                return false;
        }
        // Memberships once every node row is in place.
        for (auto it = after_.nodes.cbegin(); it != after_.nodes.cend(); ++it) {
            const auto old = before_.nodes.constFind(it.key());
            const bool isNew = old == before_.nodes.cend();
            // A group's rows are rewritten when the node is new or its group flag or member list
            // changed. Offsets of existing nodes are updated only when their parent group or
            // offset changed.
            if ((isNew || old->isGroup != it->isGroup || old->groupMembers != it->groupMembers)
                && !rewriteGroupRows(*it))
                return false;
            if (!isNew && (old->parentGroup != it->parentGroup || old->groupOffset != it->groupOffset)
                && !updateMemberOffsets(*it))
                return false;
        }
        for (auto it = after_.edges.cbegin(); it != after_.edges.cend(); ++it) {
            const auto old = before_.edges.constFind(it.key());
            if (!(old == before_.edges.cend() ? insertEdge(*it) : updateEdge(*old, *it)))
                return false;
        }
        return true;
    }

private:
    bool exec(const QString &sql, const QVariantList &values)
    {
        QSqlQuery query(db_);
        return execStoreSql(query, sql, values, error_);
    }
    bool exec(const char *sql, const QVariantList &values) { return exec(QString::fromLatin1(sql), values); }

    bool ensureLinksTable()
    {
        if (linksTable_)
            return true;
        // The flag takes the outcome, so a failed creation is tried again at the next link that
        // needs the table.
        linksTable_ = exec(kCreateLinksSql, {});
        return linksTable_;
    }

    bool deleteEdge(const QString &id)
    {
        // The edge's attribute rows go before the edge row.
        return exec("DELETE FROM edge_attrs WHERE edge_id=?", {id}) && exec("DELETE FROM edges WHERE id=?", {id});
    }

    bool deleteNode(const Node &node)
    {
        const QString &id = node.id;
        // Membership rows go whether the node is the group or the member. Link rows are deleted
        // only when the table exists.
        if (!exec("DELETE FROM node_attrs WHERE node_id=?", {id}) || !exec("DELETE FROM node_medias WHERE node_id=?", {id})
            || !exec("DELETE FROM group_members WHERE group_id=? OR node_id=?", {id, id})
            || (linksTable_ && !exec("DELETE FROM node_links WHERE node_id=?", {id}))
            || !exec("DELETE FROM nodes WHERE id=?", {id}))
            return false;
        // The node's folder goes with it once the write is committed.
        files_.mayDropFolder(QStringLiteral("nodes/") + nodeFolderName(id));
        return true;
    }

    bool storedImage(const Node &node, QString *stored)
    {
        return storeNodeImage(files_, node, stored, error_);
    }

    bool insertNode(const Node &node)
    {
        QString stored;
        // The row takes the image path storeNodeImage gives in `stored`, not node.mediaPath. The
        // first failing step stops the chain.
        if (!files_.makeNodeFolders(node.id, error_) || !storedImage(node, &stored) || !exec(nodesTable().insertSql(), nodeRowValues(node, stored))
            || !writeAttributes(node) || !insertMedias(node, node.medias))
            return false;
        return writeLink(node);
    }

    bool updateNode(const Node &old, const Node &node)
    {
        // Both rows use each node's own mediaPath, so the image is stored again only when some row
        // column actually changed.
        const bool rowChanged = !sameRowValues(nodeRowValues(old, old.mediaPath), nodeRowValues(node, node.mediaPath));
        const bool attrsChanged = !sameAttributeLists(old.attrs, node.attrs);
        // The four-iterator std::equal also fails on lists of different lengths.
        const bool mediasChanged = !std::equal(old.medias.cbegin(), old.medias.cend(), node.medias.cbegin(),
                                               node.medias.cend(), sameMediaRecord);
        const bool linkChanged =
            old.isInvestigationLink != node.isInvestigationLink || old.investigationPath != node.investigationPath;
        // A node the write changes has its folders, as a save gives every node.
        if ((rowChanged || attrsChanged || mediasChanged || linkChanged) && !files_.makeNodeFolders(node.id, error_))
            return false;
        if (rowChanged) {
            QString stored;
            if (!storedImage(node, &stored))
                return false;
            // The row's values without its id, followed by the id.
            if (!exec(nodesTable().updateSql(), withoutFirst(nodeRowValues(node, stored)) << node.id))
                return false;
        }
        // Attributes are replaced whole: every row of the node is deleted, then the list is
        // written again.
        if (attrsChanged && (!exec("DELETE FROM node_attrs WHERE node_id=?", {node.id}) || !writeAttributes(node)))
            return false;
        // Always called: with equal lists every media matches, nothing is deleted and an empty
        // list is inserted, which returns true at once.
        if (!updateMedias(old, node))
            return false;
        // Without the table there are no rows to delete; writeLink creates the table if the new
        // state needs a row.
        if (linkChanged
            && (!(linksTable_ ? exec("DELETE FROM node_links WHERE node_id=?", {node.id}) : true) || !writeLink(node)))
            return false;
        return true;
    }

    bool writeAttributes(const Node &node)
    {
        QSqlQuery insert(db_);
        return prepareStoreSql(insert, nodeAttributesTable().insertSql(), error_)
               && writeAttributeRows(insert, &nodeAttrIds_, node.id, node.attrs, error_);
    }

    bool insertMedias(const Node &node, const QList<Media> &medias)
    {
        if (medias.isEmpty())
            return true;
        QSqlQuery insert(db_);
        return prepareStoreSql(insert, nodeMediasTable().insertSql(), error_)
               && writeNodeMediaRows(insert, node, medias, files_, error_);
    }

    // The medias kept in their order stay as they are (their files and digests too); the rows of
    // the others go (their files stay), and the new ones are added after them, as a whole save
    // would order the rows.
    bool updateMedias(const Node &old, const Node &node)
    {
        // Example: old [a, b, c], new [a, c, d]. a matches (matched 1), b differs from c and is
        // removed, c matches (matched 2). The row of b is deleted and d is inserted, giving a, c,
        // d.
        qsizetype matched = 0;
        QStringList removed;
        for (const Media &media : old.medias) {
            if (matched < node.medias.size() && sameMediaRecord(media, node.medias.at(matched))) {
                ++matched;
                continue;
            }
            removed.append(media.name);
        }
        for (const QString &name : std::as_const(removed)) {
            if (!exec("DELETE FROM node_medias WHERE node_id=? AND name=?", {node.id, name}))
                return false;
        }
        return insertMedias(node, node.medias.mid(matched));
    }

    bool writeLink(const Node &node)
    {
        // No row is written when the node is neither a link nor has a path. Any earlier row was
        // already deleted by updateNode.
        if (!node.isInvestigationLink && node.investigationPath.isEmpty())
            return true;
        return ensureLinksTable()
               && exec("INSERT INTO node_links(node_id,is_link,path) VALUES(?,?,?)",
                       {node.id, int(node.isInvestigationLink), node.investigationPath});
    }

    // A member's group fields as the whole graph would hold them: from `after`, else from the
    // project (a node `before` holds and `after` lacks is being deleted).
    std::optional<Node> member(const QString &id)
    {
        // `after` wins. A node only in `before` is being deleted and gives no row. Any other id is
        // read from the database inside this transaction; a read failure sets failed_, and a
        // missing node gives nullopt and is skipped.
        const auto it = after_.nodes.constFind(id);
        if (it != after_.nodes.cend())
            return *it;
        if (before_.nodes.contains(id))
            return std::nullopt;
        std::optional<Node> read;
        if (!readNode_(id, read, error_))
            failed_ = true;
        return read;
    }

    // The rows of a group as the whole save writes them from its member list.
    bool rewriteGroupRows(const Node &group)
    {
        // Rows are deleted and written under the trimmed id.
        const QString groupId = group.id.trimmed();
        if (!exec("DELETE FROM group_members WHERE group_id=?", {groupId}))
            return false;
        // A node that is no group, or whose trimmed id is not a key of `after`, keeps no
        // membership rows.
        if (!group.isGroup || groupId.isEmpty() || !after_.nodes.contains(groupId))
            return true;
        QSet<QString> written;
        for (const QString &listed : group.groupMembers) {
            const QString memberId = listed.trimmed();
            // Empty ids, the group itself and repeated members are skipped, so each pair gets at
            // most one row.
            if (memberId.isEmpty() || memberId == groupId || written.contains(memberId))
                continue;
            const std::optional<Node> m = member(memberId);
            if (failed_)
                return false;
            if (!m)
                continue;
            written.insert(memberId);
            // A member keeps its offset only in the group its parentGroup names. Example: a member
            // whose parentGroup is "g" at (5, 7) gets (5, 7) in "g" and (0, 0) in any other group.
            const QPointF offset = m->parentGroup == groupId ? m->groupOffset : QPointF();
            QSqlQuery insert(db_);
            if (!execStoreSql(insert,
                              QStringLiteral("INSERT INTO group_members(group_id,node_id,offset_x,offset_y) VALUES(?,?,?,?)"),
                              {groupId, memberId, offset.x(), offset.y()}, error_)) {
                // Replaces the text execStoreSql left with one that names the table.
                setError(error_, QStringLiteral("group_members insert failed: %1").arg(insert.lastError().text()));
                return false;
            }
        }
        return true;
    }

    // The offset of each membership row of the node: its own in the group it names, none in
    // the others.
    bool updateMemberOffsets(const Node &node)
    {
        const QString id = node.id.trimmed();
        // Example: node "n" with parent "g" and offset (5, 7): row (g, n) gets 5 and 7, and row
        // (h, n) gets 0 and 0. Rows whose group is the node itself are left as they are.
        return exec("UPDATE group_members SET offset_x=CASE WHEN group_id=? THEN ? ELSE 0 END, "
                    "offset_y=CASE WHEN group_id=? THEN ? ELSE 0 END WHERE node_id=? AND group_id<>?",
                    {node.parentGroup, node.groupOffset.x(), node.parentGroup, node.groupOffset.y(), id, id});
    }

    bool writeEdgeAttributes(const Edge &edge)
    {
        QSqlQuery insert(db_);
        if (!prepareStoreSql(insert, edgeAttributesTable().insertSql(), error_))
            return false;
        return writeAttributeRows(insert, &edgeAttrIds_, edge.id, edgeAttributeRows(edge), error_);
    }

    bool insertEdge(const Edge &edge)
    {
        return exec(edgesTable().insertSql(), edgeRowValues(edge)) && writeEdgeAttributes(edge);
    }

    bool updateEdge(const Edge &old, const Edge &edge)
    {
        if (!sameRowValues(edgeRowValues(old), edgeRowValues(edge))
            && !exec(edgesTable().updateSql(), withoutFirst(edgeRowValues(edge)) << edge.id))
            return false;
        // Either the list or the map differing rewrites every attribute row of the edge.
        if (sameAttributeLists(old.attrs, edge.attrs) && old.attrMap == edge.attrMap)
            return true;
        return exec("DELETE FROM edge_attrs WHERE edge_id=?", {edge.id}) && writeEdgeAttributes(edge);
    }

    QSqlDatabase db_;
    SqlProjectStore &store_;
    NodeReader readNode_;
    ProjectFiles &files_;
    const Graph &before_;
    const Graph &after_;
    QString *error_;
    AttributeRowIds nodeAttrIds_;
    AttributeRowIds edgeAttrIds_;
    bool linksTable_ = false;
    bool failed_ = false;
};

} // namespace

ProjectRecords::ProjectRecords(SqlProjectStore &store, const QString &projectDir)
    : store_(store), projectDir_(projectDir)
{
}

// Runs in its own transaction. writeChanges calls readNodeRows directly because it is already
// inside the write transaction.
bool ProjectRecords::readNode(const QString &id, std::optional<Node> &node, QString *error)
{
    // One read transaction: the rows of the node as one commit left them.
    return store_.runInTransaction([&] { return readNodeRows(id, node, error); });
}

bool ProjectRecords::readNodeRows(const QString &id, std::optional<Node> &node, QString *error)
{
    // A missing id leaves `node` empty and returns true; false only when a query fails.
    node.reset();
    const QSqlDatabase db = store_.database();
    // A later row of an id replaces an earlier one, as in a whole load.
    StoreQuery row(db, nodesTable().selectSql("WHERE id=? ORDER BY rowid DESC LIMIT 1"), {id});
    if (!row.next())
        return !row.failedWith(error);
    Node n = nodeFromRow(row, 0, projectDir_);

    StoreQuery attrs(db, "SELECT id,k,v FROM node_attrs WHERE node_id=? ORDER BY rowid", {id});
    while (attrs.next())
        n.attrs.append(Attribute{attrs.text(0), attrs.text(1), attrs.text(2)});
    if (attrs.failedWith(error))
        return false;
    // The rows a whole load gives (and so the open tabs).
    keepRowsAsStored(n.attrs, n.id);

    // The node's id first, then the media's columns.
    StoreQuery medias(db, nodeMediasTable().selectSql("WHERE node_id=? ORDER BY rowid"), {id});
    while (medias.next())
        n.medias.append(mediaFromRow(medias, 1, projectDir_));
    if (medias.failedWith(error))
        return false;

    // Memberships whose both ends are nodes, in row order: the last one names the parent.
    StoreQuery members(db,
                       "SELECT g.node_id FROM group_members g WHERE g.group_id=? AND "
                       "EXISTS(SELECT 1 FROM nodes n WHERE n.id=g.node_id) ORDER BY g.rowid",
                       {id});
    while (members.next()) {
        // A node is a group only when it has at least one member row whose member exists. A
        // repeated member is listed once.
        n.isGroup = true;
        const QString memberId = members.text(0);
        if (!n.groupMembers.contains(memberId))
            n.groupMembers.append(memberId);
    }
    if (members.failedWith(error))
        return false;
    StoreQuery parents(db,
                       "SELECT g.group_id, g.offset_x, g.offset_y FROM group_members g WHERE "
                       "g.node_id=? AND EXISTS(SELECT 1 FROM nodes n WHERE n.id=g.group_id) "
                       "ORDER BY g.rowid",
                       {id});
    // Each row overwrites the last, so the latest row by rowid gives both the parent and its
    // offset.
    while (parents.next()) {
        n.parentGroup = parents.text(0);
        n.groupOffset = QPointF(rowDrawableReal(parents, 1), rowDrawableReal(parents, 2));
    }
    if (parents.failedWith(error))
        return false;

    if (store_.hasTable(QStringLiteral("node_links"))) {
        StoreQuery links(db, "SELECT is_link, path FROM node_links WHERE node_id=? ORDER BY rowid", {id});
        // The latest link row wins.
        while (links.next()) {
            n.isInvestigationLink = links.integer(0) != 0;
            n.investigationPath = links.text(1);
        }
        if (links.failedWith(error))
            return false;
    }
    // Rows are data: a path leading out of the project folder is never read.
    StoredPathCheck(projectDir_).leaveOutRefused(n, nullptr);
    node = std::move(n);
    return true;
}

bool ProjectRecords::readEdge(const QString &id, std::optional<Edge> &edge, QString *error)
{
    return store_.runInTransaction([&] { return readEdgeRows(id, edge, error); });
}

bool ProjectRecords::readEdgeRows(const QString &id, std::optional<Edge> &edge, QString *error)
{
    // As for nodes: no row gives an empty edge and true, and the latest row of the id is the one
    // read.
    edge.reset();
    const QSqlDatabase db = store_.database();
    StoreQuery row(db, edgesTable().selectSql("WHERE id=? ORDER BY rowid DESC LIMIT 1"), {id});
    if (!row.next())
        return !row.failedWith(error);
    Edge e = edgeFromRow(row, 0);
    StoreQuery attrs(db, "SELECT id,k,v FROM edge_attrs WHERE edge_id=? ORDER BY rowid", {id});
    while (attrs.next()) {
        const QString key = attrs.text(1);
        const QString value = attrs.text(2);
        e.attrs.append(Attribute{attrs.text(0), key, value});
        // The map keeps the first value of a name.
        if (!e.attrMap.contains(key))
            e.attrMap.insert(key, value);
    }
    if (attrs.failedWith(error))
        return false;
    keepRowsAsStored(e.attrs, e.id);
    edge = std::move(e);
    return true;
}

bool ProjectRecords::attributeOwner(AttributeTable table, const QString &rowId, QString &owner, QString *error)
{
    // The owner stays empty when no attribute row has that id. The result is false only when the
    // query fails.
    owner.clear();
    StoreQuery row(store_.database(),
                   table == AttributeTable::Nodes ? "SELECT node_id FROM node_attrs WHERE id=? LIMIT 1"
                                                  : "SELECT edge_id FROM edge_attrs WHERE id=? LIMIT 1",
                   {rowId});
    if (row.next())
        owner = row.text(0);
    return !row.failedWith(error);
}

bool ProjectRecords::findMediaByDigest(const QString &sha256, std::optional<QPair<QString, Media>> &found,
                                       QString *error)
{
    // Only media of nodes that still exist match, and the first row by rowid is taken. A refused
    // path is left out of the returned media.
    found.reset();
    // Digests are hexadecimal: SQLite's case folding of ASCII is the comparison wanted.
    StoreQuery row(store_.database(),
                   "SELECT m.node_id,m.name,m.file,m.description,m.tags,m.date,m.author,m.sha256 "
                   "FROM node_medias m WHERE m.sha256 = ? COLLATE NOCASE AND "
                   "EXISTS(SELECT 1 FROM nodes n WHERE n.id=m.node_id) ORDER BY m.rowid LIMIT 1",
                   {sha256});
    if (row.next()) {
        Media media = mediaFromRow(row, 1, projectDir_);
        StoredPathCheck(projectDir_).leaveOutRefused(Node(), media, nullptr);
        found = qMakePair(row.text(0), media);
    }
    return !row.failedWith(error);
}

bool ProjectRecords::nodeExists(const QString &id, bool &exists, QString *error)
{
    StoreQuery row(store_.database(), "SELECT 1 FROM nodes WHERE id=? LIMIT 1", {id});
    // `exists` is false both for no row and for a failed query; the return value tells the two
    // apart.
    exists = row.next();
    return !row.failedWith(error);
}

bool ProjectRecords::edgeExists(const QString &id, bool &exists, QString *error)
{
    StoreQuery row(store_.database(), "SELECT 1 FROM edges WHERE id=? LIMIT 1", {id});
    exists = row.next();
    return !row.failedWith(error);
}

bool ProjectRecords::edgeIdsOf(const QString &nodeId, QStringList &ids, QString *error)
{
    ids.clear();
    // UNION drops duplicates, so an edge whose src and dst are both the node is listed once.
    StoreQuery rows(store_.database(), "SELECT id FROM edges WHERE src=? UNION SELECT id FROM edges WHERE dst=?",
                    {nodeId, nodeId});
    while (rows.next())
        ids.append(rows.text(0));
    return !rows.failedWith(error);
}

bool ProjectRecords::readGroups(QHash<QString, QStringList> &members, QString *error)
{
    members.clear();
    // Only pairs whose group and member both exist are kept. Each group's list is in row order,
    // with repeated members listed once.
    StoreQuery rows(store_.database(),
                    "SELECT g.group_id, g.node_id FROM group_members g WHERE "
                    "EXISTS(SELECT 1 FROM nodes a WHERE a.id=g.group_id) AND "
                    "EXISTS(SELECT 1 FROM nodes b WHERE b.id=g.node_id) ORDER BY g.rowid");
    while (rows.next()) {
        QStringList &list = members[rows.text(0)];
        const QString member = rows.text(1);
        if (!list.contains(member))
            list.append(member);
    }
    return !rows.failedWith(error);
}

bool ProjectRecords::writeChanges(const Graph &before, const Graph &after, QString *error)
{
    // Collects the folders the write creates and the ones it marks for removal.
    ProjectFiles files(projectDir_);
    RecordWriter writer(
        store_, [this](const QString &id, std::optional<Node> &node, QString *e) { return readNodeRows(id, node, e); },
        files, before, after, error);
    // The tables are checked inside the same transaction, before any row is written.
    if (!store_.runInWriteTransaction([&] { return store_.checkGraphTables(error) && writer.run(); }, error))
        return false;
    // Reached only after a successful commit, so a failed write leaves the folders of its deleted
    // nodes in place.
    files.removeDroppedFolders(store_.database());
    return true;
}

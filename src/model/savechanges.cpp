#include "savechanges.h"

#include "projectfiles.h"
#include "sqlitestatement.h"
#include "sqlvalues.h"
#include "storeerrors.h"
#include "storerows.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cmath>
#include <functional>

namespace {

// 128 bits of the stored values of a row, or of the rows of one record in order.
struct RowDigest
{
    quint64 a = 0;
    quint64 b = 0;
    bool operator==(const RowDigest &o) const { return a == o.a && b == o.b; }
    bool operator!=(const RowDigest &o) const { return !(*this == o); }
};

// The values of rows as SQLite stores them (NULL, integer, real or UTF-16 text, each tagged),
// written the same way from the values a save binds and from the columns a read gives.
class RowEncoder
{
public:
    RowEncoder() { bytes_.reserve(1024); }

    void addNull() { bytes_.append(char(Null)); }
    void addInteger(qint64 v)
    {
        bytes_.append(char(Integer));
        bytes_.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    void addReal(double v)
    {
        // SQLite stores a NaN as NULL, and -0.0 comes back as 0.0.
        if (std::isnan(v)) {
            addNull();
            return;
        }
        if (v == 0)
            v = 0;
        bytes_.append(char(Real));
        bytes_.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    void addText(const QChar *data, qsizetype size)
    {
        bytes_.append(char(Text));
        const qint64 n = size;
        bytes_.append(reinterpret_cast<const char *>(&n), sizeof n);
        bytes_.append(reinterpret_cast<const char *>(data), size * qsizetype(sizeof(QChar)));
    }
    // Row sink of nodeRow, edgeRow and mediaRow.
    void text(const QString &v) { addText(v); }
    void integer(qint64 v) { addInteger(v); }
    void real(double v) { addReal(v); }
    void optionalReal(const std::optional<double> &v)
    {
        if (v)
            addReal(*v);
        else
            addNull();
    }
    void addText(const QString &text)
    {
        if (text.isNull())
            addNull();
        else
            addText(text.constData(), text.size());
    }
    void addColumn(const SqliteStatement &row, int column)
    {
        // The kind first: reading a value may convert it.
        switch (row.kind(column)) {
        case SqliteStatement::Null:
            addNull();
            break;
        case SqliteStatement::Integer:
            addInteger(row.integer(column));
            break;
        case SqliteStatement::Real:
            addReal(row.real(column));
            break;
        case SqliteStatement::Text: {
            qsizetype size = 0;
            const QChar *data = row.utf16(column, &size);
            addText(data, size);
            break;
        }
        case SqliteStatement::Blob:
            // Never what a save binds.
            bytes_.append(char(SqliteStatement::Blob));
            break;
        }
    }

    bool isEmpty() const { return bytes_.isEmpty(); }
    RowDigest digest() const
    {
        return {quint64(qHashBits(bytes_.constData(), size_t(bytes_.size()), size_t(0x9e3779b97f4a7c15ull))),
                quint64(qHashBits(bytes_.constData(), size_t(bytes_.size()), size_t(0xc2b2ae3d27d4eb4full)))};
    }
    void clear() { bytes_.resize(0); }

private:
    enum Tag { Integer = 1, Real = 2, Text = 3, Null = 5 };
    QByteArray bytes_;
};

enum StoredFlag : quint8 {
    HasRow = 1,
    HasAttributes = 2,
    HasMedias = 4,
    // The record's rows of one table are not together (written by several writers): they are
    // written again, together.
    Scattered = 8,
    Seen = 16,
};

// The digests of one record's rows as the database holds them.
struct StoredRecord
{
    RowDigest row;
    RowDigest attributes;
    RowDigest medias;
    quint8 flags = 0;
};

using StoredRecords = QHash<QString, StoredRecord>;

struct StoredGraph
{
    StoredRecords nodes;
    StoredRecords edges;
    StoredRecords groups;
    StoredRecords links;
    // A NULL id or owner.
    bool unplaced = false;
    // Told every few thousand rows read (a large project's read takes seconds).
    std::function<void()> tick;
};

// Reads `sql` (the owner's id first, then the values) row by row: each run of rows of one owner
// gives one digest, kept in `part` of the owner's record with `flag`.
bool readOwnedRows(const QSqlDatabase &db, const char *sql, StoredRecords &records, RowDigest StoredRecord::*part,
                   quint8 flag, bool ownerIsValue, StoredGraph &stored, QString *error)
{
    SqliteStatement query(db, sql);
    if (!query.isValid()) {
        setError(error, query.errorText());
        return false;
    }
    RowEncoder encoder;
    QString owner;
    bool inRun = false;
    auto flush = [&] {
        if (!inRun)
            return;
        StoredRecord &record = records[owner];
        if (record.flags & flag)
            record.flags |= Scattered;
        record.flags |= flag;
        record.*part = encoder.digest();
        encoder.clear();
    };
    qint64 rows = 0;
    while (query.next()) {
        if (stored.tick && ++rows % 4096 == 0)
            stored.tick();
        qsizetype size = 0;
        const QChar *id = query.utf16(0, &size);
        if (!id) {
            stored.unplaced = true;
            continue;
        }
        if (!inRun || QStringView(id, size) != owner) {
            flush();
            owner = QString(id, size);
            inRun = true;
        }
        // A record row is one run of its own; its id is one of its values.
        const int columns = query.columnCount();
        for (int c = ownerIsValue ? 0 : 1; c < columns; ++c)
            encoder.addColumn(query, c);
    }
    flush();
    if (query.failed()) {
        setError(error, query.errorText());
        return false;
    }
    return true;
}

bool readStoredGraph(const QSqlDatabase &db, StoredGraph &stored, QString *error)
{
    if (!readOwnedRows(db, nodesTable().selectSql().constData(), stored.nodes, &StoredRecord::row, HasRow, true, stored,
                       error)
        || !readOwnedRows(db, "SELECT node_id,id,k,v FROM node_attrs", stored.nodes, &StoredRecord::attributes,
                          HasAttributes, false, stored, error)
        || !readOwnedRows(db, "SELECT node_id,name,file,description,tags,date,author,sha256 FROM node_medias",
                          stored.nodes, &StoredRecord::medias, HasMedias, false, stored, error)
        || !readOwnedRows(db, edgesTable().selectSql().constData(), stored.edges, &StoredRecord::row, HasRow, true,
                          stored, error)
        || !readOwnedRows(db, "SELECT edge_id,id,k,v FROM edge_attrs", stored.edges, &StoredRecord::attributes,
                          HasAttributes, false, stored, error)
        || !readOwnedRows(db, "SELECT group_id,node_id,offset_x,offset_y FROM group_members", stored.groups,
                          &StoredRecord::row, HasRow, false, stored, error))
        return false;
    return !databaseHasTable(db, QStringLiteral("node_links"))
           || readOwnedRows(db, "SELECT node_id,is_link,path FROM node_links", stored.links, &StoredRecord::row,
                            HasRow, false, stored, error);
}

// Whether the rows of one part of a record, as the graph would write them (`encoder`), are the
// stored ones.
bool sameRows(const StoredRecord *stored, RowDigest StoredRecord::*part, quint8 flag, const RowEncoder &encoder)
{
    if (!stored || !(stored->flags & flag))
        return encoder.isEmpty();
    return !(stored->flags & Scattered) && !encoder.isEmpty() && stored->*part == encoder.digest();
}

// The attribute rows a save writes for the attributes `attrs` of the record `ownerId`.
void encodeAttributes(RowEncoder &encoder, const QString &ownerId, const QList<Attribute> &attrs)
{
    for (qsizetype i : distinctAttributes(attrs)) {
        const Attribute &attr = attrs.at(i);
        encoder.addText(storedAttributeId(ownerId, attr));
        encoder.addText(attr.key);
        encoder.addText(attr.value);
    }
}

// Tables written whole: every stored record of `stored` equals one of `wanted`, and no more.
bool sameTable(const StoredRecords &stored, const QHash<QString, RowDigest> &wanted)
{
    if (stored.size() != wanted.size())
        return false;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const auto w = wanted.constFind(it.key());
        if (w == wanted.cend() || (it->flags & Scattered) || *w != it->row)
            return false;
    }
    return true;
}

} // namespace

qsizetype SaveChanges::size() const
{
    return deletedNodes.size() + deletedEdges.size() + newNodes.size() + changedNodes.size() + newEdges.size()
           + changedEdges.size() + nodeAttributes.size() + nodeMedias.size() + edgeAttributes.size();
}

bool hasGraphRows(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    for (const char *table : {"nodes", "edges", "node_attrs", "edge_attrs", "node_medias", "group_members"}) {
        if (!query.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(table))) || query.next())
            return true;
    }
    return false;
}

bool findSaveChanges(const QSqlDatabase &db, const Graph &graph, ProjectFiles &files, SaveChanges &changes,
                     const std::function<void(const QString &phase, qint64 done, qint64 total)> &progress,
                     QString *error)
{
    changes = SaveChanges();
    StoredGraph stored;
    const QString phase = QCoreApplication::translate("SqlProjectStore", "Recherche des changements");
    progress(phase, 0, 0);
    stored.tick = [&] { progress(phase, 0, 0); };
    if (!readStoredGraph(db, stored, error))
        return false;
    if (stored.unplaced) {
        changes.rewriteAll = true;
        return true;
    }

    const qint64 total = graph.nodes.size() + graph.edges.size();
    qint64 done = 0;
    RowEncoder encoder;
    QString image;
    QString mediaFile;
    for (const Node &node : graph.nodes) {
        progress(phase, ++done, total);
        const auto found = stored.nodes.find(node.id);
        StoredRecord *record = found == stored.nodes.end() ? nullptr : &*found;
        if (record)
            record->flags |= Seen;
        if (!storeNodeImage(files, node, &image, error))
            return false;
        encoder.clear();
        nodeRow(encoder, node, image);
        if (!record || !(record->flags & HasRow))
            changes.newNodes.append(node.id);
        else if (record->row != encoder.digest())
            changes.changedNodes.append(node.id);

        encoder.clear();
        encodeAttributes(encoder, node.id, node.attrs);
        if (!sameRows(record, &StoredRecord::attributes, HasAttributes, encoder))
            changes.nodeAttributes.insert(node.id);

        encoder.clear();
        const QString mediasDir =
            node.medias.isEmpty() ? QString() : nodeFilesDir(files.projectDir(), node.id) + QStringLiteral("/medias");
        for (const Media &media : node.medias) {
            if (!files.store(media.file.trimmed(), mediasDir, &mediaFile, error))
                return false;
            mediaRow(encoder, media, mediaFile);
            // The file may have changed in place, under the name its row gives.
            encoder.addText(storedMediaChecksum(mediaFile, files.projectDir()));
        }
        if (!sameRows(record, &StoredRecord::medias, HasMedias, encoder))
            changes.nodeMedias.insert(node.id);
    }
    for (auto it = stored.nodes.cbegin(); it != stored.nodes.cend(); ++it) {
        // Attributes or medias of a node that has no row.
        if (!(it->flags & HasRow)) {
            changes.rewriteAll = true;
            return true;
        }
        if (!(it->flags & Seen))
            changes.deletedNodes.append(it.key());
    }

    for (const Edge &edge : graph.edges) {
        progress(phase, ++done, total);
        const auto found = stored.edges.find(edge.id);
        StoredRecord *record = found == stored.edges.end() ? nullptr : &*found;
        if (record)
            record->flags |= Seen;
        encoder.clear();
        edgeRow(encoder, edge);
        if (!record || !(record->flags & HasRow))
            changes.newEdges.append(edge.id);
        else if (record->row != encoder.digest())
            changes.changedEdges.append(edge.id);

        encoder.clear();
        encodeAttributes(encoder, edge.id, edgeAttributeRows(edge));
        if (!sameRows(record, &StoredRecord::attributes, HasAttributes, encoder))
            changes.edgeAttributes.insert(edge.id);
    }
    for (auto it = stored.edges.cbegin(); it != stored.edges.cend(); ++it) {
        if (!(it->flags & HasRow)) {
            changes.rewriteAll = true;
            return true;
        }
        if (!(it->flags & Seen))
            changes.deletedEdges.append(it.key());
    }

    // Groups and links are few: their tables are compared whole.
    QHash<QString, RowDigest> groups;
    QString group;
    encoder.clear();
    forEachGroupRow(graph, [&](const QString &groupId, const QString &memberId, QPointF offset) {
        if (groupId != group) {
            if (!group.isNull())
                groups.insert(group, encoder.digest());
            encoder.clear();
            group = groupId;
        }
        encoder.addText(memberId);
        encoder.addReal(offset.x());
        encoder.addReal(offset.y());
        return true;
    });
    if (!group.isNull())
        groups.insert(group, encoder.digest());
    changes.groups = !sameTable(stored.groups, groups);

    QHash<QString, RowDigest> links;
    for (const Node &node : graph.nodes) {
        if (!hasInvestigationLink(node))
            continue;
        encoder.clear();
        encoder.addInteger(int(node.isInvestigationLink));
        encoder.addText(node.investigationPath);
        links.insert(node.id, encoder.digest());
    }
    changes.links = !sameTable(stored.links, links);
    return true;
}

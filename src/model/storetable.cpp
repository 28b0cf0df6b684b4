#include "storetable.h"

StoreTable::StoreTable(const char *name, std::initializer_list<const char *> columns)
    : name_(name)
{
    QByteArray parameters;
    QByteArray assignments;
    for (const char *column : columns) {
        const bool first = columns_.isEmpty();
        columns_.append(QByteArray(column));
        if (!first) {
            columnList_ += ',';
            parameters += ',';
            if (!assignments.isEmpty())
                assignments += ',';
            assignments += QByteArray(column) + "=?";
        }
        columnList_ += column;
        parameters += '?';
    }
    const QByteArray into = name_ + '(' + columnList_ + ") VALUES(" + parameters + ')';
    insert_ = "INSERT INTO " + into;
    insertOrIgnore_ = "INSERT OR IGNORE INTO " + into;
    update_ = "UPDATE " + name_ + " SET " + assignments + " WHERE " + columns_.value(0) + "=?";
}

QByteArray StoreTable::selectSql(const char *rest) const
{
    QByteArray sql = "SELECT " + columnList_ + " FROM " + name_;
    if (rest && *rest)
        sql += ' ' + QByteArray(rest);
    return sql;
}

const StoreTable &nodesTable()
{
    static const StoreTable table("nodes", {"id", "label", "type", "shape", "color", "size", "media_path",
                                            "description", "valid_start", "valid_end", "show_label", "anchored",
                                            "visible", "hypothesis", "x", "y", "geo_lat", "geo_lon"});
    return table;
}

const StoreTable &nodeAttributesTable()
{
    static const StoreTable table("node_attrs", {"id", "node_id", "k", "v"});
    return table;
}

const StoreTable &nodeMediasTable()
{
    static const StoreTable table("node_medias",
                                  {"node_id", "name", "file", "description", "tags", "date", "author", "sha256"});
    return table;
}

const StoreTable &edgesTable()
{
    static const StoreTable table("edges", {"id", "src", "dst", "label", "show_label", "hypothesis", "type",
                                            "direction", "description", "valid_start", "valid_end", "color",
                                            "width", "visible"});
    return table;
}

const StoreTable &edgeAttributesTable()
{
    static const StoreTable table("edge_attrs", {"id", "edge_id", "k", "v"});
    return table;
}

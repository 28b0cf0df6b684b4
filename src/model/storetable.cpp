/*
 * Builds the SQL texts for one graph table from a single column list. The list-taking constructor
 * writes the insert from the name and columns, while the single-text constructor reads the name
 * and columns back out of an insert written by hand. Both then call makeStatements for the
 * insert-or-ignore and update forms, and selectSql lists the same columns. Each table function
 * below holds a function-local static, built on its first call.
 */
#include "storetable.h"

StoreTable::StoreTable(const char *name, std::initializer_list<const char *> columns)
    : name_(name)
{
    QByteArray parameters;
    for (const char *column : columns) {
        // A separator goes before every column but the first, so "a","b" gives "a,b" and "?,?".
        if (!columns_.isEmpty()) {
            columnList_ += ',';
            parameters += ',';
        }
        columns_.append(QByteArray(column));
        columnList_ += column;
        parameters += '?';
    }
    insert_ = "INSERT INTO " + name_ + '(' + columnList_ + ") VALUES(" + parameters + ')';
    makeStatements();
}

StoreTable::StoreTable(const char *insertStatement)
    : insert_(insertStatement)
{
    const qsizetype open = insert_.indexOf('(');
    const qsizetype close = insert_.indexOf(')', open);
    // 12 is the length of "INSERT INTO ", so "INSERT INTO node_attrs(id,...)" gives "node_attrs".
    // The columns are the text between the first "(" and the next ")".
    name_ = insert_.mid(12, open - 12).trimmed(); // after "INSERT INTO "
    columnList_ = insert_.mid(open + 1, close - open - 1);
    for (const QByteArray &column : columnList_.split(','))
        columns_.append(column.trimmed());
    makeStatements();
}

void StoreTable::makeStatements()
{
    QByteArray assignments;
    // Starting at index 1 leaves the key column for WHERE: for edges the update binds
    // src..visible, then id.
    for (qsizetype i = 1; i < columns_.size(); ++i) {
        if (i > 1)
            assignments += ',';
        assignments += columns_.at(i) + "=?";
    }
    // The replacement works on a copy, so insert_ stays unchanged.
    insertOrIgnore_ = QByteArray(insert_).replace("INSERT INTO", "INSERT OR IGNORE INTO");
    update_ = "UPDATE " + name_ + " SET " + assignments + " WHERE " + columns_.value(0) + "=?";
}

QByteArray StoreTable::selectSql(const char *rest) const
{
    QByteArray sql = "SELECT " + columnList_ + " FROM " + name_;
    // A null or empty `rest` adds nothing, not even the blank.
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
    static const StoreTable table("INSERT INTO node_attrs(id,node_id,k,v) VALUES(?,?,?,?)");
    return table;
}

const StoreTable &nodeMediasTable()
{
    static const StoreTable table(
        "INSERT INTO node_medias(node_id,name,file,description,tags,date,author,sha256) VALUES(?,?,?,?,?,?,?,?)");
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
    static const StoreTable table("INSERT INTO edge_attrs(id,edge_id,k,v) VALUES(?,?,?,?)");
    return table;
}

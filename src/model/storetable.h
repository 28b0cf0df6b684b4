#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>

// One graph table as the store writes and reads it: its columns in schema order, the one list
// every statement on its rows is made from. A column added, moved or dropped changes every insert,
// update and select of the table together, and RowBinder refuses a row that binds another number
// of values.
class StoreTable
{
public:
    StoreTable(const char *name, std::initializer_list<const char *> columns);
    // A table given by its insert statement as written ("INSERT INTO t(a, b) VALUES(?, ?)"): its
    // columns are read from it, and the select lists them as the insert writes them.
    explicit StoreTable(const char *insertStatement);

    const char *name() const { return name_.constData(); }
    int columnCount() const { return int(columns_.size()); }
    const char *column(int index) const { return columns_.at(index).constData(); }
    // "id,label,...", in schema order, as written.
    const char *columns() const { return columnList_.constData(); }
    // "INSERT INTO t(columns) VALUES(?,...)", one parameter per column.
    const char *insertSql() const { return insert_.constData(); }
    // The same as "INSERT OR IGNORE".
    const char *insertOrIgnoreSql() const { return insertOrIgnore_.constData(); }
    // "UPDATE t SET second=?,...,last=? WHERE first=?": every column but the first (the id),
    // then the id.
    const char *updateSql() const { return update_.constData(); }
    // "SELECT columns FROM t", then a blank and `rest` when given ("WHERE id=?").
    QByteArray selectSql(const char *rest = nullptr) const;

private:
    void makeStatements();

    QByteArray name_;
    QList<QByteArray> columns_;
    QByteArray columnList_;
    QByteArray insert_;
    QByteArray insertOrIgnore_;
    QByteArray update_;
};

// The graph tables of the schema (SqlProjectStore::initSchema).
const StoreTable &nodesTable();
const StoreTable &nodeAttributesTable();
const StoreTable &nodeMediasTable();
const StoreTable &edgesTable();
const StoreTable &edgeAttributesTable();

#pragma once

#include <QString>
#include <QtGlobal>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// A statement run through SQLite's own interface on the connection of an open QSqlDatabase
// (the driver's handle: same connection, same transaction, same locks). Rows of a large project
// are read typed, without a QVariant per value. The Qt driver and Kalvio link the same system
// libsqlite3 (Debian's qt6 SQLite plugin does), which sharing the handle needs.
class SqliteStatement
{
public:
    // Value kinds of a column, as SQLite stores them.
    enum Kind { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

    SqliteStatement(const QSqlDatabase &db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // False when the connection is not open or the statement did not compile (errorText()).
    bool isValid() const { return stmt_ != nullptr; }
    // The next row; false at the end and on a failure (failed(), errorText()).
    bool next();
    bool failed() const { return failed_; }
    QString errorText() const { return error_; }

    // Binds a value to the 1-based parameter `index`. A text (a null QString as NULL) is not
    // copied: it must live until the statement has run.
    void bindText(int index, const QString &text);
    // A UTF-8 text of `size` bytes, not copied either (null `data`: NULL). The database's own
    // encoding: SQLite keeps it as it is, where it converts a UTF-16 text at every bind.
    void bindUtf8(int index, const char *data, qsizetype size);
    void bindInteger(int index, qint64 value);
    void bindReal(int index, double value);
    void bindNull(int index);
    // Runs a statement that gives no row, then readies it for the next bindings; false with the
    // driver's text in errorText().
    bool exec();
    // Rows changed by the last exec().
    int changes() const;

    int columnCount() const;
    Kind kind(int column) const;
    bool isNull(int column) const { return kind(column) == Null; }
    // NULL gives a null text; anything else SQLite's text of the value.
    QString text(int column) const;
    // The UTF-16 text of the value and its size in characters; null for NULL.
    const QChar *utf16(int column, qsizetype *size) const;
    double real(int column) const;
    qint64 integer(int column) const;

    // The driver's connection handle; null when the connection is not open or not SQLite.
    static sqlite3 *handle(const QSqlDatabase &db);

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
    bool failed_ = false;
    QString error_;
};

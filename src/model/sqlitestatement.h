#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

// `text` as SQLite's UTF-16 interface (sqlite3_bind_text16, which Qt's driver binds every text
// with) must be given it to store it as whole characters, every text of the store passing through
// here. SQLite takes a leading U+FEFF, or U+FFFE, for a byte-order mark and drops it, reading
// what follows U+FFFE in the other byte order: such a text gets one U+FEFF more in front, the mark
// SQLite then drops. SQLite reads half a surrogate pair with the unit after it, losing that
// character: each lone surrogate becomes U+FFFD (withWholeCharacters), the save goes on. Any
// other text is returned as it is.
QString utf16BoundText(const QString &text);

// A statement on the connection of an open QSqlDatabase. Where Qt's driver provably runs on the
// very SQLite library Kalvio links (Debian's plugin does), it goes through SQLite's own
// interface on the driver's handle (same connection, same transaction, same locks): rows of a
// large project are read typed, without a QVariant per value. Anywhere else (a driver built with
// its own copy of SQLite, as Qt's own builds are), the same statement runs as a query of the
// driver: slower, with the same results.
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
    bool isValid() const { return stmt_ != nullptr || query_ != nullptr; }
    // The next row; false at the end and on a failure (failed(), errorText()).
    bool next();
    bool failed() const { return failed_; }
    QString errorText() const { return error_; }

    // Binds a value to the 1-based parameter `index`. A text (a null QString as NULL) is bound
    // as utf16BoundText gives it, and not copied when that is the text itself: it must live until
    // the statement has run.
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
    // Ends the rows of the last run: the statement takes new bindings and runs again at the
    // next next().
    void reset();
    // Rows changed by the last exec().
    int changes() const;

    int columnCount() const;
    Kind kind(int column) const;
    bool isNull(int column) const { return kind(column) == Null; }
    // NULL gives a null text; anything else SQLite's text of the value. Texts are read as the
    // database holds them, in UTF-8: SQLite's own UTF-16 reading turns U+FFFE and U+FFFF into
    // U+FFFD.
    QString text(int column) const;
    // The UTF-16 text of the value and its size in characters, valid until the next call for
    // that column; null for NULL.
    const QChar *utf16(int column, qsizetype *size) const;
    double real(int column) const;
    qint64 integer(int column) const;

    // The driver's connection handle, when Kalvio may use SQLite's own interface on it; null
    // when the connection is not open, not SQLite, or when the driver cannot be shown to run on
    // Kalvio's SQLite library.
    static sqlite3 *handle(const QSqlDatabase &db);
    // Turns off, for this connection, what a database file may bring to run: its triggers and
    // views (through the handle) and the functions of its schema that are not harmless
    // ("trusted_schema"). False when triggers and views could not be turned off (no handle).
    static bool disableSchemaCode(const QSqlDatabase &db);
    // SQLite's integer of a real: within the range of qint64, the real's integer part; beyond
    // it (1e300, an infinity), the nearest end of the range.
    static qint64 integerOfReal(double value);
    // Tests only: false makes every statement a query of the driver, as where the handle cannot
    // be used.
    static void setHandleUse(bool allowed);

private:
    // A value of the current row read through the driver.
    struct DriverValue
    {
        Kind kind = Null;
        qint64 integer = 0;
        double real = 0;
        QString text;
    };

    bool nextFromDriver();

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
    // The driver's path.
    std::unique_ptr<QSqlQuery> query_;
    bool started_ = false;
    int changes_ = 0;
    std::vector<DriverValue> row_;
    // The last text utf16() decoded, per column.
    mutable std::vector<QString> decoded_;
    bool failed_ = false;
    QString error_;
};

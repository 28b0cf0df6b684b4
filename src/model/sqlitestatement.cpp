#include "sqlitestatement.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

static_assert(SqliteStatement::Integer == SQLITE_INTEGER && SqliteStatement::Real == SQLITE_FLOAT
              && SqliteStatement::Text == SQLITE_TEXT && SqliteStatement::Blob == SQLITE_BLOB
              && SqliteStatement::Null == SQLITE_NULL);

namespace {

// The handle is only ours to use when Qt's driver runs on this very SQLite library (Debian's
// plugin does; a Qt built with its own copy would have two libraries on one connection).
bool sameLibraryAsDriver(const QSqlDatabase &db)
{
    static const bool same = [&db] {
        QSqlQuery query(db);
        return query.exec(QStringLiteral("SELECT sqlite_source_id()")) && query.next()
               && query.value(0).toString() == QString::fromLatin1(sqlite3_sourceid());
    }();
    return same;
}

} // namespace

sqlite3 *SqliteStatement::handle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0 || !sameLibraryAsDriver(db))
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

SqliteStatement::SqliteStatement(const QSqlDatabase &db, const char *sql)
    : db_(handle(db))
{
    if (!db_) {
        error_ = QCoreApplication::translate("SqliteStatement",
                                             "Connexion SQLite indisponible (le pilote de Qt n'utilise pas la "
                                             "bibliothèque SQLite du système)");
        failed_ = true;
        return;
    }
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        failed_ = true;
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

bool SqliteStatement::next()
{
    if (!stmt_ || failed_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        failed_ = true;
        error_ = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    return false;
}

void SqliteStatement::bindText(int index, const QString &text)
{
    if (!stmt_)
        return;
    if (text.isNull())
        sqlite3_bind_null(stmt_, index);
    else
        sqlite3_bind_text16(stmt_, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_STATIC);
}

void SqliteStatement::bindUtf8(int index, const char *data, qsizetype size)
{
    if (!stmt_)
        return;
    if (!data)
        sqlite3_bind_null(stmt_, index);
    else
        sqlite3_bind_text(stmt_, index, data, int(size), SQLITE_STATIC);
}

void SqliteStatement::bindInteger(int index, qint64 value)
{
    if (stmt_)
        sqlite3_bind_int64(stmt_, index, value);
}

void SqliteStatement::bindReal(int index, double value)
{
    if (stmt_)
        sqlite3_bind_double(stmt_, index, value);
}

void SqliteStatement::bindNull(int index)
{
    if (stmt_)
        sqlite3_bind_null(stmt_, index);
}

bool SqliteStatement::exec()
{
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    // The text of a failure before sqlite3_reset() replaces it.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        error_ = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

int SqliteStatement::changes() const
{
    return db_ ? sqlite3_changes(db_) : 0;
}

int SqliteStatement::columnCount() const
{
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

SqliteStatement::Kind SqliteStatement::kind(int column) const
{
    return Kind(sqlite3_column_type(stmt_, column));
}

const QChar *SqliteStatement::utf16(int column, qsizetype *size) const
{
    const void *data = sqlite3_column_text16(stmt_, column);
    if (!data) {
        *size = 0;
        return nullptr;
    }
    *size = sqlite3_column_bytes16(stmt_, column) / qsizetype(sizeof(QChar));
    return static_cast<const QChar *>(data);
}

QString SqliteStatement::text(int column) const
{
    qsizetype size = 0;
    const QChar *data = utf16(column, &size);
    return data ? QString(data, size) : QString();
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

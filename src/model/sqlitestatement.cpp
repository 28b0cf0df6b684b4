/*
 * Runs one SQL statement on a Qt SQLite connection by one of two paths chosen at construction:
 * SQLite's C interface on the driver's own handle, or, when handle() gives null, a forward-only
 * QSqlQuery whose rows nextFromDriver() copies into DriverValue entries. Every public method tests
 * query_ first, so both paths answer the same calls with the same kinds and texts. handle() proves
 * once per process that the driver's plugin resolves four SQLite functions to the addresses this
 * binary links. Texts are bound through utf16BoundText and read back as whole UTF-8, so byte-order
 * marks and lone surrogates come back as stored.
 */
#include "sqlitestatement.h"

#include "wholecharacters.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

// kind() casts sqlite3_column_type() straight to Kind, so the two sets of codes must match.
static_assert(SqliteStatement::Integer == SQLITE_INTEGER && SqliteStatement::Real == SQLITE_FLOAT
              && SqliteStatement::Text == SQLITE_TEXT && SqliteStatement::Blob == SQLITE_BLOB
              && SqliteStatement::Null == SQLITE_NULL);

namespace {

// setHandleUse(false) clears it; handle() then returns null and every statement takes the driver
// path.
std::atomic<bool> handleAllowed{true};

// Whether the SQLite functions Qt's driver calls are the very ones Kalvio links: the plugin
// holding the driver resolves them, through its own dependencies, to the same addresses. A
// plugin carrying a copy of its own (hidden or exported) resolves to other addresses or to
// none. Equal version texts would prove nothing: two copies of one release differ in their
// state and may differ in their build options.
bool driverRunsOnKalvioSqlite(const QSqlDriver *driver)
{
#ifdef Q_OS_UNIX
    // The driver's class lives in the plugin, and so does its meta-object.
    const QMetaObject *meta = driver->metaObject();
    // Only Qt's SQLite driver class can be proved; any other driver counts as not proved.
    if (qstrcmp(meta->className(), "QSQLiteDriver") != 0)
        return false;
    Dl_info info;
    if (!dladdr(static_cast<const void *>(meta), &info) || !info.dli_fname || !*info.dli_fname)
        return false;
    // RTLD_NOLOAD only takes another reference to the plugin already loaded and never loads one;
    // dlclose below drops that reference.
    void *plugin = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!plugin)
        return false;
    using Function = void (*)();
    const std::pair<const char *, Function> ours[] = {
        {"sqlite3_open_v2", reinterpret_cast<Function>(&sqlite3_open_v2)},
        {"sqlite3_prepare_v2", reinterpret_cast<Function>(&sqlite3_prepare_v2)},
        {"sqlite3_step", reinterpret_cast<Function>(&sqlite3_step)},
        {"sqlite3_db_config", reinterpret_cast<Function>(&sqlite3_db_config)},
    };
    bool same = true;
    // A symbol missing from the plugin or resolving to another address clears same.
    for (const auto &[name, function] : ours) {
        void *theirs = dlsym(plugin, name);
        Function resolved = nullptr;
        static_assert(sizeof resolved == sizeof theirs);
        // An object pointer does not convert portably to a function pointer, so the bits are
        // copied; the static_assert guards equal sizes.
        std::memcpy(&resolved, &theirs, sizeof resolved);
        if (!theirs || resolved != function)
            same = false;
    }
    dlclose(plugin);
    return same;
#else
    Q_UNUSED(driver);
    return false;
#endif
}

// SQLite's text of a real ("%!.15g": "1.0", "2.5", "1.0e+20").
QString realText(double value)
{
    // Example: 1e20 gives "1e+20"; the mantissa "1" has no point, so ".0" goes before the 'e',
    // giving "1.0e+20"; "2.5" is kept as it is.
    QString text = QString::number(value, 'g', 15);
    const qsizetype exponent = text.indexOf(QLatin1Char('e'));
    const QStringView mantissa = exponent < 0 ? QStringView(text) : QStringView(text).left(exponent);
    if (!mantissa.contains(QLatin1Char('.')) && !mantissa.contains(QLatin1String("inf"))
        && !mantissa.contains(QLatin1String("nan")))
        text.insert(exponent < 0 ? text.size() : exponent, QLatin1String(".0"));
    return text;
}

QString driverErrorText(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    // The database's own message when there is one, else Qt's general text.
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// A UTF-8 text as it is: QString::fromUtf8() drops a leading U+FEFF.
QStringDecoder utf8Decoder()
{
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
}

QString fromUtf8Whole(const char *data, qsizetype size)
{
    QStringDecoder utf8 = utf8Decoder();
    // A zero size gives an empty, non-null string, so an empty text stays distinct from NULL.
    return size == 0 ? QStringLiteral("") : QString(utf8.decode(QByteArrayView(data, size)));
}

bool startsWithByteOrderMark(const QString &text)
{
    return !text.isEmpty() && (text.front() == QChar(0xFEFF) || text.front() == QChar(0xFFFE));
}

} // namespace

QString utf16BoundText(const QString &text)
{
    const QString whole = withWholeCharacters(text);
    // Example: a text starting with U+FEFF is bound as U+FEFF U+FEFF; SQLite drops the first and
    // stores the second.
    return startsWithByteOrderMark(whole) ? QChar(0xFEFF) + whole : whole;
}

sqlite3 *SqliteStatement::handle(const QSqlDatabase &db)
{
    if (!handleAllowed.load() || !db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // Qt's SQLite driver hands out its connection as a QVariant of type "sqlite3*"; any other type
    // gives null.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    // One driver plugin per process: proved once.
    static const bool same = [&db] {
        const bool proved = driverRunsOnKalvioSqlite(db.driver());
        if (!proved)
            qWarning() << "[SQL] Qt's SQLite driver does not run on Kalvio's SQLite library: statements go "
                          "through the driver's queries";
        return proved;
    }();
    if (!same)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

bool SqliteStatement::disableSchemaCode(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA trusted_schema=OFF")))
        qWarning().noquote() << "[SQL] pragma failed: PRAGMA trusted_schema=OFF" << query.lastError().text();
    sqlite3 *connection = handle(db);
    if (!connection)
        return false;
    int triggers = 1;
    int views = 1;
    // Passing 0 turns each feature off and the call writes the resulting state back; the ints
    // start at 1, so an unwritten state reads as still on.
    return sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &triggers) == SQLITE_OK
           && sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &views) == SQLITE_OK && triggers == 0
           && views == 0;
}

qint64 SqliteStatement::integerOfReal(double value)
{
    // Converting a real beyond the range is undefined: the range is checked first. 2^63 is a
    // real exactly; the largest qint64 is not.
    constexpr double limit = 9223372036854775808.0;
    // NaN gives 0. Example: -2.7 gives -2, 1e300 and infinity the qint64 maximum, -1e300 the
    // minimum.
    if (std::isnan(value))
        return 0;
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    return qint64(value);
}

void SqliteStatement::setHandleUse(bool allowed)
{
    handleAllowed.store(allowed);
}

SqliteStatement::SqliteStatement(const QSqlDatabase &db, const char *sql)
    : db_(handle(db))
{
    // Without a usable handle the statement falls back to the driver; a closed connection fails at
    // once instead.
    if (!db_) {
        if (!db.isOpen()) {
            error_ = QCoreApplication::translate("SqliteStatement", "Connexion SQLite fermée");
            failed_ = true;
            return;
        }
        query_ = std::make_unique<QSqlQuery>(db);
        query_->setForwardOnly(true);
        // Prepared only: the query runs at the first next(), through nextFromDriver(), or at
        // exec().
        if (!query_->prepare(QString::fromUtf8(sql))) {
            error_ = driverErrorText(*query_);
            failed_ = true;
            query_.reset();
        }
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
    // No method here clears failed_, so after a failure next() keeps returning false.
    if (failed_)
        return false;
    if (query_)
        return nextFromDriver();
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE ends the rows cleanly; any other code marks the statement failed with SQLite's
    // message.
    if (rc != SQLITE_DONE) {
        failed_ = true;
        error_ = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    return false;
}

bool SqliteStatement::nextFromDriver()
{
    // The first call after construction or reset() executes the query; later calls only fetch.
    if (!started_) {
        started_ = true;
        if (!query_->exec()) {
            failed_ = true;
            error_ = driverErrorText(*query_);
            return false;
        }
    }
    if (!query_->next()) {
        // A false next() is the end of the rows unless the query carries an error.
        if (query_->lastError().isValid()) {
            failed_ = true;
            error_ = driverErrorText(*query_);
        }
        return false;
    }
    const int columns = query_->record().count();
    row_.resize(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        const QVariant value = query_->value(c);
        DriverValue &out = row_[size_t(c)];
        out = DriverValue();
        if (value.isNull()) {
            out.kind = Null;
            continue;
        }
        // Each value also gets its other forms, as SQLite converts it: integer 7 reads as real 7.0
        // and text "7"; real 2.5 as integer 2 and text "2.5".
        switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
            out.kind = Integer;
            out.integer = value.toLongLong();
            out.real = double(out.integer);
            out.text = QString::number(out.integer);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            out.kind = Real;
            out.real = value.toDouble();
            out.integer = integerOfReal(out.real);
            out.text = realText(out.real);
            break;
        case QMetaType::QByteArray:
            out.kind = Blob;
            out.text = QString::fromUtf8(value.toByteArray());
            out.integer = out.text.toLongLong();
            out.real = out.text.toDouble();
            break;
        default:
            out.kind = Text;
            out.text = value.toString();
            // As SQLite reads a number from the start of a text.
            out.integer = out.text.trimmed().toLongLong();
            out.real = out.text.trimmed().toDouble();
            break;
        }
    }
    return true;
}

void SqliteStatement::bindText(int index, const QString &text)
{
    if (query_) {
        // QSqlQuery positions are 0-based where SQLite's are 1-based, hence index - 1.
        query_->bindValue(index - 1, text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(utf16BoundText(text)));
        return;
    }
    if (!stmt_)
        return;
    if (text.isNull()) {
        sqlite3_bind_null(stmt_, index);
        return;
    }
    const QString bound = utf16BoundText(text);
    // Same data: utf16BoundText returned the text unchanged, so SQLite borrows the caller's
    // buffer, which must outlive the run.
    if (bound.constData() == text.constData()) {
        sqlite3_bind_text16(stmt_, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_STATIC);
    } else {
        // Copied by SQLite: the text as bound lives only here.
        sqlite3_bind_text16(stmt_, index, bound.utf16(), int(bound.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
}

void SqliteStatement::bindUtf8(int index, const char *data, qsizetype size)
{
    if (query_) {
        // On the driver path the bytes are decoded whole and pass through utf16BoundText like any
        // other text.
        query_->bindValue(index - 1, data ? QVariant(utf16BoundText(fromUtf8Whole(data, size)))
                                          : QVariant(QMetaType::fromType<QString>()));
        return;
    }
    if (!stmt_)
        return;
    if (!data)
        sqlite3_bind_null(stmt_, index);
    else
        sqlite3_bind_text(stmt_, index, data, int(size), SQLITE_STATIC);
}

void SqliteStatement::bindInteger(int index, qint64 value)
{
    if (query_)
        query_->bindValue(index - 1, QVariant(qlonglong(value)));
    else if (stmt_)
        sqlite3_bind_int64(stmt_, index, value);
}

void SqliteStatement::bindReal(int index, double value)
{
    if (query_)
        query_->bindValue(index - 1, QVariant(value));
    else if (stmt_)
        sqlite3_bind_double(stmt_, index, value);
}

void SqliteStatement::bindNull(int index)
{
    if (query_)
        query_->bindValue(index - 1, QVariant(QMetaType::fromType<QString>()));
    else if (stmt_)
        sqlite3_bind_null(stmt_, index);
}

bool SqliteStatement::exec()
{
    if (query_) {
        // numRowsAffected() is read before finish() so that changes() can still answer it.
        const bool done = query_->exec();
        changes_ = done ? query_->numRowsAffected() : 0;
        if (!done)
            error_ = driverErrorText(*query_);
        query_->finish();
        return done;
    }
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    // The text of a failure before sqlite3_reset() replaces it.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        error_ = QString::fromUtf8(sqlite3_errmsg(db_));
    // sqlite3_reset readies the statement for another run; its bindings stay until rebound.
    sqlite3_reset(stmt_);
    // A statement that yields a row also counts as run; only its first row is stepped.
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void SqliteStatement::reset()
{
    if (query_) {
        query_->finish();
        // With started_ cleared, the next next() executes the query again with the current
        // bindings.
        started_ = false;
    } else if (stmt_) {
        sqlite3_reset(stmt_);
    }
}

int SqliteStatement::changes() const
{
    if (query_)
        return changes_;
    // sqlite3_changes reports the connection's last write, so it answers for this statement only
    // if nothing wrote since.
    return db_ ? sqlite3_changes(db_) : 0;
}

int SqliteStatement::columnCount() const
{
    if (query_)
        return int(row_.size());
    // On the driver path the count comes from the last fetched row, so it is 0 before the first
    // next().
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

SqliteStatement::Kind SqliteStatement::kind(int column) const
{
    if (query_)
        return row_.at(size_t(column)).kind;
    return Kind(sqlite3_column_type(stmt_, column));
}

const QChar *SqliteStatement::utf16(int column, qsizetype *size) const
{
    if (query_) {
        const DriverValue &value = row_.at(size_t(column));
        if (value.kind == Null) {
            *size = 0;
            return nullptr;
        }
        *size = value.text.size();
        // An empty text is no NULL: a pointer all the same.
        static const QChar empty;
        return value.text.isEmpty() ? &empty : value.text.constData();
    }
    const char *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    if (!data) {
        *size = 0;
        return nullptr;
    }
    // Decoded into the column's own buffer, which keeps its room from row to row.
    const int bytes = sqlite3_column_bytes(stmt_, column);
    // Each column keeps its own QString, so decoding one column leaves the others' text in place.
    if (decoded_.size() <= size_t(column))
        decoded_.resize(size_t(column) + 1);
    QString &decoded = decoded_[size_t(column)];
    QStringDecoder utf8 = utf8Decoder();
    // Room is reserved for the worst case and appendToBuffer returns where it stopped, so size is
    // the real length: "aé", 3 bytes, gives 2.
    decoded.resize(utf8.requiredSpace(bytes));
    const QChar *end = utf8.appendToBuffer(decoded.data(), QByteArrayView(data, bytes));
    *size = end - decoded.constData();
    static const QChar empty;
    return *size == 0 ? &empty : decoded.constData();
}

QString SqliteStatement::text(int column) const
{
    if (query_) {
        const DriverValue &value = row_.at(size_t(column));
        return value.kind == Null ? QString() : value.text;
    }
    const char *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    // sqlite3_column_text comes first, so sqlite3_column_bytes counts the UTF-8 form it produced.
    return data ? fromUtf8Whole(data, sqlite3_column_bytes(stmt_, column)) : QString();
}

double SqliteStatement::real(int column) const
{
    if (query_)
        return row_.at(size_t(column)).real;
    // SQLite converts an integer or text value to a real itself here.
    return sqlite3_column_double(stmt_, column);
}

qint64 SqliteStatement::integer(int column) const
{
    if (query_)
        return row_.at(size_t(column)).integer;
    return sqlite3_column_int64(stmt_, column);
}

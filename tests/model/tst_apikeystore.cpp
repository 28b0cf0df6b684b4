/*
 * Tests the REST API key storage of SqlProjectStore on a fresh database file in a temporary
 * folder. init opens the file and creates the schema before each test, and cleanup closes it
 * afterwards. Each key is 64 lowercase hex characters, with one key per role: read, write and
 * admin. ensureApiKeys adds missing roles in that order, apiKeyForRole creates keys on demand, and
 * deleting one key lets the next ensure replace only that role. rows and exec run raw SQL on the
 * same connection to inspect or alter the api_keys table, and the tests check the driver's text in
 * the error argument on failure.
 */
#include "common/testregistry.h"

#include "model/apikey.h"
#include "model/sqlprojectstore.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// REST API keys kept in the project database.
class TestApiKeyStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<SqlProjectStore> store_;

    // Returns the first column of each row as text. A failed query gives the single entry
    // "<error>", so it shows up as a mismatch and not as an empty list.
    QStringList rows(const QString &sql)
    {
        QStringList values;
        QSqlQuery query(store_->database());
        if (!query.exec(sql))
            return {QStringLiteral("<error>")};
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

    bool exec(const QString &sql) { return QSqlQuery(store_->database()).exec(sql); }

    // Exactly 64 lowercase hex digits, the size of a 256-bit digest written in hex.
    static bool isKey(const QString &key)
    {
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
        return hex.match(key).hasMatch();
    }

private slots:
    void init()
    {
        tmp_ = std::make_unique<QTemporaryDir>();
        store_ = std::make_unique<SqlProjectStore>(tmp_->filePath(QStringLiteral("p.kalvio.db")));
        QVERIFY(store_->open());
        QVERIFY(store_->initSchema());
    }
    void cleanup()
    {
        // The store is reset before the folder, so the database is closed before its directory is
        // removed.
        store_.reset();
        tmp_.reset();
    }

    void roleTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("role");
        QTest::newRow("read") << "read" << 0;
        QTest::newRow("write") << "write" << 1;
        // Role names are matched after trimming and ignoring case; anything else, including an
        // empty text, maps to read (0).
        QTest::newRow("admin, capital and blank") << "Admin " << 2;
        QTest::newRow("upper-case write") << " WRITE" << 1;
        QTest::newRow("unknown") << "superuser" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void roleTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, role);
        QCOMPARE(int(apiRoleFromName(text)), role);
        QCOMPARE(apiRoleName(ApiKeyRole(role)), QStringList({"read", "write", "admin"}).at(role));
        // An out-of-range role value is also named read.
        QCOMPARE(apiRoleName(ApiKeyRole(7)), QStringLiteral("read"));
    }

    void newKeysAreShaDigestsThatDiffer()
    {
        const QString a = newApiKey();
        const QString b = newApiKey();
        QVERIFY2(isKey(a), qPrintable(a));
        QVERIFY(a != b);
    }

    void ensureApiKeysCreatesOneKeyPerRole()
    {
        // A second of slack on each side keeps the range check from failing at a second boundary.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QString error;
        QVERIFY(store_->ensureApiKeys(&error));
        QVERIFY(error.isEmpty());
        // Rows are created in the order read, write, admin, and none of them has been used yet.
        QCOMPARE(rows("SELECT role FROM api_keys ORDER BY rowid"), QStringList({"read", "write", "admin"}));
        QCOMPARE(rows("SELECT count(*) FROM api_keys WHERE last_used IS NULL"), QStringList{"3"});
        for (const QString &key : rows("SELECT key FROM api_keys"))
            QVERIFY2(isKey(key), qPrintable(key));
        for (const QString &created : rows("SELECT created_at FROM api_keys")) {
            // created_at is stored as ISO text in UTC, ending in Z.
            QVERIFY2(created.endsWith('Z'), qPrintable(created));
            const QDateTime at = QDateTime::fromString(created, Qt::ISODate);
            QVERIFY(at >= before && at <= QDateTime::currentDateTimeUtc().addSecs(1));
        }
        const QStringList keys = rows("SELECT key FROM api_keys ORDER BY rowid");
        // A second call must keep the existing keys and not regenerate them.
        QVERIFY(store_->ensureApiKeys());
        QCOMPARE(rows("SELECT key FROM api_keys ORDER BY rowid"), keys);
    }

    void apiKeyForRoleCreatesMissingKeys()
    {
        QString error;
        // Asking for one role on an empty table creates all three keys; asking again returns the
        // stored key.
        const QString admin = store_->apiKeyForRole(ApiKeyRole::Admin, &error);
        QVERIFY(isKey(admin));
        QCOMPARE(rows("SELECT count(*) FROM api_keys"), QStringList{"3"});
        QCOMPARE(rows("SELECT key FROM api_keys WHERE role='admin'"), QStringList{admin});
        QCOMPARE(store_->apiKeyForRole(ApiKeyRole::Admin), admin);
    }

    void replacingOneKeyKeepsTheOthers()
    {
        QVERIFY(store_->ensureApiKeys());
        const QString read = store_->apiKeyForRole(ApiKeyRole::Read);
        const QString write = store_->apiKeyForRole(ApiKeyRole::Write);
        const QString admin = store_->apiKeyForRole(ApiKeyRole::Admin);
        QString error;
        QVERIFY(store_->deleteApiKey(write, &error));
        // Deleting a key that is not there still succeeds.
        QVERIFY(store_->deleteApiKey(QStringLiteral("absente"), &error));
        QVERIFY(store_->ensureApiKeys(&error));
        const QString replaced = store_->apiKeyForRole(ApiKeyRole::Write);
        QVERIFY(isKey(replaced) && replaced != write);
        // The deleted key is gone for good; only the write role received a new key.
        QVERIFY(!store_->apiKeyInfo(write));
        QCOMPARE(store_->apiKeyForRole(ApiKeyRole::Read), read);
        QCOMPARE(store_->apiKeyForRole(ApiKeyRole::Admin), admin);
        QCOMPARE(rows("SELECT count(*) FROM api_keys"), QStringList{"3"});
    }

    void apiKeyInfo()
    {
        QString error;
        // An unknown key gives no result and leaves the error empty, which is how a miss differs
        // from a failure.
        QVERIFY(!store_->apiKeyInfo(QStringLiteral("inconnue"), &error));
        QVERIFY(error.isEmpty());

        QVERIFY(exec("INSERT INTO api_keys(key,role,created_at,last_used) VALUES"
                     "('k-admin','Admin ','2024-05-01T10:00:00Z',NULL),"
                     "('k-odd','superuser','pas une date','')"));
        const auto admin = store_->apiKeyInfo(QStringLiteral("k-admin"), &error);
        QVERIFY(admin);
        QCOMPARE(admin->key, QStringLiteral("k-admin"));
        QCOMPARE(admin->role, ApiKeyRole::Admin);
        QCOMPARE(admin->createdAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        QVERIFY(!admin->lastUsed);
        const auto odd = store_->apiKeyInfo(QStringLiteral("k-odd"));
        QVERIFY(odd);
        QCOMPARE(odd->role, ApiKeyRole::Read);
        QVERIFY(!odd->createdAt.isValid());
        QVERIFY(!odd->lastUsed);
        // Key lookup is case-sensitive.
        QVERIFY(!store_->apiKeyInfo(QStringLiteral("K-ADMIN")));

        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QVERIFY(store_->touchApiKey(QStringLiteral("k-admin")));
        const auto used = store_->apiKeyInfo(QStringLiteral("k-admin"));
        QVERIFY(used && used->lastUsed);
        QVERIFY(*used->lastUsed >= before && *used->lastUsed <= QDateTime::currentDateTimeUtc().addSecs(1));
        // Touching a key that is not there still reports success.
        QVERIFY(store_->touchApiKey(QStringLiteral("absente")));
    }

    void listApiKeysByRoleText()
    {
        QVERIFY(store_->ensureApiKeys());
        QString error;
        const QList<ApiKey> keys = store_->listApiKeys(&error);
        QCOMPARE(keys.size(), 3);
        // Keys are listed by role text in alphabetical order (admin, read, write), not in the
        // order they were created.
        QCOMPARE(keys.at(0).role, ApiKeyRole::Admin);
        QCOMPARE(keys.at(1).role, ApiKeyRole::Read);
        QCOMPARE(keys.at(2).role, ApiKeyRole::Write);
        QCOMPARE(keys.at(1).key, store_->apiKeyForRole(ApiKeyRole::Read));
        QVERIFY(keys.at(1).createdAt.isValid() && !keys.at(1).lastUsed);
    }

    void failuresGiveTheDriverText()
    {
        // With the table dropped, each call must fail, and its error must start with the driver's
        // message.
        QVERIFY(exec("DROP TABLE api_keys"));
        const QString missing = QStringLiteral("no such table: api_keys");
        QString error;
        QVERIFY(!store_->ensureApiKeys(&error));
        QVERIFY2(error.startsWith(missing), qPrintable(error));
        error.clear();
        QVERIFY(store_->apiKeyForRole(ApiKeyRole::Write, &error).isEmpty());
        QVERIFY2(error.startsWith(missing), qPrintable(error));
        error.clear();
        QVERIFY(!store_->apiKeyInfo(QStringLiteral("k"), &error));
        QVERIFY2(error.startsWith(missing), qPrintable(error));
        error.clear();
        QVERIFY(!store_->deleteApiKey(QStringLiteral("k"), &error));
        QVERIFY2(error.startsWith(missing), qPrintable(error));
        error.clear();
        QVERIFY(store_->listApiKeys(&error).isEmpty());
        QVERIFY2(error.startsWith(missing), qPrintable(error));
        // touchApiKey takes no error argument and reports failure only through its return value.
        QVERIFY(!store_->touchApiKey(QStringLiteral("k")));
    }

    // A role that cannot get a key stops the sequence; earlier roles keep theirs.
    void ensureStopsAtTheFailingRole()
    {
        // The added CHECK rejects any row whose role is write. So read is inserted first, write
        // fails, and admin is never tried.
        QVERIFY(exec("ALTER TABLE api_keys ADD COLUMN guard INTEGER CHECK(role <> 'write')"));
        QString error;
        QVERIFY(!store_->ensureApiKeys(&error));
        // The failure is turned into a message that names the table and quotes the CHECK clause,
        // ahead of any driver text.
        QVERIFY2(error.startsWith(QStringLiteral("Une règle de la table « api_keys » du projet (CHECK role <> 'write') "
                                                 "refuse une ligne que Kalvio y écrit.")),
                 qPrintable(error));
        QCOMPARE(rows("SELECT role FROM api_keys"), QStringList{"read"});
    }
};

KALVIO_TEST(TestApiKeyStore)
#include "tst_apikeystore.moc"

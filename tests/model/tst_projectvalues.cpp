/*
 * Table-driven QTest cases for the value conversions of project storage. They cover ISO-8601 text
 * to and from QDateTime, and colours to and from hex text. They also cover stored media paths
 * resolved against a project folder and made relative to it, a check of whether a directory lies
 * inside another, and SQL execution that reports errors. The last cases cover node folder names
 * and numbered file or media names. Each _data slot fills rows that QTest feeds, one at a time, to
 * the slot of the same name, which reads them with QFETCH. Only the local-time case changes the
 * time zone, and only the SQL case opens its own named connection, which it removes.
 */
#include "common/scopedtimezone.h"
#include "common/testregistry.h"

#include "model/node.h"
#include "model/projectpaths.h"
#include "model/sqlvalues.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Conversions between records and columns, and the paths of a project folder.
class TestProjectValues : public QObject
{
    Q_OBJECT

private slots:
    // The set column tells std::nullopt apart from an engaged but invalid QDateTime; both must
    // give a null QString, not merely an empty one.
    void dateToIsoText_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("null");
        const QDate day(2024, 5, 1);
        QTest::newRow("unset") << false << QDateTime() << QString() << true;
        QTest::newRow("set but invalid") << true << QDateTime() << QString() << true;
        // A date with a zone keeps it in the text, without conversion: UTC is written Z, and an
        // offset of 7200 seconds is written +02:00.
        QTest::newRow("utc") << true << QDateTime(day, QTime(10, 0), Qt::UTC) << "2024-05-01T10:00:00Z" << false;
        QTest::newRow("offset") << true << QDateTime(day, QTime(10, 0), Qt::OffsetFromUTC, 7200)
                                << "2024-05-01T10:00:00+02:00" << false;
        // 250 ms is dropped: the text stops at whole seconds.
        QTest::newRow("milliseconds dropped") << true << QDateTime(day, QTime(10, 0, 5, 250), Qt::UTC)
                                              << "2024-05-01T10:00:05Z" << false;
        // Year 999 is padded to four digits, as 0999.
        QTest::newRow("utc, year below 1000") << true << QDateTime(QDate(999, 1, 2), QTime(3, 4, 5), Qt::UTC)
                                              << "0999-01-02T03:04:05Z" << false;
    }
    void dateToIsoText()
    {
        QFETCH(bool, set);
        QFETCH(QDateTime, date);
        QFETCH(QString, expected);
        QFETCH(bool, null);
        const QString text = ::dateToIsoText(set ? std::optional<QDateTime>(date) : std::nullopt);
        QCOMPARE(text, expected);
        // The null flag is checked apart from the text, because QCOMPARE finds a null QString
        // equal to an empty one.
        QCOMPARE(text.isNull(), null);
    }

    void dateFromIsoText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("empty") << "" << false << QDateTime();
        QTest::newRow("null") << QString() << false << QDateTime();
        // Text that cannot be read, including empty and null text, gives std::nullopt rather than
        // an invalid date.
        QTest::newRow("no date") << "demain" << false << QDateTime();
        QTest::newRow("utc") << "2024-05-01T10:00:00Z" << true
                             << QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        // 12:00 at +02:00 is the same instant as 10:00 UTC, so the expected value is written in
        // UTC.
        QTest::newRow("offset") << "2024-05-01T12:00:00+02:00" << true
                                << QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        QTest::newRow("milliseconds") << "2024-05-01T10:00:00.500Z" << true
                                      << QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 500), Qt::UTC);
        // A day that does not exist (31 April) and a letter in the day are rejected, not rolled
        // over.
        QTest::newRow("utc, no such day") << "2024-04-31T10:00:00Z" << false << QDateTime();
        QTest::newRow("utc, not a digit") << "2024-05-0xT10:00:00Z" << false << QDateTime();
        QTest::newRow("utc, year below 1000") << "0999-12-31T23:59:59Z" << true
                                              << QDateTime(QDate(999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    }
    void dateFromIsoText()
    {
        QFETCH(QString, text);
        QFETCH(bool, set);
        QFETCH(QDateTime, expected);
        const auto date = ::dateFromIsoText(text);
        QCOMPARE(date.has_value(), set);
        // The value is read only when the optional is engaged.
        if (set)
            QCOMPARE(*date, expected);
    }

    // A column without zone is local time; one the clock skipped (written in another zone)
    // still loads, so that the next save does not erase it.
    void dateFromIsoTextReadsLocalTime()
    {
        // The expected UTC times rely on Paris rules: on 1 June, 08:30 local is summer time at
        // UTC+2, which is 06:30 UTC.
        const ScopedTimeZone paris(ScopedTimeZone::kParis);
        QCOMPARE(::dateFromIsoText(QStringLiteral("2020-06-01T08:30:00")).value_or(QDateTime()),
                 QDateTime(QDate(2020, 6, 1), QTime(6, 30), Qt::UTC));
        // On 28 March 2021 the Paris clocks jumped from 02:00 to 03:00, so 02:30 never existed
        // there; it still gives a date, here 01:30 UTC, instead of nullopt.
        QCOMPARE(::dateFromIsoText(QStringLiteral("2021-03-28T02:30:00")).value_or(QDateTime()),
                 QDateTime(QDate(2021, 3, 28), QTime(1, 30), Qt::UTC));
        // Round trip: text without a zone is read as local time and written back without a zone,
        // so a load followed by a save leaves the column as it was.
        QCOMPARE(::dateToIsoText(::dateFromIsoText(QStringLiteral("2020-06-01T08:30:00"))),
                 QStringLiteral("2020-06-01T08:30:00"));
    }

    void colorToText_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("rgb");
        QTest::addColumn<QString>("argb");
        // An invalid colour gives null strings in both forms, checked with isNull below.
        QTest::newRow("invalid") << QColor() << QString() << QString();
        QTest::newRow("default node") << QColor(0xf5, 0xf5, 0xf5) << "#f5f5f5" << "#fff5f5f5";
        // The rgb form drops alpha; the argb form puts alpha first, as 80 before 12abcd.
        QTest::newRow("half transparent") << QColor(0x12, 0xab, 0xcd, 0x80) << "#12abcd" << "#8012abcd";
        // An HSV colour is written by its RGB value: hue 0 with full saturation and value is pure
        // red.
        QTest::newRow("hsv") << QColor::fromHsv(0, 255, 255) << "#ff0000" << "#ffff0000";
    }
    void colorToText()
    {
        QFETCH(QColor, color);
        QFETCH(QString, rgb);
        QFETCH(QString, argb);
        QCOMPARE(colorToHexRgb(color), rgb);
        QCOMPARE(colorToHexRgb(color).isNull(), rgb.isNull());
        QCOMPARE(colorToHexArgb(color), argb);
        QCOMPARE(colorToHexArgb(color).isNull(), argb.isNull());
    }

    void colorFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QRgb>("rgba");
        QTest::newRow("empty") << "" << false << QRgb(0);
        QTest::newRow("unparsable") << "pas une couleur" << false << QRgb(0);
        // Text that is accepted: short #rgb, which doubles each digit, #rrggbb in either case,
        // #aarrggbb with alpha first, and SVG colour names.
        QTest::newRow("three digits") << "#abc" << true << qRgba(0xaa, 0xbb, 0xcc, 0xff);
        QTest::newRow("six digits, upper case") << "#F5F5F5" << true << qRgba(0xf5, 0xf5, 0xf5, 0xff);
        QTest::newRow("alpha first") << "#8012abcd" << true << qRgba(0x12, 0xab, 0xcd, 0x80);
        QTest::newRow("svg name") << "red" << true << qRgba(0xff, 0, 0, 0xff);
    }
    void colorFromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QRgb, rgba);
        const QColor color = ::colorFromText(text);
        QCOMPARE(color.isValid(), valid);
        // The rgba column is compared only for valid rows; for the others it is 0 and is not read.
        if (valid)
            QCOMPARE(color.rgba(), rgba);
    }

    void storedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("resource");
        const QString p = QStringLiteral("/data/proj");
        QTest::newRow("empty") << "" << "" << "" << false;
        QTest::newRow("resource") << ":/img/a.png" << ":/img/a.png" << ":/img/a.png" << true;
        QTest::newRow("qrc resource") << "qrc:/img/a.png" << "qrc:/img/a.png" << "qrc:/img/a.png" << true;
        // A resources: path is not a resource for isResourcePath, yet resolving and making it
        // relative both leave it untouched.
        QTest::newRow("built-in icon") << "resources:/res/res/kalvio.png" << "resources:/res/res/kalvio.png"
                                       << "resources:/res/res/kalvio.png" << false;
        // The qrc prefix is case-sensitive: QRC:/a.png is treated as an ordinary relative path and
        // joined onto the project folder.
        QTest::newRow("upper-case qrc is no resource") << "QRC:/a.png" << p + "/QRC:/a.png" << "QRC:/a.png" << false;
        QTest::newRow("relative") << "nodes/n1/a.png" << p + "/nodes/n1/a.png" << "nodes/n1/a.png" << false;
        QTest::newRow("absolute inside") << p + "/nodes/n1/a.png" << p + "/nodes/n1/a.png" << "nodes/n1/a.png" << false;
        // A path outside the folder is stored with .. segments, and an absolute path resolves to
        // itself.
        QTest::newRow("absolute outside") << "/data/other/a.png" << "/data/other/a.png" << "../other/a.png" << false;
        // Links are stored and loaded as they are.
        const QString link = QStringLiteral("https://example.org/report?id=1");
        QTest::newRow("web link") << link << link << link << false;
        QTest::newRow("other scheme") << "s3+ftp://host/a.pdf" << "s3+ftp://host/a.pdf" << "s3+ftp://host/a.pdf" << false;
        // A one-letter scheme is read as a drive letter, not a link; it is resolved under the
        // project with the double slash collapsed, while the stored form keeps it as given.
        QTest::newRow("one-letter scheme is a drive") << "C://x/a.png" << p + "/C:/x/a.png" << "C://x/a.png" << false;
    }
    void storedPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, resolved);
        QFETCH(QString, relative);
        QFETCH(bool, resource);
        const QString project = QStringLiteral("/data/proj");
        QCOMPARE(isResourcePath(path), resource);
        // Only relative paths, resources, empty paths and links are checked against the resolved
        // column; any other absolute path must resolve to itself.
        if (QDir::isRelativePath(path) || resource || path.isEmpty() || isLinkPath(path))
            QCOMPARE(resolveProjectPath(path, project), resolved);
        else
            QCOMPARE(resolveProjectPath(path, project), path);
        QCOMPARE(projectRelativePath(path, project), relative);
    }

    void relativeToProjectUsesAbsoluteForm()
    {
        QCOMPARE(relativeToProject(QStringLiteral("/data/proj/nodes/x/a.png"), QStringLiteral("/data/proj")),
                 QStringLiteral("nodes/x/a.png"));
        const QString cwdRelative = QStringLiteral("some/file.txt");
        // A relative input is read against the current directory, so relative to that directory it
        // comes back unchanged.
        QCOMPARE(relativeToProject(cwdRelative, QDir::currentPath()), cwdRelative);
    }

    void isInsideDir()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString proj = tmp.filePath(QStringLiteral("proj"));
        QVERIFY(QDir().mkpath(proj + "/nodes/a"));
        QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("proj2"))));
        QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("outside"))));
        // A symlink inside nodes that points to a folder outside the project.
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("outside")), proj + "/nodes/link"));

        QVERIFY(::isInsideDir(proj, proj));
        QVERIFY(::isInsideDir(proj + "/nodes/a", proj));
        // Dot-dot segments are resolved before comparing, so this spelling is still inside.
        QVERIFY(::isInsideDir(proj + "/nodes/../nodes/a", proj));
        QVERIFY(!::isInsideDir(tmp.filePath(QStringLiteral("proj2")), proj));
        // A path that does not exist, or a missing parent folder, gives false.
        QVERIFY(!::isInsideDir(proj + "/nodes/missing", proj));
        QVERIFY(!::isInsideDir(proj, tmp.filePath(QStringLiteral("missing"))));
        // The link's target counts, not its spelling: a link inside the folder that leads outside
        // is not inside.
        QVERIFY(!::isInsideDir(proj + "/nodes/link", proj));
        QVERIFY(!::isInsideDir(proj + "/nodes/a/../../../outside", proj));
    }

    void execSqlReportingWritesStatementAndDriverText()
    {
        // A named connection keeps this database apart from the default connection and from any
        // other test's.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("values-test"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        {
            QSqlQuery query(db);
            QString error;
            QVERIFY(execSqlReporting(query, "CREATE TABLE t(x)", &error));
            QVERIFY(error.isEmpty());
            QVERIFY(!execSqlReporting(query, "SELECT nope FROM t", &error));
            // The error text starts with the statement in brackets, followed by the driver's
            // message.
            QVERIFY2(error.startsWith(QLatin1String("[SELECT nope FROM t] no such column: nope")), qPrintable(error));
            // A null error pointer is accepted; the failure still shows in the return value.
            QVERIFY(!execSqlReporting(query, "SELECT nope FROM t", nullptr));
        }
        db.close();
        // The handle is cleared before removeDatabase, because Qt warns about removing a
        // connection that a QSqlDatabase still uses.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("values-test"));
    }

    // A node's folder is named by its id; only an id that would leave "nodes" or cannot be a
    // file name gets another name, which stays inside "nodes".
    void nodeFolderName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("kept");
        QTest::newRow("uuid") << "3f2504e0-4f89-41d3-9a0c-0305e82c3301" << true;
        QTest::newRow("braced uuid") << "{3f2504e0-4f89-41d3-9a0c-0305e82c3301}" << true;
        QTest::newRow("plain word") << "Node_1.a-b" << true;
        QTest::newRow("accents") << "nœud-é" << true;
        QTest::newRow("blanks") << " serveur C2 " << true;
        // Characters that some file systems forbid are kept; only empty or dot names, separators,
        // NUL and names that are too long are renamed.
        QTest::newRow("other characters") << "a~b:c*d?e|f\"g<h>" << true;
        QTest::newRow("three dots") << "..." << true;
        QTest::newRow("trailing dot") << "abc." << true;
        // é takes two bytes in UTF-8: 127 of them plus 'a' make 255 bytes, which is kept, while
        // 128 of them make 256 bytes, which is renamed.
        QTest::newRow("255 bytes") << QString(127, QChar(0xe9)) + QLatin1Char('a') << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("climbing") << "../../etc" << false;
        QTest::newRow("separator") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("absolute") << "/tmp/x" << false;
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
        QTest::newRow("256 bytes") << QString(128, QChar(0xe9)) << false;
    }
    void nodeFolderName()
    {
        QFETCH(QString, id);
        QFETCH(bool, kept);
        const QString name = ::nodeFolderName(id);
        // The same id always gives the same name, so a folder can be found again from its id.
        QCOMPARE(::nodeFolderName(id), name);
        if (kept) {
            QCOMPARE(name, id);
            return;
        }
        // A renamed folder holds a '~' and only letters, digits, '-', '_' and '~', so it cannot
        // contain a separator or be . or ...
        QVERIFY(name.contains(QLatin1Char('~')));
        QVERIFY(name != QLatin1String(".") && name != QLatin1String(".."));
        for (QChar c : name)
            QVERIFY2(c.isLetterOrNumber() || QStringLiteral("-_~").contains(c), qPrintable(name));
    }

    void nodeFolderNamesOfDistinctIdsDiffer()
    {
        const QStringList ids = {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a:b"),
                                 QStringLiteral("a_b"), QStringLiteral(""), QStringLiteral(" "),
                                 QStringLiteral(".."), QStringLiteral("...")};
        QSet<QString> names;
        for (const QString &id : ids)
            names.insert(::nodeFolderName(id));
        // Eight ids give eight names: renaming never merges a/b or a\b with kept ids such as a_b,
        // nor "" with " ", nor .. with ....
        QCOMPARE(names.size(), ids.size());
    }

    void uniqueFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "report.pdf" << QStringList{"other.pdf"} << "report.pdf";
        QTest::newRow("taken") << "report.pdf" << QStringList{"report.pdf"} << "report (2).pdf";
        // Taken names are compared without case, but the result keeps the case it was given.
        QTest::newRow("taken in other case") << "Report.PDF" << QStringList{"report.pdf"} << "Report (2).PDF";
        QTest::newRow("next free") << "report.pdf" << QStringList{"report.pdf", "report (2).pdf"} << "report (3).pdf";
        // The number goes before the last suffix only, so a.tar.gz becomes a.tar (2).gz.
        QTest::newRow("last suffix") << "a.tar.gz" << QStringList{"a.tar.gz"} << "a.tar (2).gz";
        QTest::newRow("no suffix") << "README" << QStringList{"readme"} << "README (2)";
        // The leading dot of a hidden file is not a suffix, so the number goes at the end.
        QTest::newRow("hidden file") << ".env" << QStringList{".env"} << ".env (2)";
    }
    void uniqueFileName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QCOMPARE(::uniqueFileName(name, QSet<QString>(taken.cbegin(), taken.cend())), expected);
    }

    // File and media names often hold percent-encoded bytes ("%2C", "%3A"): the number
    // added to a taken name must not be read into them.
    void numberedNamesKeepPercentSigns_data()
    {
        QTest::addColumn<bool>("media");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Each expected name keeps %1, %2C or %3 as written and adds the number only before the
        // suffix, or at the end when there is none.
        QTest::newRow("file %3") << false << "x%3.txt" << "x%3 (2).txt";
        QTest::newRow("file %2C") << false << "a%2Cb.pdf" << "a%2Cb (2).pdf";
        QTest::newRow("file %1") << false << "a%1.pdf" << "a%1 (2).pdf";
        QTest::newRow("file %1 without suffix") << false << "%1%2" << "%1%2 (2)";
        QTest::newRow("media %2C") << true << "a%2Cb" << "a%2Cb (2)";
        QTest::newRow("media %1") << true << "a%1" << "a%1 (2)";
        QTest::newRow("media %3") << true << "%3 x" << "%3 x (2)";
    }
    void numberedNamesKeepPercentSigns()
    {
        QFETCH(bool, media);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        if (media) {
            Media taken;
            taken.name = name;
            QCOMPARE(::freeMediaName({taken}, name), expected);
        } else {
            // The taken set holds the name in lower case, like the taken lists of the
            // uniqueFileName rows.
            QCOMPARE(::uniqueFileName(name, {name.toLower()}), expected);
        }
    }
};

KALVIO_TEST(TestProjectValues)
#include "tst_projectvalues.moc"

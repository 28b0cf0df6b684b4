/*
 * Tests the checks on text and date-times that come from outside the store. unstorableCharacter
 * gives the code of the first character that cannot be stored, or -1 if there is none.
 * jsonTextRefusal walks a JSON object and returns a French refusal that names the path of the
 * first bad string, or an empty string. readIsoInstant reads ISO text, taking a time without a
 * zone as local time. The time rows are read under a scoped Paris zone.
 */
#include "common/scopedtimezone.h"
#include "common/testregistry.h"

#include "model/storabletext.h"
#include "model/validityrange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The two rules for what comes from elsewhere: texts that cannot be kept are refused by name,
// date-times without a zone are local time.
class TestStorableText : public QObject
{
    Q_OBJECT

private slots:
    void unstorableCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::newRow("plain") << QStringLiteral("abc é") << -1;
        QTest::newRow("control characters are kept") << QStringLiteral("a\tb\x01\x7f") << -1;
        QTest::newRow("a whole pair") << QString::fromUtf8("a\xF0\x9F\x98\x80") << -1;
        // A NUL is reported as 0, so -1 is the only value that means nothing was found.
        QTest::newRow("NUL") << QString(QStringLiteral("ab") + QChar(0) + QStringLiteral("c")) << 0;
        QTest::newRow("high alone, then a letter") << QString(QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b")) << 0xd800;
        QTest::newRow("high alone at the end") << QString(QStringLiteral("a") + QChar(0xdbff)) << 0xdbff;
        // A low half with no high half before it is alone too.
        QTest::newRow("low alone") << QString(QStringLiteral("a") + QChar(0xdc00) + QStringLiteral("b")) << 0xdc00;
        // The first high is followed by another high, so it stands alone and is reported; the
        // second high pairs with the low.
        QTest::newRow("two highs") << QString(QChar(0xd800)) + QChar(0xd800) + QChar(0xdc00) << 0xd800;
    }
    void unstorableCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, found);
        QCOMPARE(unstorableCharacter(text), found);
    }

    void refusalsNameTheText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("nothing to refuse") << QByteArray(R"({"a":["x",{"b":"y"}],"n":1,"z":null})") << QString();
        QTest::newRow("a member")
            << QByteArray(R"({"label":"nul\u0000x"})")
            << "« label » refusé : le texte contient un caractère nul (U+0000), que Kalvio ne pourrait pas relire après "
               "l'avoir enregistré. Retirez ce caractère.";
        // Paths join member names with dots and list items with [index]; here index 1 is the
        // object inside the list "k".
        QTest::newRow("deep in lists and objects")
            << QByteArray(R"({"attrs":{"k":["ok",{"v":"a\ud800b"}]}})")
            << "« attrs.k[1].v » refusé : le texte contient une moitié isolée de paire de substitution UTF-16 (U+D800), "
               "qui ne forme aucun caractère et ne peut pas être enregistrée. Retirez-la ou remplacez-la par le "
               "caractère voulu.";
        // The NUL is in a member's name rather than its value, and the path shows it as U+FFFD.
        QTest::newRow("a member's name, shown with a replacement character")
            << QByteArray(R"({"attrs":{"k\u0000":"v"}})") << QStringLiteral("« attrs.k\uFFFD » refusé : le texte contient un caractère nul");
    }
    void refusalsNameTheText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, refusal);
        const QString found = jsonTextRefusal(QJsonDocument::fromJson(json).object());
        // Only a prefix is compared, so the tail of each message need not be spelled out; an empty
        // expected refusal means none may be returned.
        QVERIFY2(refusal.isEmpty() ? found.isEmpty() : found.startsWith(refusal), qPrintable(found));
    }

    void instantsFromElsewhere_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant"); // invalid: the text does not read
        QTest::addColumn<int>("spec");
        const QDate day(2020, 1, 1);
        const int local = Qt::LocalTime;
        // Paris is at +01:00 in January, so 12:00 local is 11:00 UTC.
        QTest::newRow("no zone: local time") << "2020-01-01T12:00:00" << QDateTime(day, QTime(11, 0), Qt::UTC) << local;
        // Summer time is +02:00: 12:00 local becomes 10:00 UTC.
        QTest::newRow("no zone, in summer") << "2020-07-01T12:00:00" << QDateTime(QDate(2020, 7, 1), QTime(10, 0), Qt::UTC)
                                             << local;
        QTest::newRow("no zone, milliseconds") << "2020-01-01T12:00:00.250"
                                               << QDateTime(day, QTime(11, 0, 0, 250), Qt::UTC) << local;
        QTest::newRow("no zone, a blank for T") << " 2020-01-01 12:00 " << QDateTime(day, QTime(11, 0), Qt::UTC) << local;
        // A bare date is local midnight, which is 2019-12-31 23:00 UTC.
        QTest::newRow("a day alone: its start in local time")
            << "2020-01-01" << QDateTime(QDate(2019, 12, 31), QTime(23, 0), Qt::UTC) << local;
        // Qt does not read a local time the clock skipped: it is taken with the offset before the
        // skip (02:30 at +01:00), so 03:30 once the clock has moved.
        QTest::newRow("the hour Paris skips") << "2021-03-28T02:30:00"
                                              << QDateTime(QDate(2021, 3, 28), QTime(1, 30), Qt::UTC) << local;
        // The last millisecond of the skipped hour still takes the +01:00 offset, giving
        // 01:59:59.999 UTC.
        QTest::newRow("the hour Paris skips, milliseconds")
            << "2021-03-28T02:59:59.999" << QDateTime(QDate(2021, 3, 28), QTime(1, 59, 59, 999), Qt::UTC) << local;
        // 02:30 happens twice; the first pass is at +02:00, so it is 00:30 UTC.
        QTest::newRow("the hour Paris repeats: its first pass")
            << "2021-10-31T02:30:00" << QDateTime(QDate(2021, 10, 31), QTime(0, 30), Qt::UTC) << local;
        QTest::newRow("Z") << "2020-01-01T12:00:00Z" << QDateTime(day, QTime(12, 0), Qt::UTC) << int(Qt::UTC);
        // 12:00+02:00 is 10:00 UTC, and the spec stays OffsetFromUTC rather than becoming local
        // time.
        QTest::newRow("an offset is kept") << "2020-01-01T12:00:00+02:00" << QDateTime(day, QTime(10, 0), Qt::UTC)
                                           << int(Qt::OffsetFromUTC);
        // In the rows that do not read, the spec of 0 is never checked, because the spec is only
        // compared for valid instants.
        QTest::newRow("no such day") << "2021-02-29T12:00:00" << QDateTime() << 0;
        QTest::newRow("no such hour") << "2021-03-28T25:30:00" << QDateTime() << 0;
        QTest::newRow("not a date") << "demain" << QDateTime() << 0;
        QTest::newRow("empty") << "" << QDateTime() << 0;
    }
    // Read at Paris: a time without zone is Paris time.
    void instantsFromElsewhere()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        QFETCH(int, spec);
        // Pinning the zone makes the expected UTC values hold on any machine.
        const ScopedTimeZone paris(ScopedTimeZone::kParis);
        const QDateTime read = readIsoInstant(text);
        QCOMPARE(read.isValid(), instant.isValid());
        if (instant.isValid()) {
            // Comparing in UTC makes instants with different specs equal; the spec is then checked
            // on its own.
            QCOMPARE(read.toUTC(), instant);
            QCOMPARE(int(read.timeSpec()), spec);
        }
    }
};

KALVIO_TEST(TestStorableText)
#include "tst_storabletext.moc"

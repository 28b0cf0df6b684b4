#include "common/scopedtimezone.h"
#include "common/testregistry.h"

#include "model/storabletext.h"
#include "model/validityrange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The two rules for what comes from elsewhere: texts that cannot be kept are refused by name,
// date-times without a zone are in UTC.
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
        QTest::newRow("NUL") << QString(QStringLiteral("ab") + QChar(0) + QStringLiteral("c")) << 0;
        QTest::newRow("high alone, then a letter") << QString(QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b")) << 0xd800;
        QTest::newRow("high alone at the end") << QString(QStringLiteral("a") + QChar(0xdbff)) << 0xdbff;
        QTest::newRow("low alone") << QString(QStringLiteral("a") + QChar(0xdc00) + QStringLiteral("b")) << 0xdc00;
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
        QTest::newRow("deep in lists and objects")
            << QByteArray(R"({"attrs":{"k":["ok",{"v":"a\ud800b"}]}})")
            << "« attrs.k[1].v » refusé : le texte contient une moitié isolée de paire de substitution UTF-16 (U+D800), "
               "qui ne forme aucun caractère et ne peut pas être enregistrée. Retirez-la ou remplacez-la par le "
               "caractère voulu.";
        QTest::newRow("a member's name, shown with a replacement character")
            << QByteArray(R"({"attrs":{"k\u0000":"v"}})") << QStringLiteral("« attrs.k\uFFFD » refusé : le texte contient un caractère nul");
    }
    void refusalsNameTheText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, refusal);
        const QString found = jsonTextRefusal(QJsonDocument::fromJson(json).object());
        QVERIFY2(refusal.isEmpty() ? found.isEmpty() : found.startsWith(refusal), qPrintable(found));
    }

    void instantsFromElsewhere_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");
        const QDate day(2020, 1, 1);
        QTest::newRow("no zone: UTC") << "2020-01-01T12:00:00" << QDateTime(day, QTime(12, 0), Qt::UTC);
        QTest::newRow("no zone, milliseconds") << "2020-01-01T12:00:00.250" << QDateTime(day, QTime(12, 0, 0, 250), Qt::UTC);
        QTest::newRow("no zone, a blank for T") << " 2020-01-01 12:00 " << QDateTime(day, QTime(12, 0), Qt::UTC);
        QTest::newRow("a day alone: its start in UTC") << "2020-01-01" << QDateTime(day, QTime(0, 0), Qt::UTC);
        QTest::newRow("the hour Paris skips") << "2021-03-28T02:30:00"
                                              << QDateTime(QDate(2021, 3, 28), QTime(2, 30), Qt::UTC);
        QTest::newRow("Z") << "2020-01-01T12:00:00Z" << QDateTime(day, QTime(12, 0), Qt::UTC);
        QTest::newRow("an offset is kept") << "2020-01-01T12:00:00+02:00"
                                           << QDateTime(day, QTime(12, 0), Qt::OffsetFromUTC, 7200);
        QTest::newRow("not a date") << "demain" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    // The same instant under Paris as under UTC (the test environment's zone).
    void instantsFromElsewhere()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        const ScopedTimeZone paris(ScopedTimeZone::kParis);
        const QDateTime read = readIsoInstant(text);
        QCOMPARE(read.isValid(), instant.isValid());
        if (instant.isValid()) {
            QCOMPARE(read, instant);
            QCOMPARE(read.timeSpec(), instant.timeSpec());
        }
    }
};

KALVIO_TEST(TestStorableText)
#include "tst_storabletext.moc"

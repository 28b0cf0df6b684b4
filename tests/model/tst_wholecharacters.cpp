/*
 * Checks firstCharacters and lastCharacters against a table. Each row gives a text, a count of
 * UTF-16 units and the expected head and tail, and cuts() compares both functions on that row. The
 * rows put a two-unit emoji before, after, across and inside the cut, and add counts of zero and
 * counts beyond the text's length.
 */
#include "common/testregistry.h"

#include "model/wholecharacters.h"

#include <QTest>

// Cuts to the first or last units of a text: a character beyond U+FFFF (two units) that the cut
// would part is left out whole, never halved.
class TestWholeCharacters : public QObject
{
    Q_OBJECT

private slots:
    void cuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        const QString e = QStringLiteral("😀");
        QTest::newRow("no pair") << QStringLiteral("abcdef") << 3 << QStringLiteral("abc") << QStringLiteral("def");
        QTest::newRow("pair in the middle, both cuts inside it")
            << "ab" + e + "cd" << 3 << QStringLiteral("ab") << QStringLiteral("cd");
        QTest::newRow("pair in the middle, cuts beside it") << "ab" + e + "cd" << 2 << QStringLiteral("ab") << QStringLiteral("cd");
        QTest::newRow("pair in the middle, kept by both") << "ab" + e + "cd" << 4 << "ab" + e << e + "cd";
        // With count 1 the head would hold only the pair's first unit, so it comes back empty,
        // while the tail takes the one unit "c".
        QTest::newRow("pair first") << e + "abc" << 1 << QString() << QStringLiteral("c");
        QTest::newRow("pair last") << "abc" + e << 4 << QStringLiteral("abc") << "bc" + e;
        QTest::newRow("pair last, one unit") << "abc" + e << 1 << QStringLiteral("a") << QString();
        // With count 3 of four units, each side keeps one whole pair, since a third unit would
        // halve the other pair.
        QTest::newRow("two pairs") << e + e << 3 << e << e;
        QTest::newRow("whole text") << "a" + e << 3 << "a" + e << "a" + e;
        QTest::newRow("nothing") << "a" + e << 0 << QString() << QString();
    }

    void cuts()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QCOMPARE(firstCharacters(text, count), first);
        QCOMPARE(lastCharacters(text, count), last);
    }
};

KALVIO_TEST(TestWholeCharacters)
#include "tst_wholecharacters.moc"

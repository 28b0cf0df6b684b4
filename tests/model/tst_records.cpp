/*
 * Checks the plain record types of the model: the defaults of a new node and relation, that
 * copying a node gives independent lists, how a validity range decides overlap with a query
 * interval, and how shape, direction and API role words are read and written. The range and word
 * tests are data-driven. Each *_data slot fills a QTest table, and the slot of the same name
 * without the suffix fetches one row at a time and compares a single result.
 */
#include "common/testregistry.h"

#include "model/apikey.h"
#include "model/edge.h"
#include "model/graph.h"
#include "model/node.h"

#include <QTest>

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        // A node's type is an empty but non-null string, so code that tests isNull and code that
        // tests isEmpty both see a set, blank type; the default colour is also required to be held
        // in RGB spec, not only to compare equal.
        const Node n;
        QVERIFY(!n.type.isNull());
        QVERIFY(n.type.isEmpty());
        QCOMPARE(n.shape, NodeShape::Circle);
        QCOMPARE(n.color, QColor(QStringLiteral("#f5f5f5")));
        QCOMPARE(n.color.spec(), QColor::Rgb);
        QCOMPARE(n.size, 1.0);
        QVERIFY(n.showLabel && n.visible);
        QVERIFY(!n.anchored && !n.isGroup && !n.hypothesis && !n.isInvestigationLink);
        // Neither map coordinate is set on a new node.
        QVERIFY(!n.geoLat && !n.geoLon);

        const Edge e;
        QVERIFY(e.showLabel && e.visible && !e.hypothesis);
        QVERIFY(!e.type.isNull());
        QCOMPARE(e.direction, EdgeDirection::Directed);
        // A relation has no colour of its own by default: its QColor is invalid, unlike a node's.
        QVERIFY(!e.color.isValid());
        QCOMPARE(e.width, 1.8);
    }

    // Copying a Node must copy its attribute, media and group-member lists: editing the copy in
    // place or appending to it leaves the original alone. Example: b's first value becomes changed
    // while a's stays v, and a keeps one member after b gets a second.
    void copiesAreIndependent()
    {
        Node a;
        a.attrs.append({QStringLiteral("1"), QStringLiteral("k"), QStringLiteral("v")});
        a.groupMembers << QStringLiteral("m");
        Node b = a;
        b.attrs[0].value = QStringLiteral("changed");
        b.medias.append(Media{});
        b.groupMembers << QStringLiteral("n");
        QCOMPARE(a.attrs.first().value, QStringLiteral("v"));
        QVERIFY(a.medias.isEmpty());
        QCOMPARE(a.groupMembers.size(), 1);
    }

    void overlaps_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("expected");
        // Prefix for instants on one day; each row adds the time of day.
        const QString d = QStringLiteral("2024-05-01T");
        // A query bound that does not parse, as x or an empty string, makes the query overlap,
        // even though its other bound lies past the range's end.
        QTest::newRow("invalid from") << d + "10:00:00" << d + "12:00:00" << "x" << d + "13:00:00" << true;
        QTest::newRow("invalid to") << d + "10:00:00" << d + "12:00:00" << d + "13:00:00" << "" << true;
        // Bounds are inclusive: a query starting exactly at the range's end, or ending exactly at
        // its start, overlaps, while a one-minute gap, as in after and before, does not.
        QTest::newRow("ends at from") << d + "10:00:00" << d + "12:00:00" << d + "12:00:00" << d + "13:00:00" << true;
        QTest::newRow("starts at to") << d + "10:00:00" << d + "12:00:00" << d + "08:00:00" << d + "10:00:00" << true;
        QTest::newRow("after") << d + "10:00:00" << d + "12:00:00" << d + "12:01:00" << d + "13:00:00" << false;
        QTest::newRow("before") << d + "10:00:00" << d + "12:00:00" << d + "08:00:00" << d + "09:59:00" << false;
        // An empty start or end leaves that side unset, so the range runs without limit that way:
        // a query in 2999 overlaps a range with no end, one from 1900 a range with no start.
        QTest::newRow("open end") << d + "10:00:00" << "" << "2999-01-01T00:00:00" << "2999-01-02T00:00:00" << true;
        QTest::newRow("open end, before") << d + "10:00:00" << "" << d + "08:00:00" << d + "09:00:00" << false;
        QTest::newRow("open start") << "" << d + "12:00:00" << "1900-01-01T00:00:00" << d + "12:00:00" << true;
        QTest::newRow("open start, after") << "" << d + "12:00:00" << d + "12:00:01" << d + "13:00:00" << false;
        QTest::newRow("no bounds") << "" << "" << d + "12:00:00" << d + "13:00:00" << true;
    }

    void overlaps()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, expected);
        // Empty strings leave a bound unset rather than assigning an invalid QDateTime; the query
        // bounds are always parsed, so an empty or malformed one reaches overlaps as an invalid
        // QDateTime.
        ValidityRange r;
        if (!start.isEmpty())
            r.start = QDateTime::fromString(start, Qt::ISODate);
        if (!end.isEmpty())
            r.end = QDateTime::fromString(end, Qt::ISODate);
        QCOMPARE(r.overlaps(QDateTime::fromString(from, Qt::ISODate), QDateTime::fromString(to, Qt::ISODate)),
                 expected);
    }

    void invalidBoundSortsFirst()
    {
        // The clipboard may give a set but invalid start: it orders before every valid instant.
        ValidityRange r;
        r.start = QDateTime();
        QVERIFY(r.overlaps(QDateTime::fromString("2020-01-01T00:00:00", Qt::ISODate),
                           QDateTime::fromString("2020-01-02T00:00:00", Qt::ISODate)));
    }

    void shapeWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("shape");
        // Shape words are trimmed and matched without regard to case, in French and English
        // spellings; words that match no shape, such as rect or the empty string, give 0, the
        // circle.
        QTest::newRow("carré padded") << QStringLiteral("  Carré ") << 1;
        QTest::newRow("carre") << "carre" << 1;
        QTest::newRow("square") << "square" << 1;
        QTest::newRow("triangle") << "Triangle" << 2;
        QTest::newRow("pentagon") << "pentagon" << 3;
        QTest::newRow("pentagone") << "pentagone" << 3;
        QTest::newRow("hexagone") << "HEXAGONE" << 4;
        QTest::newRow("OCTAGON") << "OCTAGON" << 5;
        QTest::newRow("octogone") << "octogone" << 5;
        QTest::newRow("circle") << "circle" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("rect") << "rect" << 0;
    }

    void shapeWords()
    {
        QFETCH(QString, word);
        QFETCH(int, shape);
        QCOMPARE(int(shapeFromName(word)), shape);
        // Every stored word reads back as its shape.
        QCOMPARE(shapeFromName(shapeName(NodeShape(shape))), NodeShape(shape));
    }

    void directionWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("direction");
        // Direction words, unlike shape and role words, must match exactly: Directed with a
        // capital or with a leading blank is not recognised and, like none and the empty string,
        // gives 3.
        QTest::newRow("directed") << "directed" << 0;
        QTest::newRow("Directed") << "Directed" << 3;
        QTest::newRow("leading blank") << " directed" << 3;
        QTest::newRow("directed_inv") << "directed_inv" << 1;
        QTest::newRow("undirected") << "undirected" << 2;
        QTest::newRow("none") << "none" << 3;
        QTest::newRow("empty") << "" << 3;
    }

    void directionWords()
    {
        QFETCH(QString, word);
        QFETCH(int, direction);
        QCOMPARE(int(directionFromName(word)), direction);
    }

    void storedWordsOutOfRange()
    {
        // A number outside the enum still gives a stored word: the circle's word for shapes, none
        // for directions and read for roles.
        QCOMPARE(shapeName(NodeShape(9)), QStringLiteral("cercle"));
        QCOMPARE(directionName(EdgeDirection(7)), QStringLiteral("none"));
        QCOMPARE(apiRoleName(ApiKeyRole(7)), QStringLiteral("read"));
    }

    void roleWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("role");
        // Role text is trimmed and matched without regard to case, so Admin with a trailing blank
        // gives 2; unknown and empty text give 0, read.
        QTest::newRow("read") << "read" << 0;
        QTest::newRow("write") << "write" << 1;
        QTest::newRow("Admin padded") << "Admin " << 2;
        QTest::newRow("unknown") << "root" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void roleWords()
    {
        QFETCH(QString, text);
        QFETCH(int, role);
        QCOMPARE(int(apiRoleFromName(text)), role);
    }
};

KALVIO_TEST(TestRecords)
#include "tst_records.moc"

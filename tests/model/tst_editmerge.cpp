#include "common/testregistry.h"

#include "model/editmerge.h"

#include <QTest>

// An editor's result written over a record that another hand changed while the editor was open:
// lists item by item, and the same merge made twice gives what it gave once (it is made again
// after changes held back behind a task).

namespace {

// "k=v,k=w,x=1" as attributes, in order.
QList<Attribute> attrs(const QString &text)
{
    QList<Attribute> list;
    for (const QString &pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        list.append(Attribute{QString(), pair.left(eq), pair.mid(eq + 1)});
    }
    return list;
}

QString text(const QList<Attribute> &list)
{
    QStringList pairs;
    for (const Attribute &a : list)
        pairs << a.key + QLatin1Char('=') + a.value;
    return pairs.join(QLatin1Char(','));
}

// "name:description,name:description" as medias, in order.
QList<Media> medias(const QString &text)
{
    QList<Media> list;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Media m;
        m.name = item.section(QLatin1Char(':'), 0, 0);
        m.description = item.section(QLatin1Char(':'), 1);
        m.file = QStringLiteral("nodes/n/medias/") + m.name;
        list.append(m);
    }
    return list;
}

QString text(const QList<Media> &list)
{
    QStringList items;
    for (const Media &m : list)
        items << m.name + QLatin1Char(':') + m.description;
    return items.join(QLatin1Char(','));
}

} // namespace

class TestEditMerge : public QObject
{
    Q_OBJECT

private slots:
    void attributes_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("merged");
        QTest::newRow("nobody else: the editor's list, its order included") << "a=1,b=2" << "a=1,b=2" << "b=2,c=3,a=1" << "b=2,c=3,a=1";
        QTest::newRow("nothing edited keeps the other hand's") << "a=1" << "a=9,y=1" << "a=1" << "a=9,y=1";
        QTest::newRow("both added a key") << "a=1" << "a=1,y=1" << "a=1,z=2" << "a=1,y=1,z=2";
        QTest::newRow("the analyst removed one, the other hand added one") << "a=1,b=2" << "a=1,b=2,y=1" << "a=1" << "a=1,y=1";
        QTest::newRow("the other hand removed one, the analyst added one") << "a=1,b=2" << "a=1" << "a=1,b=2,z=2" << "a=1,z=2";
        QTest::newRow("the same key changed by both: the analyst's") << "a=1,b=2" << "a=api,b=2" << "a=analyste,b=2" << "a=analyste,b=2";
        QTest::newRow("a changed key keeps its place") << "a=1,b=2" << "y=1,a=1,b=2" << "a=1,b=3" << "y=1,a=1,b=3";
        QTest::newRow("repeated key: its values go together") << "k=1,k=2" << "k=1,k=2,y=1" << "k=1,k=3" << "k=1,k=3,y=1";
    }
    void attributes()
    {
        QFETCH(QString, before);
        QFETCH(QString, target);
        QFETCH(QString, edited);
        QFETCH(QString, merged);
        QList<Attribute> record = attrs(target);
        mergeAttributeEdit(record, attrs(before), attrs(before), attrs(edited));
        QCOMPARE(text(record), merged);
        mergeAttributeEdit(record, attrs(before), attrs(before), attrs(edited));
        QCOMPARE(text(record), merged);
    }

    void medias_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("merged");
        QTest::newRow("nobody else: the editor's list") << "doc:d" << "doc:d" << "doc:x,new:n" << "doc:x,new:n";
        QTest::newRow("an upload meanwhile, a media removed by the analyst") << "doc:d" << "doc:d,up:u" << "" << "up:u";
        QTest::newRow("an upload meanwhile, a media changed by the analyst") << "doc:d,b:b" << "doc:d,b:b,up:u" << "doc:x,b:b" << "doc:x,b:b,up:u";
        QTest::newRow("removed meanwhile, changed by the analyst: not brought back") << "doc:d,b:b" << "b:b" << "doc:x,b:b" << "b:b";
        QTest::newRow("renamed by the analyst") << "doc:d" << "up:u,doc:d" << "rapport:d" << "up:u,rapport:d";
    }
    void medias()
    {
        QFETCH(QString, before);
        QFETCH(QString, target);
        QFETCH(QString, edited);
        QFETCH(QString, merged);
        QList<Media> record = ::medias(target);
        mergeMediaEdit(record, ::medias(before), ::medias(before), ::medias(edited));
        QCOMPARE(text(record), merged);
        mergeMediaEdit(record, ::medias(before), ::medias(before), ::medias(edited));
        QCOMPARE(text(record), merged);
    }

    // Within one media, field by field: a new file uploaded meanwhile and the analyst's tags.
    void mediaFields()
    {
        const QList<Media> before = ::medias(QStringLiteral("doc:d"));
        QList<Media> record = before;
        record[0].file = QStringLiteral("nodes/n/medias/doc (2).txt");
        record[0].sha256 = QStringLiteral("abc");
        QList<Media> edited = before;
        edited[0].tags = QStringLiteral("analyste");
        mergeMediaEdit(record, before, before, edited);
        QCOMPARE(record.size(), 1);
        QCOMPARE(record[0].file, QStringLiteral("nodes/n/medias/doc (2).txt"));
        QCOMPARE(record[0].sha256, QStringLiteral("abc"));
        QCOMPARE(record[0].tags, QStringLiteral("analyste"));
    }

    // A relation: what the editor gives back unchanged (a trimmed label) is not taken for the
    // analyst's, the map follows the list, the ends stay unless the analyst moved them.
    void relation()
    {
        Edge before;
        before.id = QStringLiteral("e");
        before.src = QStringLiteral("a");
        before.dst = QStringLiteral("b");
        before.label = QStringLiteral(" lien ");
        before.attrs = attrs(QStringLiteral("k=1"));
        before.attrMap = {{QStringLiteral("k"), QStringLiteral("1")}};
        Edge unchanged = before;
        unchanged.label = QStringLiteral("lien");
        Edge edited = unchanged;
        edited.type = QStringLiteral("HEBERGE");
        edited.attrs = attrs(QStringLiteral("k=1,z=2"));
        edited.attrMap.insert(QStringLiteral("z"), QStringLiteral("2"));

        Edge record = before;
        record.label = QStringLiteral("api");
        record.dst = QStringLiteral("c");
        record.attrs = attrs(QStringLiteral("k=1,y=1"));
        record.attrMap.insert(QStringLiteral("y"), QStringLiteral("1"));
        for (int twice = 0; twice < 2; ++twice) {
            applyEdgeEdit(record, before, unchanged, edited);
            QCOMPARE(record.label, QStringLiteral("api"));
            QCOMPARE(record.type, QStringLiteral("HEBERGE"));
            QCOMPARE(record.src, QStringLiteral("a"));
            QCOMPARE(record.dst, QStringLiteral("c"));
            QCOMPARE(text(record.attrs), QStringLiteral("k=1,y=1,z=2"));
            QCOMPARE(record.attrMap.keys(), (QStringList{QStringLiteral("k"), QStringLiteral("y"), QStringLiteral("z")}));
        }
    }
};

KALVIO_TEST(TestEditMerge)
#include "tst_editmerge.moc"

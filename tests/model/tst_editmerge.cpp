#include "common/graphfixtures.h"
#include "common/testregistry.h"

#include "model/editmerge.h"

#include <QTest>

// An editor's result written over a record that another hand changed while the editor was open:
// lists item by item, and the same merge made twice gives what it gave once (it is made again
// after changes held back behind a task).

namespace {

// "k=v,k=w,x=1" as attributes, in order; "#r1:k=v" gives the row the id r1.
QList<Attribute> attrs(const QString &text)
{
    QList<Attribute> list;
    for (QString pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString id;
        if (pair.startsWith(QLatin1Char('#'))) {
            id = pair.mid(1).section(QLatin1Char(':'), 0, 0);
            pair = pair.section(QLatin1Char(':'), 1);
        }
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        list.append(Attribute{id, pair.left(eq), pair.mid(eq + 1)});
    }
    return list;
}

// A relation's attributes, its map as the store reads it back (the first row of a key).
Edge relationWith(const QString &text)
{
    Edge e;
    e.id = QStringLiteral("e");
    e.src = QStringLiteral("a");
    e.dst = QStringLiteral("b");
    e.attrs = attrs(text);
    for (const Attribute &a : std::as_const(e.attrs)) {
        if (!e.attrMap.contains(a.key))
            e.attrMap.insert(a.key, a.value);
    }
    return e;
}

// "k=v,x=1" from a relation's map.
QString text(const QMap<QString, QVariant> &map)
{
    QStringList pairs;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value().toString();
    return pairs.join(QLatin1Char(','));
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
        QTest::newRow("repeated key: its second row changed") << "k=1,k=2" << "k=1,k=2,y=1" << "k=1,k=3" << "k=1,k=3,y=1";
        // The other hand sets the first row of a key and adds one; the analyst renames a row onto
        // that key and changes the second row of the repeated key.
        QTest::newRow("a repeated key changed on both sides") << "x=orig,w=1,k=1,k=2" << "x=orig,w=1,k=api,k=2,y=api"
                                                              << "y=orig,w=1,k=1,k=2b" << "y=orig,w=1,k=api,k=2b,y=api";
        QTest::newRow("the analyst removed the second row of a key, the other hand changed the first")
            << "k=1,k=2" << "k=api,k=2" << "k=1" << "k=api";
        QTest::newRow("both sides added one key with different values") << "a=1" << "a=1,y=api" << "a=1,y=mine"
                                                                        << "a=1,y=api,y=mine";
        QTest::newRow("both sides added the same row") << "a=1" << "a=1,y=1" << "a=1,y=1" << "a=1,y=1";
        QTest::newRow("interleaved untouched rows") << "a=1,k=1,b=2,k=2,c=3" << "a=1,k=api,b=2,k=2,c=3,s=api"
                                                    << "a=1,k=1,b=9,k=2b,c=3,z=new" << "a=1,k=api,b=9,k=2b,c=3,s=api,z=new";
        QTest::newRow("a row removed between untouched rows") << "a=1,b=2,c=3" << "a=1,b=2,c=api" << "a=1,c=3"
                                                              << "a=1,c=api";
        // The attribute dialog keeps the ids of the rows it opened on: one of another id is new.
        QTest::newRow("a row of another id is another row") << "#r1:k=v" << "#r1:k=v,#r2:y=1" << "#r3:z=2" << "y=1,z=2";
        QTest::newRow("a row of the same id changed") << "#r1:k=v,#r2:w=1" << "#r1:k=api,#r2:w=1,#r4:y=1"
                                                      << "#r1:k=analyste,#r2:w=1" << "k=analyste,w=1,y=1";
        QTest::newRow("a row of the same id renamed") << "#r1:k=v" << "#r1:k=v,#r2:y=1" << "#r1:z=v" << "z=v,y=1";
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
        // No media gives way to another: the analyst's takes a free name.
        QTest::newRow("renamed onto an existing name") << "img:i,doc:d" << "img:i,doc:d,up:u" << "doc:i,doc:d"
                                                       << "doc (2):i,doc:d,up:u";
        QTest::newRow("renamed onto a name uploaded meanwhile") << "img:i" << "img:i,doc:u" << "doc:i" << "doc (2):i,doc:u";
        QTest::newRow("both added a media of one name") << "a:1" << "a:1,n:api" << "a:1,n:mine" << "a:1,n:api,n (2):mine";
        // An upload of "IMG" replaced "img" (names compare without case there): another media.
        QTest::newRow("replaced meanwhile under another case") << "img:i" << "IMG:u" << "img:x" << "IMG:u";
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

    // What the node editor gives back unchanged (keys trimmed, rows without a key left out) is
    // not taken for the analyst's: those rows stay as they are, where they are.
    void attributesTheEditorNormalises()
    {
        const QList<Attribute> before = attrs(QStringLiteral(" k =1, =x,a=2"));
        const QList<Attribute> unchanged = attrs(QStringLiteral("k=1,a=2"));
        const QList<Attribute> edited = attrs(QStringLiteral("k=1,a=3"));
        QList<Attribute> record = attrs(QStringLiteral(" k =1, =x,a=2,y=1"));
        for (int twice = 0; twice < 2; ++twice) {
            mergeAttributeEdit(record, before, unchanged, edited);
            QCOMPARE(text(record), QStringLiteral(" k =1, =x,a=3,y=1"));
        }
    }

    // A relation's attribute list row by row, its map in step with it.
    void relationAttributes_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<QString>("map");
        QTest::newRow("a repeated key, a renamed row, an added one")
            << "p=1,q=2,p=3" << "p=api,q=2,p=3,s=api" << "p=1,r=2,p=3b" << "p=api,r=2,p=3b,s=api" << "p=api,r=2,s=api";
        QTest::newRow("renamed while another row was added") << "p=1,q=2,p=3" << "p=1,q=2,p=3,s=api" << "p=1,r=2,p=3"
                                                             << "p=1,r=2,p=3,s=api" << "p=1,r=2,s=api";
        QTest::newRow("the first row of a key removed") << "p=1,p=3" << "p=api,p=3,s=api" << "p=3" << "p=3,s=api"
                                                        << "p=3,s=api";
        QTest::newRow("both added one key") << "a=1" << "a=1,y=api" << "a=1,y=mine" << "a=1,y=api,y=mine"
                                            << "a=1,y=mine";
    }
    void relationAttributes()
    {
        QFETCH(QString, before);
        QFETCH(QString, target);
        QFETCH(QString, edited);
        QFETCH(QString, merged);
        QFETCH(QString, map);
        const Edge opened = relationWith(before);
        Edge record = relationWith(target);
        for (int twice = 0; twice < 2; ++twice) {
            applyEdgeEdit(record, opened, opened, relationWith(edited));
            QCOMPARE(text(record.attrs), merged);
            QCOMPARE(text(record.attrMap), map);
        }
    }

    // The end the analyst chose was deleted meanwhile: nothing is written, the end is named.
    void relationToADeletedNode()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("a")));
        addNode(g, makeNode(QStringLiteral("b")));
        const Edge before = relationWith(QStringLiteral("k=1"));
        addEdge(g, before);
        Edge edited = before;
        edited.dst = QStringLiteral("c");
        edited.label = QStringLiteral("analyste");
        QString end;
        QCOMPARE(writeEdgeEdit(g, before, before, edited, &end), EdgeEditWrite::EndGone);
        QCOMPARE(end, QStringLiteral("c"));
        QCOMPARE(g.edges.value(QStringLiteral("e")).dst, QStringLiteral("b"));
        QCOMPARE(g.edges.value(QStringLiteral("e")).label, QString());
        // An end the analyst left alone is not his to check; one that exists is written.
        edited.dst = QStringLiteral("a");
        QCOMPARE(writeEdgeEdit(g, before, before, edited), EdgeEditWrite::Written);
        QCOMPARE(g.edges.value(QStringLiteral("e")).dst, QStringLiteral("a"));
        g.edges.remove(QStringLiteral("e"));
        QCOMPARE(writeEdgeEdit(g, before, before, edited), EdgeEditWrite::RelationGone);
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

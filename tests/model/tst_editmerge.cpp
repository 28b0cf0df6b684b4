#include "common/graphcompare.h"
#include "common/graphfixtures.h"
#include "common/testregistry.h"

#include "model/editmerge.h"

#include <QTest>

#include <functional>
#include <optional>

// An editor's result written over a record that another hand changed while the editor was open:
// lists row by row, rows known by their identity, and the same merge made twice gives what it
// gave once (it is made again after changes held back behind a task).

namespace {

// "1:k=v,2:k=w,r:x=1" as attributes, in order: the row id before the first ':'.
QList<Attribute> attrs(const QString &text)
{
    QList<Attribute> list;
    for (const QString &row : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype colon = row.indexOf(QLatin1Char(':'));
        const QString pair = row.mid(colon + 1);
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        list.append(Attribute{row.left(colon), pair.left(eq), pair.mid(eq + 1)});
    }
    return list;
}

QString text(const QList<Attribute> &list)
{
    QStringList rows;
    for (const Attribute &a : list)
        rows << a.id + QLatin1Char(':') + a.key + QLatin1Char('=') + a.value;
    return rows.join(QLatin1Char(','));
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

// "1:name:description,..." as medias, in order: the media's id, its name, its description.
QList<Media> medias(const QString &text)
{
    QList<Media> list;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Media m;
        m.id = item.section(QLatin1Char(':'), 0, 0);
        m.name = item.section(QLatin1Char(':'), 1, 1);
        m.description = item.section(QLatin1Char(':'), 2);
        m.file = QStringLiteral("nodes/n/medias/") + m.name;
        list.append(m);
    }
    return list;
}

QString text(const QList<Media> &list)
{
    QStringList items;
    for (const Media &m : list)
        items << m.id + QLatin1Char(':') + m.name + QLatin1Char(':') + m.description;
    return items.join(QLatin1Char(','));
}

// A node of `count` rows "i:k<i>=v<i>"; `change` gives row i another text, or none to leave it
// out.
QString manyRows(int count, const std::function<std::optional<QString>(int row, const QString &text)> &change = {})
{
    QStringList rows;
    for (int i = 0; i < count; ++i) {
        const QString row = QStringLiteral("%1:k%1=v%1").arg(i);
        const std::optional<QString> changed = change ? change(i, row) : std::optional<QString>(row);
        if (changed)
            rows << *changed;
    }
    return rows.join(QLatin1Char(','));
}

} // namespace

class TestEditMerge : public QObject
{
    Q_OBJECT

private slots:
    // Rows "id:key=value"; `unchanged` is what the editor gave back untouched ("=": the record
    // before). Every merge is made twice: the second gives what the first gave.
    void attributes_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("unchanged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("merged");
        QTest::newRow("nobody else: the editor's list, its order included")
            << "1:a=1,2:b=2" << "=" << "1:a=1,2:b=2" << "2:b=2,n:c=3,1:a=1" << "2:b=2,n:c=3,1:a=1";
        QTest::newRow("nothing edited keeps the other hand's") << "1:a=1" << "=" << "1:a=9,r:y=1" << "1:a=1"
                                                               << "1:a=9,r:y=1";
        QTest::newRow("both added a key") << "1:a=1" << "=" << "1:a=1,r:y=1" << "1:a=1,n:z=2" << "1:a=1,r:y=1,n:z=2";
        QTest::newRow("the analyst removed one, the other hand added one")
            << "1:a=1,2:b=2" << "=" << "1:a=1,2:b=2,r:y=1" << "1:a=1" << "1:a=1,r:y=1";
        QTest::newRow("the other hand removed one, the analyst added one")
            << "1:a=1,2:b=2" << "=" << "1:a=1" << "1:a=1,2:b=2,n:z=2" << "1:a=1,n:z=2";
        QTest::newRow("the same row changed by both: the analyst's")
            << "1:a=1,2:b=2" << "=" << "1:a=api,2:b=2" << "1:a=analyste,2:b=2" << "1:a=analyste,2:b=2";
        QTest::newRow("a changed row keeps its place") << "1:a=1,2:b=2" << "=" << "r:y=1,1:a=1,2:b=2" << "1:a=1,2:b=3"
                                                       << "r:y=1,1:a=1,2:b=3";
        QTest::newRow("repeated key: its second row changed") << "1:k=1,2:k=2" << "=" << "1:k=1,2:k=2,r:y=1"
                                                              << "1:k=1,2:k=3" << "1:k=1,2:k=3,r:y=1";
        // The other hand sets the first row of a key and adds one; the analyst renames a row onto
        // that key and changes the second row of the repeated key.
        QTest::newRow("a repeated key changed on both sides")
            << "1:x=orig,2:w=1,3:k=1,4:k=2" << "=" << "1:x=orig,2:w=1,3:k=api,4:k=2,r:y=api"
            << "1:y=orig,2:w=1,3:k=1,4:k=2b" << "1:y=orig,2:w=1,3:k=api,4:k=2b,r:y=api";
        QTest::newRow("the analyst removed the second row of a key, the other hand changed the first")
            << "1:k=1,2:k=2" << "=" << "1:k=api,2:k=2" << "1:k=1" << "1:k=api";
        // The analyst's edit is never dropped: the project gave way to a row equal to it, ...
        QTest::newRow("changed by the analyst, removed by the other hand: the analyst's")
            << "1:k=1,2:k=2,3:w=x" << "=" << "1:k=2,3:w=api" << "1:k=1,2:k=3,3:w=x" << "1:k=2,2:k=3,3:w=api";
        // The other hand sets the first k to the second one's value; the project keeps the first.
        QTest::newRow("a row given way to one the analyst removed")
            << "0:k=1,1:k=2,2:w=x" << "=" << "0:k=2,2:w=x" << "1:k=2,2:w=x" << "1:k=2,2:w=x";
        QTest::newRow("a row given way to one the analyst changed")
            << "0:k=1,1:k=2,2:w=x" << "=" << "0:k=2,2:w=x" << "0:k=5,1:k=2,2:w=x" << "0:k=5,1:k=2,2:w=x";
        QTest::newRow("a row given way to one the analyst left")
            << "0:k=1,1:k=2,2:w=x" << "=" << "0:k=2,2:w=x" << "0:k=1,1:k=2,2:w=y" << "0:k=2,2:w=y";
        QTest::newRow("a row the editor left out, given a key") << "1:a=1,2: =x" << "1:a=1" << "1:a=1,2: =x,r:y=1"
                                                               << "1:a=1,2:z=x" << "1:a=1,2:z=x,r:y=1";
        QTest::newRow("removed by the analyst, changed by the other hand: removed")
            << "1:k=1,2:w=1" << "=" << "1:k=api,2:w=1" << "2:w=1" << "2:w=1";
        QTest::newRow("both sides added one key with different values")
            << "1:a=1" << "=" << "1:a=1,r:y=api" << "1:a=1,n:y=mine" << "1:a=1,r:y=api,n:y=mine";
        // The project keeps one row per key and value: the analyst's gives way.
        QTest::newRow("both sides added the same row") << "1:a=1" << "=" << "1:a=1,r:y=1" << "1:a=1,n:y=1"
                                                       << "1:a=1,r:y=1";
        QTest::newRow("interleaved untouched rows")
            << "1:a=1,2:k=1,3:b=2,4:k=2,5:c=3" << "=" << "1:a=1,2:k=api,3:b=2,4:k=2,5:c=3,r:s=api"
            << "1:a=1,2:k=1,3:b=9,4:k=2b,5:c=3,n:z=new" << "1:a=1,2:k=api,3:b=9,4:k=2b,5:c=3,r:s=api,n:z=new";
        QTest::newRow("a row removed between untouched rows")
            << "1:a=1,2:b=2,3:c=3" << "=" << "1:a=1,2:b=2,3:c=api" << "1:a=1,3:c=3" << "1:a=1,3:c=api";
        QTest::newRow("a row of another id is another row") << "1:k=v" << "=" << "1:k=v,2:y=1" << "3:k=v"
                                                            << "2:y=1,3:k=v";
        QTest::newRow("a row renamed") << "1:k=v" << "=" << "1:k=v,2:y=1" << "1:z=v" << "1:z=v,2:y=1";
        QTest::newRow("an added row before the row it came before")
            << "1:a=1,2:b=2" << "=" << "r:y=1,1:a=1,2:b=2" << "1:a=1,n:m=1,2:b=2" << "r:y=1,1:a=1,n:m=1,2:b=2";
        QTest::newRow("rows moved by the analyst stay where the record has them")
            << "1:a=1,2:b=2" << "=" << "1:a=1,2:b=2,r:y=1" << "2:b=2,1:a=3" << "1:a=3,2:b=2,r:y=1";
        // What the editor gives back unchanged (keys trimmed, rows without a key left out) is not
        // taken for the analyst's: those rows stay as they are, where they are.
        QTest::newRow("what the editor normalises") << "1: k =1,2: =x,3:a=2" << "1:k=1,3:a=2"
                                                    << "1: k =1,2: =x,3:a=2,r:y=1" << "1:k=1,3:a=3"
                                                    << "1: k =1,2: =x,3:a=3,r:y=1";
        // A row the editor named itself (the record gave it none) is new only when changed.
        QTest::newRow("a row the record did not name") << ":a=1,2:b=2" << "f:a=1,2:b=2" << ":a=1,2:b=2,r:y=1"
                                                       << "f:a=1,2:b=3" << ":a=1,2:b=3,r:y=1";

        // What a guess by text and place read wrong.
        QTest::newRow("a large node: a row removed near the top, one added, one set meanwhile")
            << manyRows(2100) << "="
            << manyRows(2100, [](int i, const QString &row) {
                   return std::optional<QString>(i == 1050 ? QStringLiteral("1050:k1050=api") : row);
               })
            << manyRows(2100, [](int i, const QString &row) -> std::optional<QString> {
                   if (i == 3)
                       return std::nullopt;
                   return i == 2099 ? row + QStringLiteral(",n:ajout=1") : row;
               })
            << manyRows(2100, [](int i, const QString &row) -> std::optional<QString> {
                   if (i == 3)
                       return std::nullopt;
                   if (i == 1050)
                       return QStringLiteral("1050:k1050=api");
                   return i == 2099 ? row + QStringLiteral(",n:ajout=1") : row;
               });
        QTest::newRow("a row added back") << "x:x=1,w:w=1,s:status=open" << "=" << "x:x=1,w:w=1,s:status=closed"
                                          << "x:x=1,w:w=1,s:status=closed,n:status=open"
                                          << "x:x=1,w:w=1,s:status=closed,n:status=open";
        QTest::newRow("an edit made again after a task") << "a:k=,b: k =3,c:w=1" << "a:k=,b:k=3,c:w=1"
                                                         << "a:k=,b: k =3,c:w=1" << "b:k=3,c:w=1" << "b:k=3,c:w=1";
        QTest::newRow("an edit made again after a task, a change landed before")
            << "a:k=,b: k =3,c:w=1" << "a:k=,b:k=3,c:w=1" << "a:k=,b: k =3,c:w=api" << "b:k=3,c:w=1"
            << "b: k =3,c:w=api";
        QTest::newRow("equal texts on other rows") << "1:port=443,2:port=80" << "=" << "1:port=8443,2:port=80"
                                                   << "1:old_port=443,2:port=443" << "1:old_port=8443,2:port=443";
    }
    void attributes()
    {
        QFETCH(QString, before);
        QFETCH(QString, unchanged);
        QFETCH(QString, target);
        QFETCH(QString, edited);
        QFETCH(QString, merged);
        const QList<Attribute> opened = attrs(before);
        const QList<Attribute> shown = unchanged == QLatin1String("=") ? opened : attrs(unchanged);
        QList<Attribute> record = attrs(target);
        for (int twice = 0; twice < 2; ++twice) {
            mergeAttributeEdit(record, opened, shown, attrs(edited));
            QCOMPARE(text(record), merged);
        }
    }

    // Medias "id:name:description".
    void medias_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("merged");
        QTest::newRow("nobody else: the editor's list") << "d:doc:d" << "d:doc:d" << "d:doc:x,n:new:n"
                                                        << "d:doc:x,n:new:n";
        QTest::newRow("an upload meanwhile, a media removed by the analyst") << "d:doc:d" << "d:doc:d,u:up:u" << ""
                                                                             << "u:up:u";
        QTest::newRow("an upload meanwhile, a media changed by the analyst")
            << "d:doc:d,b:b:b" << "d:doc:d,b:b:b,u:up:u" << "d:doc:x,b:b:b" << "d:doc:x,b:b:b,u:up:u";
        QTest::newRow("removed meanwhile, changed by the analyst: not brought back")
            << "d:doc:d,b:b:b" << "b:b:b" << "d:doc:x,b:b:b" << "b:b:b";
        QTest::newRow("renamed by the analyst") << "d:doc:d" << "u:up:u,d:doc:d" << "d:rapport:d"
                                                << "u:up:u,d:rapport:d";
        // No media gives way to another: the analyst's takes a free name.
        QTest::newRow("renamed onto an existing name") << "i:img:i,d:doc:d" << "i:img:i,d:doc:d,u:up:u"
                                                       << "i:doc:i,d:doc:d" << "i:doc (2):i,d:doc:d,u:up:u";
        QTest::newRow("renamed onto a name uploaded meanwhile") << "i:img:i" << "i:img:i,u:doc:u" << "i:doc:i"
                                                                << "i:doc (2):i,u:doc:u";
        QTest::newRow("both added a media of one name") << "a:a:1" << "a:a:1,r:n:api" << "a:a:1,m:n:mine"
                                                        << "a:a:1,r:n:api,m:n (2):mine";
        // An upload of "IMG" replaced "img" (names compare without case there): the same media.
        QTest::newRow("replaced meanwhile under another case") << "i:img:i" << "i:IMG:u" << "i:img:x" << "i:IMG:x";
        // img uploaded again (replaced, moved last) while the analyst removed it and renamed doc.
        QTest::newRow("renamed while another was uploaded again") << "i:img:i,d:doc:d" << "d:doc:d,i:img:u"
                                                                  << "d:rapport:d" << "d:rapport:d";
    }
    void medias()
    {
        QFETCH(QString, before);
        QFETCH(QString, target);
        QFETCH(QString, edited);
        QFETCH(QString, merged);
        QList<Media> record = ::medias(target);
        for (int twice = 0; twice < 2; ++twice) {
            mergeMediaEdit(record, ::medias(before), ::medias(before), ::medias(edited));
            QCOMPARE(text(record), merged);
        }
    }

    // Within one media, field by field: a new file uploaded meanwhile and the analyst's tags.
    void mediaFields()
    {
        const QList<Media> before = ::medias(QStringLiteral("d:doc:d"));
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

    // A relation's attribute list row by row, its map in step with it.
    void relationAttributes_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<QString>("map");
        QTest::newRow("a repeated key, a renamed row, an added one")
            << "1:p=1,2:q=2,3:p=3" << "1:p=api,2:q=2,3:p=3,r:s=api" << "1:p=1,2:r=2,3:p=3b"
            << "1:p=api,2:r=2,3:p=3b,r:s=api" << "p=api,r=2,s=api";
        QTest::newRow("renamed while another row was added") << "1:p=1,2:q=2,3:p=3" << "1:p=1,2:q=2,3:p=3,r:s=api"
                                                             << "1:p=1,2:r=2,3:p=3" << "1:p=1,2:r=2,3:p=3,r:s=api"
                                                             << "p=1,r=2,s=api";
        QTest::newRow("the first row of a key removed") << "1:p=1,3:p=3" << "1:p=api,3:p=3,r:s=api" << "3:p=3"
                                                        << "3:p=3,r:s=api" << "p=3,s=api";
        // The map says what the file will: the first row of the key.
        QTest::newRow("both added one key") << "1:a=1" << "1:a=1,r:x=api" << "1:a=1,n:x=mine"
                                            << "1:a=1,r:x=api,n:x=mine" << "a=1,x=api";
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
            QCOMPARE(kalviotest::attributeMapText(record.attrMap), map);
        }
    }

    // The end the analyst chose was deleted meanwhile: nothing is written, the end is named.
    void relationToADeletedNode()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("a")));
        addNode(g, makeNode(QStringLiteral("b")));
        const Edge before = relationWith(QStringLiteral("1:k=1"));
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
        before.attrs = attrs(QStringLiteral("1:k=1"));
        before.attrMap = {{QStringLiteral("k"), QStringLiteral("1")}};
        Edge unchanged = before;
        unchanged.label = QStringLiteral("lien");
        Edge edited = unchanged;
        edited.type = QStringLiteral("HEBERGE");
        edited.attrs = attrs(QStringLiteral("1:k=1,n:z=2"));
        edited.attrMap.insert(QStringLiteral("z"), QStringLiteral("2"));

        Edge record = before;
        record.label = QStringLiteral("api");
        record.dst = QStringLiteral("c");
        record.attrs = attrs(QStringLiteral("1:k=1,r:y=1"));
        record.attrMap.insert(QStringLiteral("y"), QStringLiteral("1"));
        for (int twice = 0; twice < 2; ++twice) {
            applyEdgeEdit(record, before, unchanged, edited);
            QCOMPARE(record.label, QStringLiteral("api"));
            QCOMPARE(record.type, QStringLiteral("HEBERGE"));
            QCOMPARE(record.src, QStringLiteral("a"));
            QCOMPARE(record.dst, QStringLiteral("c"));
            QCOMPARE(text(record.attrs), QStringLiteral("1:k=1,r:y=1,n:z=2"));
            QCOMPARE(record.attrMap.keys(), (QStringList{QStringLiteral("k"), QStringLiteral("y"), QStringLiteral("z")}));
        }
    }
};

KALVIO_TEST(TestEditMerge)
#include "tst_editmerge.moc"

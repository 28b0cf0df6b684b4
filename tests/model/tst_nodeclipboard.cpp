/*
 * Exercises the node clipboard code. A Node is copied under kNodeMimeType as compact JSON, with
 * its label as plain text, and read back through readNodeFromClipboard, readNodeForPaste or
 * nodeFromJson. The tests pin which fields survive the trip, which return to defaults, and how
 * malformed, mistyped or foreign input is handled. Paste helpers are covered too:
 * prepareNodeForPaste hands out fresh ids and a position, and readNodeForPaste moves
 * out-of-project file paths into OutsidePaths until giveBackOutsidePaths restores them. The init
 * slot empties the system clipboard before every test so no test sees another's data.
 */
#include "common/scopedtimezone.h"
#include "common/foldersbeside.h"
#include "common/testregistry.h"
#include "common/verifygraph.h"

#include "model/graph.h"
#include "model/nodeclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QSet>
#include <QTest>

namespace {

// Gives every Node field a non-default value so copyAndRead can tell carried fields from reset
// ones. The padded label, the 500 ms in the start time and the 0x40 alpha each expose what the
// written form keeps or drops.
Node sampleNode()
{
    Node n;
    n.id = QStringLiteral("n-1");
    n.label = QStringLiteral("  exemple.fr ");
    n.type = QStringLiteral("FQDN");
    n.shape = NodeShape::Pentagon;
    n.color = QColor(0x12, 0xab, 0xef, 0x40);
    n.size = 2.5;
    n.description = QStringLiteral("ligne 1\nligne 2 « é »");
    n.showLabel = false;
    n.anchored = true;
    n.mediaPath = QStringLiteral("nodes/n-1/logo.png");
    n.validity.start = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 500), Qt::UTC);
    n.validity.end = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    n.pos = QPointF(-12.5, 300);
    n.attrs = {{QStringLiteral("a-1"), QStringLiteral("ip"), QStringLiteral("10.0.0.1")},
               {QStringLiteral("a-2"), QStringLiteral("ip"), QStringLiteral("10.0.0.2")}};
    // The media's description, sha256 and date are filled only so copyAndRead can confirm they
    // come back empty; name and file are the media fields that travel.
    Media m;
    m.name = QStringLiteral("capture");
    m.file = QStringLiteral("nodes/n-1/medias/capture.png");
    m.description = QStringLiteral("perdue");
    m.sha256 = QStringLiteral("ab");
    m.date = QDateTime::currentDateTimeUtc();
    n.medias = {m};
    // Every field set from here down is one the clipboard does not carry; copyAndRead expects each
    // to return at its default.
    n.visible = false;
    n.hypothesis = true;
    n.isGroup = true;
    n.groupMembers = {QStringLiteral("m")};
    n.parentGroup = QStringLiteral("g");
    n.groupOffset = QPointF(1, 2);
    n.isInvestigationLink = true;
    n.investigationPath = QStringLiteral("/x.kalvio.db");
    n.geoLat = 48.8;
    n.geoLon = 2.3;
    return n;
}

// Places raw bytes under any MIME format, the way another program would fill the clipboard.
// QClipboard::setMimeData takes ownership of the QMimeData, so it is not deleted here.
void setClipboardData(const QString &format, const QByteArray &bytes)
{
    auto *mime = new QMimeData;
    mime->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

} // namespace

class TestNodeClipboard : public QObject
{
    Q_OBJECT

private slots:
    // Without this, a node copied by an earlier slot would still be on the clipboard; the
    // "nothing" row of foreignClipboard depends on it being empty.
    void init() { QGuiApplication::clipboard()->clear(); }

    void copyAndRead()
    {
        QVERIFY(!clipboardHasNode());
        const Node original = sampleNode();
        copyNodeToClipboardData(original);
        QVERIFY(clipboardHasNode());
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        // The plain-text copy is the label exactly, surrounding spaces included.
        QCOMPARE(mime->text(), original.label);
        const QByteArray bytes = mime->data(QLatin1String(kNodeMimeType));
        // Neither a newline nor ": " appears in the bytes, which shows the JSON is written compact
        // rather than indented.
        QVERIFY(!bytes.contains('\n') && !bytes.contains(": "));

        Node back;
        QVERIFY(readNodeFromClipboard(&back));
        QCOMPARE(back.id, original.id);
        QCOMPARE(back.label, original.label);
        QCOMPARE(back.type, original.type);
        QCOMPARE(back.shape, original.shape);
        QCOMPARE(back.color, QColor(0x12, 0xab, 0xef)); // alpha is not carried
        QCOMPARE(back.size, original.size);
        QCOMPARE(back.description, original.description);
        QCOMPARE(back.showLabel, false);
        QCOMPARE(back.anchored, true);
        QCOMPARE(back.mediaPath, original.mediaPath);
        // The start's 500 ms are dropped, so only whole seconds come back; the end has no fraction
        // and compares equal to the original.
        QCOMPARE(*back.validity.start, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC)); // to the second
        QCOMPARE(*back.validity.end, *original.validity.end);
        QCOMPARE(back.pos, original.pos);
        QCOMPARE(back.attrs.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(back.attrs.at(i).id, original.attrs.at(i).id);
            QCOMPARE(back.attrs.at(i).key, original.attrs.at(i).key);
            QCOMPARE(back.attrs.at(i).value, original.attrs.at(i).value);
        }
        QCOMPARE(back.medias.size(), 1);
        QCOMPARE(back.medias.first().name, QStringLiteral("capture"));
        QCOMPARE(back.medias.first().file, original.medias.first().file);
        QVERIFY(back.medias.first().description.isEmpty() && back.medias.first().sha256.isEmpty());
        QVERIFY(!back.medias.first().date);
        // Not carried: defaults.
        QVERIFY(back.visible && !back.hypothesis && !back.isGroup && !back.isInvestigationLink);
        QVERIFY(back.groupMembers.isEmpty() && back.parentGroup.isEmpty() && back.groupOffset.isNull());
        QVERIFY(back.investigationPath.isEmpty() && !back.geoLat && !back.geoLon);
    }

    // An invalid colour is written as an empty string and the out-of-range shape 9 as the circle's
    // name, while unset validity writes no validStart or validEnd key at all. Reading back maps
    // the empty colour to 0xf5f5f5 and the missing keys to unset optionals.
    void writtenForm()
    {
        Node n;
        n.color = QColor();
        n.shape = NodeShape(9);
        const QJsonObject obj = nodeToJson(n);
        QCOMPARE(obj.value(QLatin1String("color")).toString(), QString());
        QCOMPARE(obj.value(QLatin1String("shape")).toString(), QStringLiteral("cercle"));
        QVERIFY(!obj.contains(QLatin1String("validStart")) && !obj.contains(QLatin1String("validEnd")));
        QVERIFY(obj.value(QLatin1String("attrs")).isArray() && obj.value(QLatin1String("medias")).isArray());
        const Node back = nodeFromJson(obj);
        QCOMPARE(back.color, QColor(0xf5, 0xf5, 0xf5));
        QCOMPARE(back.shape, NodeShape::Circle);
        QVERIFY(!back.validity.start && !back.validity.end);
    }

    // Each row is JSON with missing or mistyped values plus the name of the check readingForgives
    // applies; nodeFromJson accepts every one of them and falls back instead of failing.
    void readingForgives_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("check");
        QTest::newRow("empty object") << QByteArray("{}") << "defaults";
        // The English name "hexagon" is read as well as the written form's own names such as
        // "cercle".
        QTest::newRow("english shape") << QByteArray(R"({"shape":"hexagon","showLabel":true})") << "hexagon";
        // x is a string here, and the check expects pos at (0,0), so the valid y of 5 is not
        // applied on its own either.
        QTest::newRow("x as text") << QByteArray(R"({"x":"10","y":5,"showLabel":true})") << "origin";
        // An unparseable start yields a present but invalid QDateTime, while an empty end yields
        // no value at all.
        QTest::newRow("bad start") << QByteArray(R"({"validStart":"demain","validEnd":""})") << "bad start";
        // Every value has the wrong JSON type, and each falls back to the same defaults as the
        // empty object.
        QTest::newRow("wrong types")
            << QByteArray(R"({"id":5,"size":"big","color":"nope","anchored":"yes","attrs":"x","medias":{}})")
            << "defaults";
    }

    void readingForgives()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, check);
        const Node n = nodeFromJson(QJsonDocument::fromJson(json).object());
        if (check == QLatin1String("defaults")) {
            QVERIFY(n.id.isEmpty() && n.attrs.isEmpty() && n.medias.isEmpty());
            QCOMPARE(n.size, 1.0);
            QCOMPARE(n.color, QColor(0xf5, 0xf5, 0xf5));
            QVERIFY(!n.showLabel); // a missing flag hides the label
            QVERIFY(!n.anchored);
        } else if (check == QLatin1String("hexagon")) {
            QCOMPARE(n.shape, NodeShape::Hexagon);
            QVERIFY(n.showLabel);
        } else if (check == QLatin1String("origin")) {
            QCOMPARE(n.pos, QPointF());
        } else if (check == QLatin1String("bad start")) {
            QVERIFY(n.validity.start.has_value());
            QVERIFY(!n.validity.start->isValid());
            QVERIFY(!n.validity.end);
        }
    }

    // attrs may come as an array of rows or as an object mapping key to value. In the array,
    // non-objects and rows whose key and value are both empty are dropped, so six entries become
    // three; an empty id is replaced by a fresh one. A media without a file is dropped, one
    // without a name kept.
    void attributesAndMedias()
    {
        const Node fromArray = nodeFromJson(QJsonDocument::fromJson(R"({"attrs":[
            {"id":"","key":"k","value":"v"},
            {"id":"x","key":"","value":""},
            {"value":"seule"},
            {},
            "pas un objet",
            {"id":"keep","key":"a","value":"b"}],
            "medias":[{"name":"sans fichier"},{"name":"n","file":"f.png"},{"file":"g.png"}]})")
                                                 .object());
        QCOMPARE(fromArray.attrs.size(), 3);
        QVERIFY(!fromArray.attrs.at(0).id.isEmpty());
        QCOMPARE(fromArray.attrs.at(1).key, QString());
        QCOMPARE(fromArray.attrs.at(1).value, QStringLiteral("seule"));
        QCOMPARE(fromArray.attrs.at(2).id, QStringLiteral("keep"));
        QCOMPARE(fromArray.medias.size(), 2);
        QCOMPARE(fromArray.medias.at(0).file, QStringLiteral("f.png"));
        QCOMPARE(fromArray.medias.at(1).name, QString());

        // Object form: "blank" (spaces only) and "list" (an array) are dropped, numbers and
        // booleans become text, and the three left come out in key order flag, n, texte. " a "
        // keeps its spaces and each row gets a generated id.
        const Node fromObject = nodeFromJson(
            QJsonDocument::fromJson(R"({"attrs":{"n":3,"blank":"  ","flag":true,"list":[1],"texte":" a "}})").object());
        QCOMPARE(fromObject.attrs.size(), 3);
        QCOMPARE(fromObject.attrs.at(0).key, QStringLiteral("flag"));
        QCOMPARE(fromObject.attrs.at(0).value, QStringLiteral("true"));
        QCOMPARE(fromObject.attrs.at(1).key, QStringLiteral("n"));
        QCOMPARE(fromObject.attrs.at(1).value, QStringLiteral("3"));
        QCOMPARE(fromObject.attrs.at(2).value, QStringLiteral(" a "));
        QVERIFY(!fromObject.attrs.at(2).id.isEmpty());
    }

    // Rows: an empty clipboard, a JSON array instead of an object under the node type, truncated
    // JSON, and a valid object under a different MIME type. Each must be refused.
    void foreignClipboard_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("nothing") << QString() << QByteArray();
        QTest::newRow("array") << QString::fromLatin1(kNodeMimeType) << QByteArray(R"([{"id":"x"}])");
        QTest::newRow("broken json") << QString::fromLatin1(kNodeMimeType) << QByteArray("{\"id\":");
        QTest::newRow("other type") << QStringLiteral("application/json") << QByteArray(R"({"id":"x"})");
    }

    void foreignClipboard()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        if (!format.isEmpty())
            setClipboardData(format, bytes);
        Node kept;
        kept.id = QStringLiteral("intact");
        // A refused read must leave the target node as it was.
        QVERIFY(!readNodeFromClipboard(&kept));
        QCOMPARE(kept.id, QStringLiteral("intact"));
        // A null output node is refused as well.
        QVERIFY(!readNodeFromClipboard(nullptr));
    }

    // A node holding a text the project could not keep is not read: the refusal names it.
    void unstorableTextIsRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::newRow("NUL in the label") << QByteArray(R"({"id":"x","label":"a\u0000b"})") << "label";
        QTest::newRow("lone surrogate in an attribute")
            << QByteArray(R"({"id":"x","attrs":[{"id":"a","key":"k","value":"\ud800"}]})") << "attrs[0].value";
    }
    void unstorableTextIsRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        setClipboardData(QString::fromLatin1(kNodeMimeType), json);
        Node kept;
        kept.id = QStringLiteral("intact");
        QString refusal;
        // The optional second argument receives the refusal text naming the field, which is
        // checked below.
        QVERIFY(!readNodeFromClipboard(&kept, &refusal));
        QCOMPARE(kept.id, QStringLiteral("intact"));
        QVERIFY2(refusal.startsWith(QStringLiteral("« %1 » refusé : le texte contient").arg(field)), qPrintable(refusal));
    }

    // The node this process copied keeps its paths (between tabs, its picture and medias go
    // with it). One another program (another Kalvio) put there is data from elsewhere: its
    // picture and medias outside the target tab's project folder ("{in}"; "{out}" a folder
    // beside it, FoldersBeside), every one for a tab without project, are held back until given
    // back; relative paths are resolved against the folder.
    void pastedPathsFollowWhoFilledTheClipboard_data()
    {
        // Paths use the {in} and {out} markers, which folders.expand turns into the real project
        // folder and the folder beside it.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ownCopy");
        QTest::addColumn<bool>("inProject");
        QTest::addColumn<QString>("kept"); // empty: held back
        QTest::addColumn<QString>("held");

        QTest::newRow("own copy, outside") << "{out}/secret.png" << true << true << "{out}/secret.png" << "";
        QTest::newRow("own copy, tab without project") << "{out}/secret.png" << true << false << "{out}/secret.png"
                                                       << "";
        QTest::newRow("foreign, absolute outside") << "{out}/secret.png" << false << true << "" << "{out}/secret.png";
        // Resolved against {in}, the two ".." steps leave the project and land in {out}; the held
        // path is reported in that resolved form.
        QTest::newRow("foreign, climbing out") << "img/../../out/secret.png" << false << true << ""
                                               << "{out}/secret.png";
        // The link sits inside the project but leads out, so it is held, yet reported under its
        // own in-project path.
        QTest::newRow("foreign, link leading out") << "img/link.png" << false << true << "" << "{in}/img/link.png";
        QTest::newRow("foreign, inside") << "{in}/img/a.png" << false << true << "{in}/img/a.png" << "";
        // The leading space is trimmed before the relative path is resolved against {in}.
        QTest::newRow("foreign, inside, relative") << " img/a.png" << false << true << "{in}/img/a.png" << "";
        QTest::newRow("foreign, tab without project") << "{in}/img/a.png" << false << false << "" << "{in}/img/a.png";
        // A Qt resource path is kept even for a tab without project.
        QTest::newRow("foreign, built-in picture") << ":/icons/ip.png" << false << false << ":/icons/ip.png" << "";
    }

    void pastedPathsFollowWhoFilledTheClipboard()
    {
        QFETCH(QString, path);
        QFETCH(bool, ownCopy);
        QFETCH(bool, inProject);
        QFETCH(QString, kept);
        QFETCH(QString, held);
        // make() creates the folders on disk and must succeed before any expanded path can be
        // resolved.
        const FoldersBeside folders;
        QVERIFY(folders.make());

        Node copied = sampleNode();
        copied.mediaPath = folders.expand(path);
        copied.medias.first().file = folders.expand(path);
        if (ownCopy)
            copyNodeToClipboardData(copied);
        else // as another program (another Kalvio among them) would write it
            setClipboardData(QString::fromLatin1(kNodeMimeType), QJsonDocument(nodeToJson(copied)).toJson());

        Node pasted;
        OutsidePaths outside;
        QStringList neverRead;
        // An empty project folder stands for a tab without project, where every foreign file path
        // is held.
        QVERIFY(readNodeForPaste(&pasted, inProject ? folders.in : QString(), &outside, &neverRead));
        QCOMPARE(pasted.label, copied.label);
        QCOMPARE(pasted.mediaPath, folders.expand(kept));
        QCOMPARE(pasted.medias.size(), 1);
        QCOMPARE(pasted.medias.first().file, folders.expand(kept));
        QVERIFY(neverRead.isEmpty());
        // A held row produces two entries, one for the picture and one for the single media,
        // matching the two lines expected below.
        QCOMPARE(outside.size(), held.isEmpty() ? 0 : 2);
        if (!held.isEmpty()) {
            QCOMPARE(outsidePathLines(outside),
                     (QStringList{QStringLiteral("Nœud « %1 » : image %2").arg(copied.label, folders.expand(held)),
                                  QStringLiteral("Nœud « %1 », média « %2 » : %3")
                                      .arg(copied.label, copied.medias.first().name, folders.expand(held))}));
            // Given back (the analyst said yes), the node names its files again.
            giveBackOutsidePaths(pasted, outside);
            QCOMPARE(pasted.mediaPath, folders.expand(held));
            QCOMPARE(pasted.medias.first().file, folders.expand(held));
        }
    }

    // A copy names its instants in UTC, so that a paste keeps them, also in the hour a clock
    // repeats; a date-time without zone reads as local time, a date alone as the start of that day.
    void validityKeepsItsInstant()
    {
        // Paris is UTC+2 in June and UTC+1 after summer time ends, which gives the conversions
        // checked below.
        const ScopedTimeZone paris(ScopedTimeZone::kParis);
        Node n;
        n.id = QStringLiteral("x");
        n.validity.start = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::LocalTime);
        // 02:30 on the night Paris leaves summer time, its second pass (01:30 UTC).
        n.validity.end = QDateTime::fromSecsSinceEpoch(QDateTime(QDate(2021, 10, 31), QTime(1, 30), Qt::UTC).toSecsSinceEpoch(),
                                                       Qt::LocalTime);
        const QJsonObject obj = nodeToJson(n);
        // Local 12:00 on 1 June minus the two-hour summer offset gives 10:00Z.
        QCOMPARE(obj.value(QLatin1String("validStart")).toString(), QStringLiteral("2024-06-01T10:00:00Z"));
        QCOMPARE(obj.value(QLatin1String("validEnd")).toString(), QStringLiteral("2021-10-31T01:30:00Z"));
        const Node back = nodeFromJson(obj);
        // Reading the UTC text back must give the same instant, including the repeated 02:30 whose
        // second pass is 01:30Z.
        QCOMPARE(*back.validity.start, *n.validity.start);
        QCOMPARE(*back.validity.end, *n.validity.end);

        const Node written = nodeFromJson(
            QJsonDocument::fromJson(R"({"validStart":"2024-06-01T12:00:00","validEnd":"2024-06-02"})").object());
        // With no zone, 12:00 is taken as Paris local time, so 10:00Z.
        QCOMPARE(*written.validity.start, QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC));
        // A date alone means local midnight of 2 June, which is 22:00Z on 1 June.
        QCOMPARE(*written.validity.end, QDateTime(QDate(2024, 6, 1), QTime(22, 0), Qt::UTC));
    }

    // A pasted copy must not share any row id with the node it was copied from.
    void pasteGivesFreshIds()
    {
        Graph g;
        const Node original = sampleNode();
        g.nodes.insert(original.id, original);
        copyNodeToClipboardData(original);

        QSet<QString> ids{original.id};
        QSet<QString> attrIds{original.attrs.at(0).id, original.attrs.at(1).id};
        for (int round = 0; round < 2; ++round) {
            Node pasted;
            QVERIFY(readNodeFromClipboard(&pasted));
            prepareNodeForPaste(&pasted, g, QPointF(12, 12));
            QVERIFY(!ids.contains(pasted.id));
            // A pasted id must not contain a brace.
            QVERIFY(!pasted.id.contains(QLatin1Char('{')));
            QVERIFY(!pasted.anchored);
            QCOMPARE(pasted.pos, QPointF(12, 12));
            QCOMPARE(pasted.attrs.size(), 2);
            for (int i = 0; i < 2; ++i) {
                QVERIFY(!pasted.attrs.at(i).id.isEmpty());
                QVERIFY(!attrIds.contains(pasted.attrs.at(i).id));
                attrIds.insert(pasted.attrs.at(i).id);
                QCOMPARE(pasted.attrs.at(i).key, original.attrs.at(i).key);
                QCOMPARE(pasted.attrs.at(i).value, original.attrs.at(i).value);
            }
            QCOMPARE(pasted.label, original.label);
            ids.insert(pasted.id);
            // Inserting each paste into g lets the second round's prepareNodeForPaste see the
            // first paste's id as taken.
            g.nodes.insert(pasted.id, pasted);
        }
        QCOMPARE(g.nodes.size(), 3);
        // The original fills every field, group ones included; the pasted copies carry none.
        g.nodes.remove(original.id);
        KALVIO_VERIFY_GRAPH(g);
    }
};

KALVIO_TEST(TestNodeClipboard)
#include "tst_nodeclipboard.moc"

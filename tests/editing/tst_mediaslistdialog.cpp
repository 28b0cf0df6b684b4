/*
 * Tests the list of all media in a graph: its row order, its column search, its paging, the check
 * that focuses a media's node, and the double-click that opens a media file. Each test builds a
 * SceneTab with nodes holding media and opens the list on its graph and scene. A double click can
 * raise several message boxes; Boxes records them and answers No to questions. cleanup resets the
 * dialog hooks after each test.
 */
#include "common/testfiles.h"
#include "common/testregistry.h"
#include "editing/listfixtures.h"

#include "editing/mediaslistdialog.h"

#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Table column indices used by the helpers; they start at 1.
enum { NodeId = 1, NodeLabel, MediaName, Tags, File };

Media media(const QString &name, const QString &file, const QString &tags = QString())
{
    Media m;
    m.name = name;
    m.file = file;
    m.tags = tags;
    // Every description is "desc " plus the media name, which the description search row relies
    // on.
    m.description = QStringLiteral("desc ") + name;
    return m;
}

// Records the message boxes and answers "No" to every question (the confirmation of a
// program or script) and OK to the rest.
struct Boxes : DialogAnswers
{
    QStringList titles;
    QStringList texts;
    Boxes()
    {
        // Dialogs that are not message boxes are rejected without being recorded.
        onExec = [this](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            if (!box)
                return int(QDialog::Rejected);
            titles.append(box->windowTitle());
            texts.append(box->text());
            // A box with a No button is taken as a question and answered No, so a program is never
            // confirmed; any other box gets Ok.
            return box->standardButtons().testFlag(QMessageBox::No) ? int(QMessageBox::No)
                                                                    : int(QMessageBox::Ok);
        };
    }
};

} // namespace

class TestMediasListDialog : public QObject
{
    Q_OBJECT

private slots:
    // Clears the hooks that Boxes or DialogAnswers set during a test, so they do not carry into
    // the next one.
    void cleanup() { DialogSeam::resetHooks(); }

    void withoutMedias()
    {
        SceneTab tab;
        addNode(tab.graph, makeNode(QStringLiteral("A")));
        MediasListDialog list(&tab.graph, &tab.scene);
        // A graph with a node but no media still shows one page, with both paging buttons
        // disabled.
        QCOMPARE(pageTextOf(list), QStringLiteral("Page 1 / 1 — 0 média(s)"));
        QVERIFY(!namedChild<QPushButton>(&list, "prevButton")->isEnabled());
        QVERIFY(!namedChild<QPushButton>(&list, "nextButton")->isEnabled());
    }

    // One row per media, grouped by node and ordered by media name within it.
    void rows()
    {
        SceneTab tab;
        Node b = makeNode(QStringLiteral("b"));
        b.label = QStringLiteral("Bravo");
        b.medias = {media(QStringLiteral("zeta"), QStringLiteral("/data/z.png")),
                    media(QStringLiteral("alpha"), QStringLiteral("/data/a.pdf"), QStringLiteral("rapport")),
                    media(QStringLiteral("mu"), QStringLiteral("m.txt"))};
        Node a = makeNode(QStringLiteral("a"));
        a.medias = {media(QStringLiteral("seul"), QStringLiteral("/x/"))};
        addNode(tab.graph, b);
        addNode(tab.graph, a);
        MediasListDialog list(&tab.graph, &tab.scene);
        // Node "b" is added first, yet "a" comes first, so rows follow node id and not insertion
        // order. Within "b", media sort by name: alpha, mu, zeta.
        QCOMPARE(columnTexts(list, NodeId), QStringList({"a", "b", "b", "b"}));
        QCOMPARE(columnTexts(list, MediaName), QStringList({"seul", "alpha", "mu", "zeta"}));
        // The File column shows only the file name. "/x/" has an empty file name and shows the
        // whole path instead.
        QCOMPARE(columnTexts(list, File), QStringList({"/x/", "a.pdf", "m.txt", "z.png"}));
        // Row 1 is "alpha" of node "b", whose full path sits in both the tooltip and UserRole.
        QTableWidgetItem *file = tableOf(list)->item(1, File);
        QCOMPARE(file->toolTip(), QStringLiteral("/data/a.pdf"));
        QCOMPARE(file->data(Qt::UserRole).toString(), QStringLiteral("/data/a.pdf"));
        QCOMPARE(tableOf(list)->item(1, Tags)->text(), QStringLiteral("rapport"));
        QCOMPARE(tableOf(list)->item(1, NodeLabel)->text(), QStringLiteral("Bravo"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("column"); // text of the column box's item; empty: default
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // The default column is the media name, and matching ignores case.
        QTest::newRow("media name by default") << "" << "PHOTO" << QStringList{"photo1"};
        QTest::newRow("default ignores tags") << "" << "osint" << QStringList{};
        QTest::newRow("tags") << "Tags" << "osint" << QStringList{"doc"};
        QTest::newRow("file name") << "Nom de fichier" << "scan" << QStringList{"doc"};
        // The file-name column matches the folders of the path too, so "preuves" finds
        // "/cas/preuves/img.png".
        QTest::newRow("folder of the path") << "Nom de fichier" << "preuves" << QStringList{"photo1"};
        // Both node labels contain "serveur" in some case, so both media match.
        QTest::newRow("node label") << "Label du nœud" << "serveur" << QStringList{"doc", "photo1"};
        QTest::newRow("node id") << "ID du nœud" << "n2" << QStringList{"doc"};
        QTest::newRow("description") << "Description" << "desc doc" << QStringList{"doc"};
    }

    void search()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        SceneTab tab;
        Node n1 = makeNode(QStringLiteral("n1"));
        n1.label = QStringLiteral("Serveur web");
        n1.medias = {media(QStringLiteral("photo1"), QStringLiteral("/cas/preuves/img.png"))};
        Node n2 = makeNode(QStringLiteral("n2"));
        n2.label = QStringLiteral("serveur mail");
        n2.medias = {media(QStringLiteral("doc"), QStringLiteral("/cas/scan.pdf"), QStringLiteral("OSINT, web"))};
        addNode(tab.graph, n1);
        addNode(tab.graph, n2);
        MediasListDialog list(&tab.graph, &tab.scene);
        auto *combo = namedChild<QComboBox>(&list, "columnCombo");
        QCOMPARE(combo->currentText(), QStringLiteral("Nom du média"));
        if (!column.isEmpty())
            combo->setCurrentIndex(combo->findText(column));
        typeSearch(list, text);
        QStringList shown = columnTexts(list, MediaName);
        // The names are sorted so that the check does not depend on row order.
        shown.sort();
        QCOMPARE(shown, names);
    }

    void paging()
    {
        SceneTab tab;
        // Nine nodes with 50 media each give 450 rows.
        for (int i = 0; i < 9; ++i) {
            Node n = makeNode(QStringLiteral("n%1").arg(i));
            for (int k = 0; k < 50; ++k)
                n.medias.append(media(QStringLiteral("m%1").arg(k), QStringLiteral("/f")));
            addNode(tab.graph, n);
        }
        MediasListDialog list(&tab.graph, &tab.scene);
        // For 450 rows to make three pages with 50 rows on the last, each page must hold 200: 200
        // + 200 + 50.
        QCOMPARE(pageTextOf(list), QStringLiteral("Page 1 / 3 — 450 média(s)"));
        clickNamed(list, "nextButton");
        clickNamed(list, "nextButton");
        QCOMPARE(tableOf(list)->rowCount(), 50);
        QVERIFY(!namedChild<QPushButton>(&list, "nextButton")->isEnabled());
    }

    void tickFocusesTheOwner()
    {
        SceneTab tab;
        Node n = makeNode(QStringLiteral("A"));
        n.medias = {media(QStringLiteral("m"), QStringLiteral("/f"))};
        addNode(tab.graph, n);
        // rebuild creates the scene items before the list opens, so a tick has an item to select.
        tab.rebuild();
        MediasListDialog list(&tab.graph, &tab.scene);
        // Ticking row 0 selects its owner node on the scene and makes it flash.
        tick(list, 0);
        QVERIFY(tab.item(QStringLiteral("A"))->isSelected());
        QVERIFY(isFlashing(tab.item(QStringLiteral("A"))));
    }

    // What a double click does with each kind of file path.
    void open_data()
    {
        QTest::addColumn<QString>("file");      // relative to a temporary folder, or absolute
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("openSucceeds");
        QTest::addColumn<QStringList>("titles"); // boxes shown
        QTest::addColumn<bool>("opened");
        // Both "qrc:" and ":/" paths are embedded resources. They get one box and are never
        // opened.
        QTest::newRow("embedded") << "qrc:/img/a.png" << false << true << QStringList{"Média embarqué"} << false;
        QTest::newRow("embedded, short form") << ":/img/a.png" << false << true << QStringList{"Média embarqué"} << false;
        QTest::newRow("missing") << "absent.png" << false << true << QStringList{"Introuvable"} << false;
        QTest::newRow("plain file") << "photo.png" << true << true << QStringList{} << true;
        // The desktop refuses the opening, so one box reports it.
        QTest::newRow("desktop refuses") << "photo.png" << true << false << QStringList{"Ouverture impossible"} << false;
        // Boxes answers No to the confirmation, so the script is not opened.
        QTest::newRow("script asks first") << "outil.ps1" << true << true << QStringList{"Confirmer l’ouverture"} << false;
    }

    void open()
    {
        QFETCH(QString, file);
        QFETCH(bool, create);
        QFETCH(bool, openSucceeds);
        QFETCH(QStringList, titles);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Embedded paths are used as they are, and every other path is placed in the temporary
        // folder.
        const bool embedded = file.startsWith(QLatin1Char(':')) || file.startsWith(QLatin1String("qrc"));
        const QString path = embedded ? file : dir.filePath(file);
        if (create)
            QVERIFY(writeTestFile(path, "x"));

        SceneTab tab;
        Node n = makeNode(QStringLiteral("A"));
        // The path is stored with spaces around it, and the opened URL and the "not found" message
        // both use it without them.
        n.medias = {media(QStringLiteral("m"), QStringLiteral("  %1 ").arg(path))};
        addNode(tab.graph, n);
        MediasListDialog list(&tab.graph, &tab.scene);
        Boxes boxes;
        boxes.openUrlResult = openSucceeds;
        // Double-clicks row 0, column 2.
        list.onCellDoubleClicked(0, 2);

        QCOMPARE(boxes.titles, titles);
        if (titles.value(0) == QLatin1String("Introuvable"))
            QCOMPARE(boxes.texts.value(0), QStringLiteral("Fichier introuvable:\n%1").arg(path));
        // A media counts as opened only when a URL reached the desktop and the desktop reported
        // success. In the "desktop refuses" row a URL is handed over, but the row still counts as
        // not opened.
        QCOMPARE(!boxes.openedUrls.isEmpty() && openSucceeds, opened);
        if (opened)
            QCOMPARE(boxes.openedUrls, QList<QUrl>{QUrl::fromLocalFile(path)});
    }
};

KALVIO_TEST(TestMediasListDialog)
#include "tst_mediaslistdialog.moc"

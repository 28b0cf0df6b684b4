/*
 * Tests the icon picker dialog against a small icon tree that initTestCase builds once in a
 * temporary folder, and checks how the node editor's icons button uses the picker. The fixture
 * mixes images, text files, hidden files and folders, a dotted folder name, a nested subfolder and
 * a loose file, so the tree tests can check which entries become categories and icons. The tests
 * that search for the icons folder change the working directory through CurrentDir, which puts the
 * old one back when it goes out of scope. Message boxes and the picker are not shown to a user:
 * the onExec hook of DialogAnswers answers them.
 */
#include "common/dialoganswers.h"
#include "common/testregistry.h"

#include "editing/iconpickerdialog.h"
#include "editing/nodeeditdialog.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Creates the parent folders and then the file, and returns false only when the file cannot be
// opened; the result of mkpath is not checked. Files other than SVG are left empty.
bool touch(const QString &path)
{
    // Builds nested fixture paths such as "deep.cat/sub/z.png" in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Keep the icon loader quiet about empty vector files.
    if (path.endsWith(QLatin1String(".svg")))
        f.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>");
    return true;
}

// Works in another folder for the length of a test.
struct CurrentDir
{
    // Member initializers run before the constructor body, so this holds the old directory before
    // setCurrent replaces it.
    QString previous = QDir::currentPath();
    explicit CurrentDir(const QString &path) { QDir::setCurrent(path); }
    ~CurrentDir() { QDir::setCurrent(previous); }
};

// Returns column 0 of the direct children only, in tree order.
QStringList texts(QTreeWidgetItem *parent)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out << parent->child(i)->text(0);
    return out;
}

// Returns "category/icon" for each icon that is not hidden under a category that is not hidden, in
// tree order, so a search result can be compared as one list.
QStringList visibleTexts(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *cat = tree->topLevelItem(i);
        if (cat->isHidden())
            continue;
        for (int j = 0; j < cat->childCount(); ++j) {
            if (!cat->child(j)->isHidden())
                out << cat->text(0) + QLatin1Char('/') + cat->child(j)->text(0);
        }
    }
    return out;
}

} // namespace

class TestIconPickerDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString icons;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Every icon path holds this "icons" segment, which the search test uses to match every
        // icon.
        icons = dir.filePath(QStringLiteral("icons"));
        // The expected tree keeps only "deep" (from "deep.cat") with "a", and "net" with "LOGO"
        // and "b". The text file, the hidden file, the hidden folder, the folder without images,
        // the file in the subfolder and the loose top-level file all stay out.
        for (const char *f : {"net/LOGO.PNG", "net/b.svg", "net/notes.txt", "net/.hidden.png",
                              "empty/readme.txt", ".hiddencat/x.png", "deep.cat/a.webp",
                              "deep.cat/sub/z.png", "loose.png"})
            QVERIFY(touch(icons + QLatin1Char('/') + QLatin1String(f)));
    }

    void treeListsCategoriesAndIcons()
    {
        IconPickerDialog picker(icons, nullptr);
        // The title and the size are fixed values, checked exactly.
        QCOMPARE(picker.windowTitle(), QStringLiteral("Choisir une icône (dossier 'icons')"));
        QCOMPARE(picker.size(), QSize(640, 520));
        auto *tree = namedChild<QTreeWidget>(&picker, "iconTree");
        // Categories come in the order deep, then net. Icons are ordered so that "LOGO" comes
        // before "b", which is code-point order and not case-insensitive order.
        QCOMPARE(tree->topLevelItemCount(), 2);
        QTreeWidgetItem *deep = tree->topLevelItem(0);
        QTreeWidgetItem *net = tree->topLevelItem(1);
        QCOMPARE(deep->text(0), QStringLiteral("deep"));
        QCOMPARE(net->text(0), QStringLiteral("net"));
        QCOMPARE(texts(deep), QStringList{QStringLiteral("a")});
        QCOMPARE(texts(net), QStringList({"LOGO", "b"}));
        // Categories cannot be selected and start collapsed.
        QVERIFY(!(net->flags() & Qt::ItemIsSelectable));
        QVERIFY(!net->isExpanded());
        // The item stores the absolute file path, with its original capitals, in UserRole and in
        // its tooltip.
        const QString logo = QDir(icons).absoluteFilePath(QStringLiteral("net/LOGO.PNG"));
        QCOMPARE(net->child(0)->data(0, Qt::UserRole).toString(), logo);
        QCOMPARE(net->child(0)->toolTip(0), logo);
    }

    void okFollowsTheCurrentItem()
    {
        IconPickerDialog picker(icons, nullptr);
        auto *tree = namedChild<QTreeWidget>(&picker, "iconTree");
        auto *ok = namedChild<QDialogButtonBox>(&picker, "buttonBox")->button(QDialogButtonBox::Ok);
        // OK is disabled until the current item is an icon.
        QVERIFY(!ok->isEnabled());
        tree->setCurrentItem(tree->topLevelItem(1));
        QVERIFY(!ok->isEnabled());
        QVERIFY(picker.selectedPath().isEmpty());
        // Double-clicking a category does not accept the dialog, so the result stays at the
        // Rejected value of a dialog that was never accepted.
        emit tree->itemDoubleClicked(tree->topLevelItem(1), 0);
        QCOMPARE(picker.result(), int(QDialog::Rejected));
        // Child 1 of "net" is "b", because "LOGO" sorts first.
        QTreeWidgetItem *b = tree->topLevelItem(1)->child(1);
        tree->setCurrentItem(b);
        QVERIFY(ok->isEnabled());
        QCOMPARE(picker.selectedPath(), QDir(icons).absoluteFilePath(QStringLiteral("net/b.svg")));
        // Double-clicking an icon accepts the dialog directly.
        emit tree->itemDoubleClicked(b, 0);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
    }

    // Queries hold a slash or a dot, which the random part of the temporary path never does.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        // The query is trimmed and compared case-insensitively against the path, so " /NET/ "
        // matches every icon under "/net/".
        QTest::newRow("folder name shows its icons") << " /NET/ " << QStringList{"net/LOGO", "net/b"};
        // A file name with its suffix matches despite the difference in case: "logo.png" finds
        // "LOGO.PNG".
        QTest::newRow("icon name") << "logo.png" << QStringList{"net/LOGO"};
        QTest::newRow("nothing") << "zz/zz" << QStringList{};
        // An empty query shows every icon again.
        QTest::newRow("empty") << "" << QStringList{"deep/a", "net/LOGO", "net/b"};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        IconPickerDialog picker(icons, nullptr);
        auto *tree = namedChild<QTreeWidget>(&picker, "iconTree");
        // Matching "icons" first expands every category, which gives the empty-query row a known
        // expansion state to check.
        namedChild<QLineEdit>(&picker, "searchEdit")->setText(QStringLiteral("icons"));
        namedChild<QLineEdit>(&picker, "searchEdit")->setText(query);
        QCOMPARE(visibleTexts(tree), shown);
        // For a non-empty query, the categories that are shown are expanded and the hidden ones
        // are not.
        if (!query.trimmed().isEmpty()) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem *cat = tree->topLevelItem(i);
                QCOMPARE(cat->isExpanded(), !cat->isHidden());
            }
        } else {
            // An empty query keeps the expansion of the previous query, which matched every icon.
            QVERIFY(tree->topLevelItem(0)->isExpanded() && tree->topLevelItem(1)->isExpanded());
        }
    }

    void emptyFolderGivesEmptyTree()
    {
        QTemporaryDir other;
        // The only category holds a non-image file, so the tree gets no category and OK stays
        // disabled.
        QVERIFY(touch(other.filePath(QStringLiteral("icons/cat/readme.txt"))));
        IconPickerDialog picker(other.filePath(QStringLiteral("icons")), nullptr);
        QCOMPARE(namedChild<QTreeWidget>(&picker, "iconTree")->topLevelItemCount(), 0);
        QVERIFY(!namedChild<QDialogButtonBox>(&picker, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
    }

    void folderSearchOrder()
    {
        QTemporaryDir root;
        // The working directory sits three levels deep, so the search can find icons folders above
        // it.
        const QString cwd = root.filePath(QStringLiteral("a/b/c"));
        QVERIFY(QDir().mkpath(cwd));
        CurrentDir in(cwd);
        // With no icons folder anywhere on the path, the result is an empty string.
        QCOMPARE(IconPickerDialog::findIconFolder(), QString());
        const QStringList candidates{root.filePath("a/icons"), root.filePath("a/b/icons"), root.filePath("a/b/c/icons")};
        // Each new folder is nearer to the working directory than the one before, and each time it
        // replaces the earlier one as the result. The nearest icons folder wins.
        for (const QString &c : candidates) {
            QVERIFY(QDir().mkpath(c));
            QCOMPARE(IconPickerDialog::findIconFolder(), QFileInfo(c).absoluteFilePath());
        }
    }

    void nodeEditorIconsButton()
    {
        QTemporaryDir root;
        const QString cwd = root.filePath(QStringLiteral("a/b/c"));
        QVERIFY(QDir().mkpath(cwd));
        CurrentDir in(cwd);
        DialogAnswers answers;
        Node n;
        n.id = QStringLiteral("n");
        n.mediaPath = QStringLiteral("/avant.png");
        NodeEditDialog dlg(n, nullptr);
        auto *iconsButton = namedChild<QPushButton>(&dlg, "iconsButton");
        QString warning;
        // Records the text of a message box and answers Ok to any dialog.
        answers.onExec = [&](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d))
                warning = box->text();
            return int(QMessageBox::Ok);
        };
        // With no icons folder, the button shows one warning and leaves the image path as it was.
        iconsButton->click();
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Icônes introuvables")});
        QCOMPARE(warning, QStringLiteral("Le dossier 'icons' est introuvable à la racine du projet."));
        QCOMPARE(namedChild<QLineEdit>(&dlg, "imagePathEdit")->text(), QStringLiteral("/avant.png"));

        const QString icon = cwd + QStringLiteral("/icons/net/x.png");
        // touch creates the folders. The save then overwrites the empty file with a real 8 by 8
        // PNG, so the preview has an image it can load.
        QVERIFY(touch(icon));
        QImage pixels(8, 8, QImage::Format_RGB32);
        pixels.fill(Qt::red);
        QVERIFY(pixels.save(icon, "PNG"));
        auto *preview = namedChild<QLabel>(&dlg, "previewLabel");
        QVERIFY(preview->pixmap().isNull());
        // Answers the picker by making the first icon of the first category current and accepting.
        // If no tree or no category is found, it rejects instead.
        answers.onExec = [](QDialog *d) {
            auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("iconTree"));
            if (!tree || tree->topLevelItemCount() == 0)
                return int(QDialog::Rejected);
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
            d->accept();
            return d->result();
        };
        iconsButton->click();
        // After an accepted pick, the image path field holds the icon's absolute path and the
        // preview shows it.
        QCOMPARE(namedChild<QLineEdit>(&dlg, "imagePathEdit")->text(), QFileInfo(icon).absoluteFilePath());
        QVERIFY(!preview->pixmap().isNull());

        // A cancelled picker leaves the path.
        answers.onExec = [](QDialog *) { return int(QDialog::Rejected); };
        namedChild<QLineEdit>(&dlg, "imagePathEdit")->setText(QStringLiteral("/garde.png"));
        iconsButton->click();
        QCOMPARE(namedChild<QLineEdit>(&dlg, "imagePathEdit")->text(), QStringLiteral("/garde.png"));
    }
};

KALVIO_TEST(TestIconPickerDialog)
#include "tst_iconpickerdialog.moc"

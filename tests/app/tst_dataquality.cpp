/*
 * Tests the data-quality report dialog. A graph is built with known defects, the report is opened
 * through the Tools menu, and the text its copy button puts on the clipboard is compared with the
 * expected text. openReport installs a DialogAnswers hook that runs while the dialog executes: it
 * reads the window size, the headers and the section rows, presses "Copier" and returns Rejected.
 * The report test sets the default locale for each row, and cleanup puts the C locale back so that
 * no row leaks into the next test.
 */
#include "mainwindowfixtures.h"

#include "common/testfiles.h"
#include "common/testregistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Midnight UTC on day d of one fixed month, so validity intervals compare by the day number alone.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 5, d), QTime(0, 0), Qt::UTC);
}

// Name and file both hold the path, so the media check sees it whichever field it reads.
Media mediaAt(const QString &file)
{
    Media m;
    m.name = file;
    m.file = file;
    return m;
}

// 24 nodes: n0 to n20 on a chain of relations, n21 to n23 isolated; two empty labels and one
// of blanks; an inverted node and relation; icons and medias of every kind; relations to a
// node that is not there; a duplicated relation; attributes used widely, sparsely and blank.
Graph fixture(const QString &existingFile)
{
    Graph g;
    // n0 to n19 get an ip attribute (20 of 24 nodes, 83.3%). n0 to n4 also get a blank "vide"
    // value, and the expected report leaves it out of the coverage.
    for (int i = 0; i < 24; ++i) {
        Node n = makeNode(QStringLiteral("n%1").arg(i));
        if (i < 20)
            n.attrs.append({QString(), QStringLiteral("ip"), QStringLiteral("10.0.0.%1").arg(i)});
        if (i < 5)
            n.attrs.append({QString(), QStringLiteral("vide"), QStringLiteral("  ")});
        addNode(g, n);
    }
    // n21 and n22 share the empty label, which gives the one duplicated value 2× "". n23's blanks
    // make it the third empty label, but it is not grouped with them as a duplicate.
    g.nodes[QStringLiteral("n21")].label = QString();
    g.nodes[QStringLiteral("n22")].label = QString();
    g.nodes[QStringLiteral("n23")].label = QStringLiteral("   ");
    // Validity starts on day 9 and ends on day 2: the one inverted node.
    g.nodes[QStringLiteral("n0")].validity = {day(9), day(2)};
    g.nodes[QStringLiteral("n8")].attrs.append({QString(), QStringLiteral("asn"), QStringLiteral("64500")});
    g.nodes[QStringLiteral("n9")].attrs.append({QString(), QStringLiteral("asn"), QStringLiteral("64501")});
    // Both note entries sit on n9 alone, yet the expected coverage reads note : 2 (8.3%).
    g.nodes[QStringLiteral("n9")].attrs.append({QString(), QStringLiteral("note"), QStringLiteral("a")});
    g.nodes[QStringLiteral("n9")].attrs.append({QString(), QStringLiteral("note"), QStringLiteral("b")});

    // Eight paths go to n1 to n8. The blank one does not count as an icon, which leaves 7 nodes
    // with an icon.
    const QStringList icons{":/absent.png", "qrc:/absent.png", "resources:/res/res/kalvio.png",
                            "resources:/res/res/absent.png", "/no/such/icon.png", existingFile, "  ",
                            // No file there: missing like any other path.
                            "https://exemple.org/logo.png"};
    for (int i = 0; i < icons.size(); ++i)
        g.nodes[QStringLiteral("n%1").arg(i + 1)].mediaPath = icons.at(i);
    // Six entries, the empty one included, give "Médias listés 6".
    g.nodes[QStringLiteral("n1")].medias = {mediaAt(QString()), mediaAt(QStringLiteral(":/absent.pdf")),
                                             mediaAt(existingFile), mediaAt(QStringLiteral("/no/such.pdf")),
                                             // No file there: missing like any other path.
                                             mediaAt(QStringLiteral("https://exemple.org/rapport.pdf")),
                                             mediaAt(QStringLiteral("ftp://exemple.org/a.zip"))};

    // Chain n0→n1 … n19→n20 makes 20 relations and leaves n21 to n23 unlinked.
    for (int i = 0; i < 20; ++i) {
        addEdge(g, makeEdge(QStringLiteral("e%1").arg(i), QStringLiteral("n%1").arg(i),
                            QStringLiteral("n%1").arg(i + 1)));
    }
    // Day 5 to day 4: the one inverted relation.
    g.edges[QStringLiteral("e3")].validity = {day(5), day(4)};
    // Same ends and default direction as e0: the one duplicated signature. The undirected copy
    // below is not counted as a duplicate in the expected report.
    addEdge(g, makeEdge(QStringLiteral("again"), QStringLiteral("n0"), QStringLiteral("n1")));
    addEdge(g, makeEdge(QStringLiteral("otherway"), QStringLiteral("n0"), QStringLiteral("n1"),
                        EdgeDirection::Undirected));
    // The 20 chain edges plus these four make 24 relations. Both ghost edges touch only n2, so the
    // isolated nodes stay n21 to n23 (3/24 = 12.5%).
    addEdge(g, makeEdge(QStringLiteral("from ghost"), QStringLiteral("ghost"), QStringLiteral("n2")));
    addEdge(g, makeEdge(QStringLiteral("to ghost"), QStringLiteral("n2"), QStringLiteral("ghost")));
    return g;
}

// Expected clipboard text: one row per line, the check and its result separated by a tab, section
// rows with an empty result and entries indented by "  - ". The same text is expected under the
// French locale, so percentages keep a dot. Top 5 lists only three keys because only three have
// non-blank values.
const char *const fixtureReport =
    "Résumé\t\n"
    "  - Nœuds\t24\n"
    "  - Relations\t24\n"
    "  - Nœuds isolés\t3 (12.5%)\n"
    "Labels & IDs\t\n"
    "  - Labels vides\t3\n"
    "  - Labels dupliqués (valeurs distinctes)\t1 — 2× \"\"\n"
    "Validité temporelle\t\n"
    "  - Début > Fin (nœuds)\t1\n"
    "  - Début > Fin (relations)\t1\n"
    "Médias\t\n"
    "  - Nœuds avec icône\t7\n"
    "  - Icônes manquantes\t3\n"
    "  - Médias listés\t6\n"
    "  - Médias manquants\t4\n"
    "Intégrité des relations\t\n"
    "  - Source inexistante\t1\n"
    "  - Destination inexistante\t1\n"
    "  - Relations dupliquées (signature identique)\t1\n"
    "Attributs (couverture)\t\n"
    "  - Top 5\tip : 20 (83.3%), asn : 2 (8.3%), note : 2 (8.3%)\n"
    "  - Faible couverture (<20%)\tasn : 2 (8.3%), note : 2 (8.3%)\n";

// With no nodes, the isolated share still prints 0.0% and both attribute lines print a dash.
const char *const emptyReport =
    "Résumé\t\n"
    "  - Nœuds\t0\n"
    "  - Relations\t0\n"
    "  - Nœuds isolés\t0 (0.0%)\n"
    "Labels & IDs\t\n"
    "  - Labels vides\t0\n"
    "  - Labels dupliqués (valeurs distinctes)\t0\n"
    "Validité temporelle\t\n"
    "  - Début > Fin (nœuds)\t0\n"
    "  - Début > Fin (relations)\t0\n"
    "Médias\t\n"
    "  - Nœuds avec icône\t0\n"
    "  - Icônes manquantes\t0\n"
    "  - Médias listés\t0\n"
    "  - Médias manquants\t0\n"
    "Intégrité des relations\t\n"
    "  - Source inexistante\t0\n"
    "  - Destination inexistante\t0\n"
    "  - Relations dupliquées (signature identique)\t0\n"
    "Attributs (couverture)\t\n"
    "  - Top 5\t—\n"
    "  - Faible couverture (<20%)\t—\n";

// What the report dialog showed, and the text its "Copier" button put on the clipboard.
struct SeenReport
{
    QStringList titles;
    QSize size;
    QStringList headers;
    QString closeText;
    // Starts true and is ANDed over every top-level item, so it also stays true when there are no
    // sections.
    bool sectionsOpenAndSpanned = true;
    QString copied;
};

// Opens the report of the current tab through the menu and presses "Copier".
SeenReport openReport(MainWindow &w)
{
    // The hook runs in place of the dialog's exec. Titles of every executed dialog are collected
    // in execTitles.
    DialogAnswers answers;
    SeenReport seen;
    answers.onExec = [&seen](QDialog *d) {
        auto *tree = namedChild<QTreeWidget>(d, "report");
        seen.size = d->size();
        seen.headers = QStringList{tree->headerItem()->text(0), tree->headerItem()->text(1)};
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *section = tree->topLevelItem(i);
            seen.sectionsOpenAndSpanned = seen.sectionsOpenAndSpanned && section->isExpanded()
                                          && section->isFirstColumnSpanned();
        }
        seen.closeText = namedChild<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Close)->text();
        // Cleared first, so text left over from an earlier copy cannot pass for this one.
        QGuiApplication::clipboard()->clear();
        namedChild<QPushButton>(d, "copyButton")->click();
        seen.copied = QGuiApplication::clipboard()->text();
        // Rejecting only closes the dialog; the copied text has already been captured.
        return int(QDialog::Rejected);
    };
    // The action is triggered directly. The empty-graph row shows the report still opens while the
    // submenu is disabled.
    if (QAction *entry = menuEntry(w, QStringLiteral("&Outils>Qualité des données>Analyser…")))
        entry->trigger();
    seen.titles = answers.execTitles;
    return seen;
}

} // namespace

class TestDataQuality : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void report_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fixture") << true << "C" << QString::fromUtf8(fixtureReport);
        QTest::newRow("fixture, French locale") << true << "fr_FR" << QString::fromUtf8(fixtureReport);
        QTest::newRow("empty graph") << false << "fr_FR" << QString::fromUtf8(emptyReport);
    }
    void report()
    {
        QFETCH(bool, filled);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // Set before the window exists, so everything built afterwards uses the row's locale.
        QLocale::setDefault(QLocale(locale));
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("icon.png"));
        // A real file, so one icon path and one media path resolve to something that exists.
        QVERIFY(writeTestFile(existing, "png"));

        MainWindow w;
        TabContext *tab = w.currentTab();
        if (filled) {
            tab->graph = fixture(existing);
            // The graph was replaced after the window was built; this call connects the scene to
            // the new graph.
            w.connectSceneItems(tab);
        }
        // The submenu is enabled only when the tab's graph has content.
        QVERIFY(menuEntry(w, QStringLiteral("&Outils>Qualité des données"))->isEnabled() == filled);
        const SeenReport seen = openReport(w);
        QCOMPARE(seen.titles, QStringList{QStringLiteral("Qualité des données")});
        QCOMPARE(seen.size, QSize(820, 560));
        QCOMPARE(seen.headers, (QStringList{QStringLiteral("Vérification"), QStringLiteral("Résultat")}));
        QCOMPARE(seen.closeText, QStringLiteral("Fermer"));
        QVERIFY(seen.sectionsOpenAndSpanned);
        QCOMPARE(seen.copied, expected);
    }

    void labelsListedUpToEight()
    {
        MainWindow w;
        TabContext *tab = w.currentTab();
        // i % 10 gives L0 to L9 twice each, so there are 10 duplicated values. The expected line
        // lists the first 8, in order.
        for (int i = 0; i < 20; ++i) {
            Node n = makeNode(QStringLiteral("n%1").arg(i));
            n.label = QStringLiteral("L%1").arg(i % 10);
            addNode(tab->graph, n);
        }
        const QString copied = openReport(w).copied;
        QVERIFY2(copied.contains(QStringLiteral(
                     "  - Labels dupliqués (valeurs distinctes)\t10 — 2× \"L0\", 2× \"L1\", 2× \"L2\", "
                     "2× \"L3\", 2× \"L4\", 2× \"L5\", 2× \"L6\", 2× \"L7\"\n")),
                 qPrintable(copied));
    }
};

KALVIO_TEST(TestDataQuality)
#include "tst_dataquality.moc"

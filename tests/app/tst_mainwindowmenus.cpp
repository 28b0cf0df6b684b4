/*
 * Tests the main window's menus: the bar titles, the texts of each menu and submenu, each entry's
 * shortcut and context, which entries start enabled or pending, and how enabled states follow the
 * current tab's content and selection. It also covers the selection commands, the multi-edge
 * separation factor, the three themes, quit and the configuration dialog. Entries are reached by
 * paths separated by '>' through menuEntry, and whole trees are walked breadth-first with a queue
 * of QMenu pointers. cleanup restores the global curvature factor, style sheet and palette,
 * because these are process-wide and would otherwise leak from one test into the next.
 */
#include "mainwindowfixtures.h"

#include "common/scopedhome.h"
#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "components/componentutils.h"
#include "app/themes.h"
#include "canvas/edgeitem.h"

#include <QApplication>
#include <QActionGroup>
#include <QGraphicsRectItem>
#include <QStyle>
#include <QTest>
#include <QToolTip>

namespace {

// The state column is compared against this text to tell a pending entry from one that is merely
// disabled.
const QString kPending = QStringLiteral("pending");

// A background image as the selection summary sees it (its kind's type value).
class FakeImageItem : public QGraphicsRectItem
{
public:
    FakeImageItem()
        : QGraphicsRectItem(0, 0, 40, 30)
    {
        // Without this flag, setSelected on the item would do nothing and the image rows would
        // select nothing.
        setFlag(ItemIsSelectable);
    }
    // The type value is fixed here and must match what summarizeSceneSelection counts in
    // selectedMaps.
    int type() const override { return QGraphicsItem::UserType + 1001; }
};

// Joins each sequence's portable text with commas, so an action with no shortcut gives an empty
// string, matching the rows that pass QString(); a single Ctrl+T binding gives "Ctrl+T".
QString keys(const QList<QKeySequence> &sequences)
{
    QStringList texts;
    for (const QKeySequence &k : sequences)
        texts.append(k.toString(QKeySequence::PortableText));
    return texts.join(QLatin1Char(','));
}

// Uses the platform's own bindings for a standard key, so the expected shortcut follows the
// platform the test runs on, including several bindings joined by commas.
QString standard(QKeySequence::StandardKey key)
{
    return keys(QKeySequence::keyBindings(key));
}

} // namespace

class TestMainWindowMenus : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    void init() { sceneCheck_.begin(); }

    void cleanup();
    void menuBarTitles();
    void menuContents_data();
    void menuContents();
    void entries_data();
    void entries();
    void pendingEntriesAreExactlyTheCommandsNotBuilt();
    void submenusOfPendingEntriesWait();
    void windowLevelActions();
    void actionStates_data();
    void actionStates();
    void noTabDisablesEverySceneEntry();
    void selectionCommands();
    void multiEdgeSeparation_data();
    void multiEdgeSeparation();
    void themes();
    void quitClosesTheWindow();
    void configurationOpensTheDialog();
};

// 0.25 is the factor the Normal separation entry sets, so the next test starts from the normal
// curvature.
void TestMainWindowMenus::cleanup()
{
    EdgeItem::setCurvatureFactor(0.25);
    qApp->setStyleSheet(QString());
    // The empty style sheet and the style's standard palette undo whatever theme a test triggered.
    qApp->setPalette(qApp->style()->standardPalette());
    sceneCheck_.end();
}

void TestMainWindowMenus::menuBarTitles()
{
    MainWindow w;
    QStringList titles;
    for (QAction *a : w.menuBar()->actions())
        titles.append(a->text());
    // Exactly five top-level menus, in this order; an added or moved menu fails here.
    QCOMPARE(titles, (QStringList{QStringLiteral("&Fichier"), QStringLiteral("&Edition"),
                                  QStringLiteral("&Affichage"), QStringLiteral("&Outils"),
                                  QStringLiteral("&Thème")}));
}

// Each row pairs a menu path with the texts menuTexts must return in order, with sep between
// groups.
void TestMainWindowMenus::menuContents_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("texts");
    const QString sep = QStringLiteral("|");
    QTest::newRow("Fichier") << QStringLiteral("&Fichier")
                             << QStringList{QStringLiteral("&Ouvrir…"), QStringLiteral("&Enregistrer"),
                                            QStringLiteral("Enregistrer &sous…"), sep,
                                            QStringLiteral("Import"), sep, QStringLiteral("Export"),
                                            sep, QStringLiteral("Configuration"), sep,
                                            QStringLiteral("Nouvel onglet"), QStringLiteral("&Quitter")};
    QTest::newRow("Import") << QStringLiteral("&Fichier>Import")
                            << QStringList{QStringLiteral("Importer &Nœuds CSV…"),
                                           QStringLiteral("Importer &Relations CSV…")};
    QTest::newRow("Export") << QStringLiteral("&Fichier>Export")
                            << QStringList{QStringLiteral("Exporter Nœuds CSV…"),
                                           QStringLiteral("Exporter Relations CSV…")};
    QTest::newRow("Edition")
        << QStringLiteral("&Edition")
        << QStringList{QStringLiteral("Créer un nœud…"), QStringLiteral("Éditer un nœud…"),
                       QStringLiteral("Supprimer les nœuds sélectionnés"), sep,
                       QStringLiteral("Créer relation(s) du premier cliqué → autres…"),
                       QStringLiteral("Créer relation(s) du dernier cliqué → autres…"),
                       QStringLiteral("Éditer une relation…"),
                       QStringLiteral("Supprimer les relations sélectionnées"), sep,
                       QStringLiteral("Ajouter une image d’arrière-plan…"),
                       QStringLiteral("Éditer une image d'arrière-plan…"),
                       QStringLiteral("Supprimer les images d’arrière-plan sélectionnées")};
    QTest::newRow("Affichage") << QStringLiteral("&Affichage")
                               << QStringList{QStringLiteral("Sélectionner tout"),
                                              QStringLiteral("Sélectionner les nœuds"), sep,
                                              QStringLiteral("Réorganiser"), sep,
                                              QStringLiteral("Ajuster la vue (Fit)"),
                                              QStringLiteral("Séparation multi-liens"), sep,
                                              QStringLiteral("Recharger")};
    QTest::newRow("Réorganiser")
        << QStringLiteral("&Affichage>Réorganiser")
        << QStringList{QStringLiteral("Grille"), QStringLiteral("Zigzag"), QStringLiteral("Cercle"),
                       QStringLiteral("Aléatoire"), QStringLiteral("Radial (par niveaux)"),
                       QStringLiteral("Composantes connectées"), QStringLiteral("Force dirigée (rapide)"),
                       QStringLiteral("Force dirigée (compacte)"), QStringLiteral("Force dirigée (aérée)"),
                       QStringLiteral("Clusters par type (+relax)")};
    QTest::newRow("Séparation") << QStringLiteral("&Affichage>Séparation multi-liens")
                                << QStringList{QStringLiteral("Très faible (×0.1)"),
                                               QStringLiteral("Normal (×1.0)"),
                                               QStringLiteral("Fort (×2)"),
                                               QStringLiteral("Très fort (×3)")};
    // Réseau, Menaces and Blockchain are checked only by title here; their leaf entries appear in
    // the full list of available commands below.
    QTest::newRow("Outils") << QStringLiteral("&Outils")
                            << QStringList{QStringLiteral("Filtres simples"),
                                           QStringLiteral("Visualisation des données"),
                                           QStringLiteral("Composants"), sep,
                                           QStringLiteral("Anonymisation"),
                                           QStringLiteral("Statistiques"),
                                           QStringLiteral("Qualité des données"), sep,
                                           QStringLiteral("Exposer l’API…"),
                                           QStringLiteral("Stopper l’API")};
    QTest::newRow("Visualisation") << QStringLiteral("&Outils>Visualisation des données")
                                   << QStringList{QStringLiteral("Attributs numériques"),
                                                  QStringLiteral("Attributs des noeuds"),
                                                  QStringLiteral("Attributs des relations"),
                                                  QStringLiteral("Tags des médias"),
                                                  QStringLiteral("Type de noeuds"),
                                                  QStringLiteral("Type de relations")};
    QTest::newRow("Composants") << QStringLiteral("&Outils>Composants")
                                << QStringList{QStringLiteral("Réseau"), QStringLiteral("Menaces"),
                                               QStringLiteral("Blockchain"), QStringLiteral("Localisation"),
                                               QStringLiteral("IA"), sep,
                                               QStringLiteral("Composants Python/Powershell")};
    QTest::newRow("Localisation") << QStringLiteral("&Outils>Composants>Localisation")
                                  << QStringList{QStringLiteral("OpenStreetMap")};
    QTest::newRow("IA") << QStringLiteral("&Outils>Composants>IA")
                        << QStringList{QStringLiteral("Chat IA...")};
    QTest::newRow("Statistiques") << QStringLiteral("&Outils>Statistiques")
                                  << QStringList{QStringLiteral("Nœuds par type"),
                                                 QStringLiteral("Relations par type"),
                                                 QStringLiteral("Distribution des degrés"),
                                                 QStringLiteral("Médias par nœud"),
                                                 QStringLiteral("Top 10 nœuds par degré")};
    QTest::newRow("Qualité") << QStringLiteral("&Outils>Qualité des données")
                             << QStringList{QStringLiteral("Analyser…")};
    QTest::newRow("Thème") << QStringLiteral("&Thème")
                           << QStringList{QStringLiteral("Sombre"), QStringLiteral("Clair"),
                                          QStringLiteral("Saturé (néon)")};
}

void TestMainWindowMenus::menuContents()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, texts);
    MainWindow w;
    QAction *entry = menuEntry(w, menu);
    QVERIFY(entry && entry->menu());
    QCOMPARE(menuTexts(entry->menu()), texts);
}

void TestMainWindowMenus::entries_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<int>("context");
    // "off" (created disabled, the scene decides) or "pending" (its command is not built yet),
    // else empty.
    QTest::addColumn<QString>("state");

    // Contexts are stored as int because the column type is int, and are compared against the
    // action's context cast the same way.
    const int window = Qt::WindowShortcut;
    const int app = Qt::ApplicationShortcut;
    const QString off = QStringLiteral("off");
    // The row is named after its menu path, so a failing row names the entry.
    auto row = [&](const char *path, const QString &shortcut, int context, const QString &state) {
        QTest::newRow(path) << QString::fromUtf8(path) << shortcut << context << state;
    };
    row("&Fichier>&Ouvrir…", standard(QKeySequence::Open), window, QString());
    // Save starts off because a new window shows an empty tab with nothing to save; Save As stays
    // on.
    row("&Fichier>&Enregistrer", standard(QKeySequence::Save), window, off);
    row("&Fichier>Enregistrer &sous…", standard(QKeySequence::SaveAs), window, QString());
    row("&Fichier>Import>Importer &Nœuds CSV…", QString(), window, QString());
    row("&Fichier>Import>Importer &Relations CSV…", QString(), window, QString());
    row("&Fichier>Export>Exporter Nœuds CSV…", QString(), window, QString());
    row("&Fichier>Export>Exporter Relations CSV…", QString(), window, QString());
    row("&Fichier>Configuration", QString(), window, QString());
    row("&Fichier>Nouvel onglet", QStringLiteral("Ctrl+T"), window, QString());
    row("&Fichier>&Quitter", standard(QKeySequence::Quit), window, QString());

    row("&Edition>Créer un nœud…", QStringLiteral("Ctrl+N"), app, QString());
    row("&Edition>Éditer un nœud…", QStringLiteral("Ctrl+E"), app, off);
    row("&Edition>Supprimer les nœuds sélectionnés", QStringLiteral("Ctrl+D"), app, off);
    row("&Edition>Créer relation(s) du premier cliqué → autres…", QStringLiteral("Ctrl+Shift+F"), window, off);
    row("&Edition>Créer relation(s) du dernier cliqué → autres…", QStringLiteral("Ctrl+Shift+T"), window, off);
    row("&Edition>Éditer une relation…", QStringLiteral("Ctrl+Shift+E"), app, off);
    row("&Edition>Supprimer les relations sélectionnées", QStringLiteral("Ctrl+Shift+D"), app, off);
    row("&Edition>Ajouter une image d’arrière-plan…", QStringLiteral("Ctrl+I"), app, QString());
    row("&Edition>Éditer une image d'arrière-plan…", QString(), window, off);
    row("&Edition>Supprimer les images d’arrière-plan sélectionnées", QString(), window, off);

    row("&Affichage>Sélectionner tout", standard(QKeySequence::SelectAll), window, off);
    row("&Affichage>Sélectionner les nœuds", QString(), window, off);
    // Réorganiser is off as a submenu while its Grille entry is on: the submenu's own action
    // follows the scene, not its children.
    row("&Affichage>Réorganiser", QString(), window, off);
    row("&Affichage>Réorganiser>Grille", QString(), window, QString());
    row("&Affichage>Réorganiser>Clusters par type (+relax)", QString(), window, QString());
    row("&Affichage>Ajuster la vue (Fit)", QString(), window, off);
    row("&Affichage>Séparation multi-liens", QString(), window, off);
    row("&Affichage>Séparation multi-liens>Très fort (×3)", QString(), window, QString());
    row("&Affichage>Recharger", QStringLiteral("F5"), app, off);

    row("&Outils>Filtres simples", QString(), window, QString());
    // Each chart entry gets its own row; the path is built as UTF-8 bytes because newRow takes a C
    // string name.
    for (const char *chart : {"Attributs numériques", "Attributs des noeuds", "Attributs des relations",
                              "Tags des médias", "Type de noeuds", "Type de relations"}) {
        const QByteArray path = QByteArray("&Outils>Visualisation des données>") + chart;
        QTest::newRow(path.constData()) << QString::fromUtf8(path) << QString() << window << QString();
    }
    row("&Outils>Composants>Localisation", QString(), window, QString());
    row("&Outils>Composants>Localisation>OpenStreetMap", QString(), window, QString());
    row("&Outils>Composants>IA>Chat IA...", QString(), window, QString());
    row("&Outils>Composants>Composants Python/Powershell", QString(), window, QString());
    row("&Outils>Anonymisation", QString(), window, off);
    row("&Outils>Statistiques", QString(), window, off);
    for (const char *stat : {"Nœuds par type", "Relations par type", "Distribution des degrés",
                             "Médias par nœud", "Top 10 nœuds par degré"}) {
        const QByteArray path = QByteArray("&Outils>Statistiques>") + stat;
        QTest::newRow(path.constData()) << QString::fromUtf8(path) << QString() << window << QString();
    }
    row("&Outils>Qualité des données", QString(), window, off);
    row("&Outils>Qualité des données>Analyser…", QString(), window, QString());
    row("&Outils>Exposer l’API…", QString(), window, QString());
    row("&Outils>Stopper l’API", QString(), window, off);
    row("&Thème>Sombre", QString(), window, QString());
}

// No row in the data uses kPending, so every entry listed here must report not pending.
void TestMainWindowMenus::entries()
{
    QFETCH(QString, path);
    QFETCH(QString, shortcut);
    QFETCH(int, context);
    QFETCH(QString, state);

    MainWindow w;
    QAction *entry = menuEntry(w, path);
    QVERIFY2(entry, qPrintable(path));
    // Comparing joined texts checks both the bindings and their order.
    QCOMPARE(keys(entry->shortcuts()), shortcut);
    QCOMPARE(int(entry->shortcutContext()), context);
    // A new window shows an empty tab: only the entries marked neither off nor pending are on.
    QCOMPARE(entry->isEnabled(), state.isEmpty());
    // For an entry that opens a submenu, the pending state belongs to the QMenu, not to the action
    // that shows it.
    QObject *held = entry->menu() ? static_cast<QObject *>(entry->menu()) : entry;
    QCOMPARE(w.isPendingEntry(held), state == kPending);
}

// Walks every menu breadth-first, skipping separators and queueing submenus, then compares the
// sorted texts of all leaf entries against the full list of commands.
void TestMainWindowMenus::pendingEntriesAreExactlyTheCommandsNotBuilt()
{
    // Every command that exists is on the map, and every other entry waits disabled.
    MainWindow w;
    QList<QMenu *> menus;
    for (QAction *a : w.menuBar()->actions())
        menus.append(a->menu());
    QStringList available;
    int pending = 0;
    while (!menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu()) {
                menus.append(a->menu());
                continue;
            }
            if (w.isPendingEntry(a)) {
                ++pending;
                QVERIFY(!a->isEnabled());
            } else {
                available.append(a->text());
            }
        }
    }
    // Zero pending leaves means every entry in the menus has a command behind it.
    QCOMPARE(pending, 0);
    // Sorting both sides makes the comparison independent of the walk order.
    available.sort();
    QStringList expected{QStringLiteral("&Ouvrir…"), QStringLiteral("&Enregistrer"),
                         QStringLiteral("Enregistrer &sous…"), QStringLiteral("Importer &Nœuds CSV…"),
                         QStringLiteral("Importer &Relations CSV…"), QStringLiteral("Exporter Nœuds CSV…"),
                         QStringLiteral("Exporter Relations CSV…"), QStringLiteral("Recharger"),
                         QStringLiteral("Configuration"), QStringLiteral("Nouvel onglet"),
                         QStringLiteral("&Quitter"), QStringLiteral("Sélectionner tout"),
                         QStringLiteral("Sélectionner les nœuds"), QStringLiteral("Ajuster la vue (Fit)"),
                         QStringLiteral("Grille"), QStringLiteral("Zigzag"), QStringLiteral("Cercle"),
                         QStringLiteral("Aléatoire"), QStringLiteral("Radial (par niveaux)"),
                         QStringLiteral("Composantes connectées"), QStringLiteral("Force dirigée (rapide)"),
                         QStringLiteral("Force dirigée (compacte)"), QStringLiteral("Force dirigée (aérée)"),
                         QStringLiteral("Clusters par type (+relax)"), QStringLiteral("Très faible (×0.1)"),
                         QStringLiteral("Normal (×1.0)"), QStringLiteral("Fort (×2)"),
                         QStringLiteral("Très fort (×3)"), QStringLiteral("Sombre"), QStringLiteral("Clair"),
                         QStringLiteral("Saturé (néon)"), QStringLiteral("Créer un nœud…"),
                         QStringLiteral("Éditer un nœud…"), QStringLiteral("Supprimer les nœuds sélectionnés"),
                         QStringLiteral("Créer relation(s) du premier cliqué → autres…"),
                         QStringLiteral("Créer relation(s) du dernier cliqué → autres…"),
                         QStringLiteral("Éditer une relation…"),
                         QStringLiteral("Supprimer les relations sélectionnées"),
                         QStringLiteral("Ajouter une image d’arrière-plan…"),
                         QStringLiteral("Éditer une image d'arrière-plan…"),
                         QStringLiteral("Supprimer les images d’arrière-plan sélectionnées"),
                         QStringLiteral("Résolution DNS…"), QStringLiteral("Géolocalisation IP…"),
                         QStringLiteral("IP → AS…"), QStringLiteral("AS → CIDR…"), QStringLiteral("CIDR → AS…"),
                         QStringLiteral("AS → amonts possibles (voisins incertains)…"), QStringLiteral("AS → AS en aval…"),
                         QStringLiteral("AS → AS en amont…"), QStringLiteral("OpenStreetMap"),
                         QStringLiteral("VirusTotal : IP…"),
                         QStringLiteral("VirusTotal : domaine…"), QStringLiteral("VirusTotal : fichier…"),
                         QStringLiteral("VirusTotal : URL…"),
                         QStringLiteral("VirusTotal : téléchargement d'échantillon…"),
                         QStringLiteral("Fuites de données d'une adresse e-mail…"),
                         QStringLiteral("Description d'un groupe ransomware…"),
                         QStringLiteral("Transactions d'une adresse EVM…"),
                         QStringLiteral("Financeurs d'une adresse EVM…"),
                         QStringLiteral("Transactions d'une adresse Solana…"),
                         QStringLiteral("Attributs numériques"),
                         QStringLiteral("Attributs des noeuds"),
                         QStringLiteral("Attributs des relations"), QStringLiteral("Tags des médias"),
                         QStringLiteral("Type de noeuds"), QStringLiteral("Type de relations"),
                         QStringLiteral("Nœuds par type"), QStringLiteral("Relations par type"),
                         QStringLiteral("Distribution des degrés"), QStringLiteral("Médias par nœud"),
                         QStringLiteral("Top 10 nœuds par degré"), QStringLiteral("Exposer l’API…"),
                         QStringLiteral("Stopper l’API"), QStringLiteral("Filtres simples"),
                         QStringLiteral("Anonymisation"), QStringLiteral("Analyser…"),
                         QStringLiteral("Chat IA..."),
                         // The script components menu, without a components folder.
                         QStringLiteral("Dossier introuvable : %1").arg(ComponentUtils::pythonComponentsDir())};
    expected.sort();
    QCOMPARE(available, expected);
}

// A submenu whose entries all wait is disabled and pending itself; one with a command is on.
void TestMainWindowMenus::submenusOfPendingEntriesWait()
{
    MainWindow w;
    QList<QMenu *> menus;
    for (QAction *a : w.menuBar()->actions())
        menus.append(a->menu());
    int checked = 0;
    while (!menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        for (QAction *a : menu->actions()) {
            QMenu *sub = a->menu();
            // Empty submenus are skipped and are not counted.
            if (!sub || sub->actions().isEmpty())
                continue;
            menus.append(sub);
            bool allPending = true;
            for (QAction *entry : sub->actions()) {
                // A nested submenu is judged by its menu's pending state, the same way entries
                // checks it.
                const QObject *held = entry->menu() ? static_cast<QObject *>(entry->menu()) : entry;
                if (!entry->isSeparator() && !w.isPendingEntry(held))
                    allPending = false;
            }
            // A submenu is pending exactly when all its non-separator entries are, and then the
            // action that shows it must be disabled.
            QVERIFY2(w.isPendingEntry(sub) == allPending, qPrintable(sub->title()));
            if (allPending)
                QVERIFY2(!a->isEnabled(), qPrintable(sub->title()));
            ++checked;
        }
    }
    // At least one submenu must have been checked, so an empty walk cannot pass.
    QVERIFY(checked > 0);
    // Localisation holds a built command, so it must be enabled and not pending.
    QMenu *location = menuEntry(w, QStringLiteral("&Outils>Composants>Localisation"))->menu();
    QVERIFY(location && location->isEnabled() && !w.isPendingEntry(location));
}

// The window carries exactly two actions of its own, Coller then Copier, in that order; paste is
// limited to the window while copy works application-wide.
void TestMainWindowMenus::windowLevelActions()
{
    MainWindow w;
    const QList<QAction *> own = w.actions();
    QCOMPARE(own.size(), 2);
    QCOMPARE(own.at(0)->text(), QStringLiteral("Coller"));
    QCOMPARE(keys(own.at(0)->shortcuts()), standard(QKeySequence::Paste));
    QCOMPARE(own.at(0)->shortcutContext(), Qt::WindowShortcut);
    QCOMPARE(own.at(1)->text(), QStringLiteral("Copier"));
    QCOMPARE(keys(own.at(1)->shortcuts()), standard(QKeySequence::Copy));
    QCOMPARE(own.at(1)->shortcutContext(), Qt::ApplicationShortcut);
    for (QAction *a : own) {
        // Both are parented to the window and enabled, so their shortcuts work even though they
        // appear in no menu.
        QCOMPARE(a->parent(), &w);
        QVERIFY(!w.isPendingEntry(a));
        QVERIFY(a->isEnabled());
    }
}

// Each flag in on matches, by index, one entry of the entries list in actionStates. For example,
// images only turns on select all, fit, statistics and quality, but not select nodes, reorganise
// or separation. The relation row is the only one where separation is on, since that needs a
// relation.
void TestMainWindowMenus::actionStates_data()
{
    // What the tab holds and selects, then the entries on: select all, select nodes,
    // reorganise, fit, separation, statistics, data quality.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QList<bool>>("on");
    using L = QList<bool>;
    QTest::newRow("empty") << QString() << QString() << L{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("one node") << QStringLiteral("A") << QString() << L{1, 1, 1, 1, 0, 1, 1};
    QTest::newRow("one node selected") << QStringLiteral("A") << QStringLiteral("A") << L{1, 1, 1, 1, 0, 1, 1};
    QTest::newRow("relation") << QStringLiteral("A,B,e") << QStringLiteral("e") << L{1, 1, 1, 1, 1, 1, 1};
    QTest::newRow("images only") << QStringLiteral("img") << QStringLiteral("img") << L{1, 0, 0, 1, 0, 1, 1};
}

void TestMainWindowMenus::actionStates()
{
    QFETCH(QString, content);
    QFETCH(QString, selection);
    QFETCH(QList<bool>, on);

    MainWindow w;
    TabContext *tab = w.currentTab();
    // B always comes with A in the data, so the relation e from A to B can be added once both
    // nodes exist.
    const QStringList parts = content.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral("A")))
        fillGraph(tab->graph, {{QStringLiteral("A"), QPointF(0, 0)}});
    if (parts.contains(QStringLiteral("B"))) {
        fillGraph(tab->graph, {{QStringLiteral("B"), QPointF(200, 0)}});
        addEdge(tab->graph, makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B")));
    }
    w.connectSceneItems(tab);
    QGraphicsItem *picked = nullptr;
    // updateActionStates runs after the image is added and before anything is selected.
    if (parts.contains(QStringLiteral("img"))) {
        auto *image = new FakeImageItem;
        tab->scene->addItem(image);
        picked = image;
        w.updateActionStates();
    }
    if (selection == QLatin1String("A"))
        picked = tab->scene->nodeItem(QStringLiteral("A"));
    else if (selection == QLatin1String("e"))
        picked = tab->scene->edgeItem(QStringLiteral("e"));
    // The selection signal refreshes the states, so no explicit update is needed after this.
    if (picked)
        picked->setSelected(true); // the scene's selection signal refreshes the states

    const QStringList entries{QStringLiteral("&Affichage>Sélectionner tout"),
                              QStringLiteral("&Affichage>Sélectionner les nœuds"),
                              QStringLiteral("&Affichage>Réorganiser"),
                              QStringLiteral("&Affichage>Ajuster la vue (Fit)"),
                              QStringLiteral("&Affichage>Séparation multi-liens"),
                              QStringLiteral("&Outils>Statistiques"),
                              QStringLiteral("&Outils>Qualité des données")};
    // QVERIFY2 names the failing entry in the message.
    for (int i = 0; i < entries.size(); ++i)
        QVERIFY2(menuEntry(w, entries.at(i))->isEnabled() == on.at(i), qPrintable(entries.at(i)));

    // The anonymised copy needs what the report needs: some item on the scene.
    QCOMPARE(menuEntry(w, QStringLiteral("&Outils>Anonymisation"))->isEnabled(),
             menuEntry(w, QStringLiteral("&Outils>Qualité des données"))->isEnabled());
}

// With a relation the separation entry is on, so turning it off after the only tab is removed
// shows the lack of a tab disables it.
void TestMainWindowMenus::noTabDisablesEverySceneEntry()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    addLinkedPair(tab->graph);
    w.connectSceneItems(tab);
    QVERIFY(menuEntry(w, QStringLiteral("&Affichage>Séparation multi-liens"))->isEnabled());
    w.removeTabAt(0);
    // Every entry that depends on a scene, Anonymisation included, must be off once no tab
    // remains.
    for (const char *path : {"&Affichage>Sélectionner tout", "&Affichage>Sélectionner les nœuds",
                             "&Affichage>Réorganiser", "&Affichage>Ajuster la vue (Fit)",
                             "&Affichage>Séparation multi-liens", "&Outils>Statistiques",
                             "&Outils>Qualité des données", "&Outils>Anonymisation"})
        QVERIFY2(!menuEntry(w, QString::fromUtf8(path))->isEnabled(), path);
}

// Starting from a selected relation, select nodes swaps it for the two nodes and clears the
// relation; select all then picks 2 nodes, 1 relation and 1 image.
void TestMainWindowMenus::selectionCommands()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    addLinkedPair(tab->graph);
    w.connectSceneItems(tab);
    auto *image = new FakeImageItem;
    tab->scene->addItem(image);
    EdgeItem *edge = tab->scene->edgeItem(QStringLiteral("e"));
    edge->setSelected(true);

    menuEntry(w, QStringLiteral("&Affichage>Sélectionner les nœuds"))->trigger();
    SceneSelectionSummary s = summarizeSceneSelection(tab->scene);
    QCOMPARE(s.selectedNodes, 2);
    QCOMPARE(s.selectedEdges, 0);
    QCOMPARE(s.selectedMaps, 0);

    menuEntry(w, QStringLiteral("&Affichage>Sélectionner tout"))->trigger();
    s = summarizeSceneSelection(tab->scene);
    QCOMPARE(s.selectedNodes, 2);
    QCOMPARE(s.selectedEdges, 1);
    QCOMPARE(s.selectedMaps, 1);
}

// factor is the curvature factor each entry must set, and status is the message with the
// multiplier to two decimals.
void TestMainWindowMenus::multiEdgeSeparation_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("status");
    // QCOMPARE on doubles is fuzzy, so these factors match within floating-point tolerance.
    QTest::newRow("very weak") << QStringLiteral("Très faible (×0.1)") << 0.2 << QStringLiteral("Séparation multi-liens : ×0.10");
    QTest::newRow("normal") << QStringLiteral("Normal (×1.0)") << 0.25 << QStringLiteral("Séparation multi-liens : ×1.00");
    QTest::newRow("strong") << QStringLiteral("Fort (×2)") << 0.5 << QStringLiteral("Séparation multi-liens : ×2.00");
    QTest::newRow("very strong") << QStringLiteral("Très fort (×3)") << 0.75 << QStringLiteral("Séparation multi-liens : ×3.00");
}

void TestMainWindowMenus::multiEdgeSeparation()
{
    QFETCH(QString, entry);
    QFETCH(double, factor);
    QFETCH(QString, status);

    MainWindow w;
    TabContext *tab = w.currentTab();
    addLinkedPair(tab->graph);
    // A second relation from A to B makes f one of two parallel relations, so it gets a non-zero
    // curve offset.
    addEdge(tab->graph, makeEdge(QStringLiteral("f"), QStringLiteral("A"), QStringLiteral("B")));
    w.connectSceneItems(tab);
    EdgeItem *second = tab->scene->edgeItem(QStringLiteral("f"));
    // Factor 3.0 is above every factor in the data, and invalidatePath has f recompute its offset,
    // so before is the largest offset in the test.
    EdgeItem::setCurvatureFactor(3.0);
    second->invalidatePath();
    const double before = second->curveOffset();

    menuEntry(w, QStringLiteral("&Affichage>Séparation multi-liens>") + entry)->trigger();
    QCOMPARE(EdgeItem::curvatureFactor(), factor);
    QCOMPARE(w.statusBar()->currentMessage(), status);
    // The current scene's relations are routed again with the new factor.
    QVERIFY(qAbs(second->curveOffset()) < qAbs(before));

    // Without a sender nothing happens.
    EdgeItem::setCurvatureFactor(1.0);
    // Called directly, the slot has no sending action, so the factor set just above must survive.
    w.setMultiEdgeSepFromAction();
    QCOMPARE(EdgeItem::curvatureFactor(), 1.0);
}

// The window starts with the neon theme checked, and the three entries share one exclusive group,
// so one check clears the others.
void TestMainWindowMenus::themes()
{
    MainWindow w;
    QAction *dark = menuEntry(w, QStringLiteral("&Thème>Sombre"));
    QAction *light = menuEntry(w, QStringLiteral("&Thème>Clair"));
    QAction *neon = menuEntry(w, QStringLiteral("&Thème>Saturé (néon)"));
    QVERIFY(neon->isChecked() && !dark->isChecked() && !light->isChecked());
    QVERIFY(neon->actionGroup() && neon->actionGroup()->isExclusive());
    QCOMPARE(dark->actionGroup(), neon->actionGroup());

    // name() gives the colour as lowercase "#rrggbb", so comparisons are made on text.
    auto colour = [](QPalette::ColorGroup group, QPalette::ColorRole role) {
        return qApp->palette().color(group, role).name();
    };

    dark->trigger();
    QVERIFY(dark->isChecked() && !neon->isChecked() && !light->isChecked());
    QCOMPARE(colour(QPalette::Active, QPalette::Window), QStringLiteral("#252526"));
    QCOMPARE(colour(QPalette::Disabled, QPalette::Text), QStringLiteral("#7f7f7f"));
    // The dark theme also sets an application style sheet, checked here by one of its rules.
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QMenu { background: #2d2d30")));

    // Light after dark leaves no dark sheet behind.
    light->trigger();
    QVERIFY(light->isChecked() && !dark->isChecked());
    QVERIFY(qApp->styleSheet().isEmpty());
    // The light theme uses the fusion style, with black text in every colour group and the style's
    // standard window colour.
    QCOMPARE(qApp->style()->name(), QStringLiteral("fusion"));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(colour(group, QPalette::Text), QStringLiteral("#000000"));
        QCOMPARE(colour(group, QPalette::WindowText), QStringLiteral("#000000"));
    }
    // Tooltips take the application's base colour, so they match the light palette.
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), qApp->palette().color(QPalette::Base));
    QCOMPARE(colour(QPalette::Active, QPalette::Window),
             qApp->style()->standardPalette().color(QPalette::Window).name());

    neon->trigger();
    QVERIFY(neon->isChecked() && !light->isChecked());
    // The neon palette sets different colours per group, so each group is checked separately.
    QCOMPARE(colour(QPalette::Active, QPalette::Highlight), QStringLiteral("#ff2d95"));
    QCOMPARE(colour(QPalette::Inactive, QPalette::Window), QStringLiteral("#0a0a0a"));
    QCOMPARE(colour(QPalette::Disabled, QPalette::Highlight), QStringLiteral("#333333"));
    QCOMPARE(colour(QPalette::Active, QPalette::Link), QStringLiteral("#00d9ff"));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QTabBar::tab:selected { color: #000; background: #ff2d95;")));

    // The checked theme chosen again is applied again and stays checked.
    qApp->setStyleSheet(QString());
    neon->trigger();
    QVERIFY(neon->isChecked());
    QVERIFY(!qApp->styleSheet().isEmpty());
}

void TestMainWindowMenus::quitClosesTheWindow()
{
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Quit closes the window, so it is no longer visible after the trigger returns.
    menuEntry(w, QStringLiteral("&Fichier>&Quitter"))->trigger();
    QVERIFY(!w.isVisible());
}

void TestMainWindowMenus::configurationOpensTheDialog()
{
    // home is built before the window and destroyed after it, because locals are destroyed in
    // reverse order.
    ScopedHome home;
    DialogAnswers answers;
    MainWindow w;
    menuEntry(w, QStringLiteral("&Fichier>Configuration"))->trigger();
    // Exactly one dialog title is recorded: the configuration dialog, opened once.
    QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Configuration — Kalvio")});
}

KALVIO_TEST(TestMainWindowMenus)
#include "tst_mainwindowmenus.moc"

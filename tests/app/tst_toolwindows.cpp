/*
 * Opens windows from the Outils menu on small graphs and answers each one through DialogAnswers'
 * onExec callback, which receives the dialog and returns its result. The tests check the filters
 * dialog's sections and its group question, the data-quality report over imported STIX bundles,
 * and the tab produced by anonymisation.
 */
#include "projectfixtures.h"

#include "common/testregistry.h"

#include "analysis/filtersdialog.h"
#include "analysis/grouprevealdialog.h"
#include "canvas/groupshapeitem.h"
#include "canvas/mapitem.h"
#include "model/stiximport.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

// The windows of the Outils commands as the analyst sees them. With KALVIO_TOOL_SHOTS naming a
// folder, each picture is kept there to be looked at.

namespace {

// An unset or empty variable saves nothing; otherwise a failed save fails the test, though the
// QVERIFY returns only from this helper and the test carries on.
void keep(const QImage &shot, const char *name)
{
    const QByteArray folder = qgetenv("KALVIO_TOOL_SHOTS");
    if (!folder.isEmpty())
        QVERIFY(shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(QLatin1String(name))));
}

// Pending events are processed after show and before the grab is taken.
QImage shown(QWidget *widget)
{
    widget->show();
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

// The result column of a report row, by its check's title.
QString reportValue(QTreeWidget *tree, const QString &check)
{
    // Searches every level of the tree for an exact title; with several matches the first is used,
    // and with none an empty string is returned, which then fails any comparison with a count.
    const QList<QTreeWidgetItem *> found = tree->findItems(check, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QString() : found.first()->text(1);
}

} // namespace

class TestToolWindows : public QObject
{
    Q_OBJECT

private slots:
    void filterDialogAndGroupQuestion()
    {
        MainWindow w;
        TabContext *tab = w.currentTab();
        // Group g holds member m, of type IP, with the link set on both sides (parentGroup and
        // groupMembers).
        Node group = makeNode(QStringLiteral("g"), QPointF(0, 0));
        group.isGroup = true;
        group.label = QStringLiteral("Campagne APT");
        Node member = makeNode(QStringLiteral("m"), QPointF(100, 0));
        member.type = QStringLiteral("IP");
        member.parentGroup = QStringLiteral("g");
        group.groupMembers = {member.id};
        addNode(tab->graph, group);
        addNode(tab->graph, member);
        w.connectSceneItems(tab);

        DialogAnswers answers;
        QStringList groupTitles;
        QString question;
        // Serves each dialog by its type; any other dialog just returns its current result.
        answers.onExec = [&](QDialog *d) {
            if (qobject_cast<FiltersDialog *>(d)) {
                namedChild<QCheckBox>(d, "textOn")->setChecked(true);
                namedChild<QLineEdit>(d, "query")->setText(QStringLiteral("m"));
                const QImage shot = shown(d);
                keep(shot, "filters-dialog.png");
                // The section titles are collected in findChildren order, which the comparison
                // below fixes.
                for (QGroupBox *box : d->findChildren<QGroupBox *>())
                    groupTitles << box->title();
                // Pressing Ok and then returning result() reports the dialog's own accepted state.
                pressButton(d, QDialogButtonBox::Ok);
            } else if (qobject_cast<GroupRevealDialog *>(d)) {
                keep(shown(d), "group-question.png");
                // The question's text is read before showGroup answers it.
                question = namedChild<QLabel>(d, "groupNames")->text();
                namedChild<QPushButton>(d, "showGroup")->click();
            }
            return d->result();
        };
        menuEntry(w, QStringLiteral("&Outils>Filtres simples"))->trigger();
        QCOMPARE(groupTitles, (QStringList{QStringLiteral("Texte (label + description + attributs)"),
                                           QStringLiteral("Période"), QStringLiteral("Types de nœuds"),
                                           QStringLiteral("Types de relations"), QStringLiteral("Affichage")}));
        QCOMPARE(question, QStringLiteral("Groupes concernés : Campagne APT"));
    }

    void reportOnImportedBundles()
    {
        // KALVIO_TEST_STIX_DIR names the folder of example bundles; if it holds no .json file, the
        // test fails and prints its path.
        const QDir examples(QStringLiteral(KALVIO_TEST_STIX_DIR));
        const QStringList bundles = examples.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        QVERIFY2(!bundles.isEmpty(), qPrintable(examples.path()));
        MainWindow w;
        TabContext *tab = w.currentTab();
        // Every bundle is imported into the same graph, and a failed import fails the test with
        // the importer's message.
        for (const QString &bundle : bundles) {
            QString message;
            QVERIFY2(importStix(examples.filePath(bundle), &tab->graph, &message), qPrintable(message));
        }
        w.connectSceneItems(tab);

        DialogAnswers answers;
        QString nodes, sources, targets, icons;
        // Only the report dialog is expected here; it is rejected once its four values are read.
        answers.onExec = [&](QDialog *d) {
            keep(shown(d), "data-quality.png");
            auto *tree = namedChild<QTreeWidget>(d, "report");
            nodes = reportValue(tree, QStringLiteral("Nœuds"));
            sources = reportValue(tree, QStringLiteral("Source inexistante"));
            targets = reportValue(tree, QStringLiteral("Destination inexistante"));
            icons = reportValue(tree, QStringLiteral("Icônes manquantes"));
            return int(QDialog::Rejected);
        };
        menuEntry(w, QStringLiteral("&Outils>Qualité des données>Analyser…"))->trigger();
        QCOMPARE(nodes, QString::number(tab->graph.nodes.size()));
        // More than ten nodes shows that the bundles made a real graph, not an empty report.
        QVERIFY(tab->graph.nodes.size() > 10);
        // An import joins only objects it made.
        QCOMPARE(sources, QStringLiteral("0"));
        QCOMPARE(targets, QStringLiteral("0"));
        QCOMPARE(icons, QStringLiteral("0"));
    }

    void anonymisedTab()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("plan.png"));
        // A plain green background picture and a red icon, both written in a temporary folder that
        // goes with the test.
        QImage plan(240, 160, QImage::Format_ARGB32);
        plan.fill(QColor(70, 140, 90));
        QVERIFY(plan.save(picture));
        const QString icon = dir.filePath(QStringLiteral("icon.png"));
        QVERIFY(writePng(icon, Qt::red));

        MainWindow w;
        w.resize(900, 650);
        w.show();
        // Waiting for the window to be exposed lets the later grabs show a painted window.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TabContext *tab = w.currentTab();
        Node a = makeNode(QStringLiteral("node-a"), QPointF(-160, 0));
        a.label = QStringLiteral("Serveur C2");
        a.mediaPath = icon;
        a.size = 2.0;
        addNode(tab->graph, a);
        Node b = makeNode(QStringLiteral("node-b"), QPointF(160, 0));
        b.label = QStringLiteral("evil.example");
        addNode(tab->graph, b);
        Edge e = makeEdge(QStringLiteral("rel-1"), QStringLiteral("node-a"), QStringLiteral("node-b"));
        e.label = QStringLiteral("résout");
        addEdge(tab->graph, e);
        w.connectSceneItems(tab);
        // addBackgroundImage returns the map item, so a null result fails here.
        QVERIFY(tab->scene->addBackgroundImage(picture, QPointF(-300, -250)));
        // The two shapes are added to the scene directly, not to the graph.
        auto *zone = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 200, 120));
        tab->scene->addItem(zone);
        zone->setLabel(QStringLiteral("Infrastructure"));
        zone->setPos(-260, -80);
        auto *oval = new GroupShapeItem(GroupShapeItem::Ellipse, QRectF(0, 0, 160, 100));
        tab->scene->addItem(oval);
        oval->setLabel(QStringLiteral("Victimes"));
        oval->setPos(90, -60);

        DialogAnswers answers;
        // Accepts whatever the anonymisation dialog offers.
        answers.onExec = [](QDialog *d) {
            pressButton(d, QDialogButtonBox::Ok);
            return d->result();
        };
        menuEntry(w, QStringLiteral("&Outils>Anonymisation"))->trigger();
        TabContext *copy = w.currentTab();
        // The anonymised copy opens as a new current tab, and the source tab is kept.
        QVERIFY(copy != tab);
        keep(shown(&w), "anonymised-tab.png");

        // The node shows the built-in picture, dark inside, where the source showed red.
        const QRectF around(-200, -40, 80, 80);
        const QImage source = renderScene(*tab->scene, around);
        const QImage copied = renderScene(*copy->scene, around);
        // The source is red at the node's centre, while the copy, sampled 8 units below the
        // centre, must be dark, with lightness under 90.
        QVERIFY(near(pixelAt(source, around, QPointF(-160, 0)), Qt::red));
        QVERIFY(pixelAt(copied, around, QPointF(-160, 8)).lightness() < 90);
    }
};

KALVIO_TEST(TestToolWindows)
#include "tst_toolwindows.moc"

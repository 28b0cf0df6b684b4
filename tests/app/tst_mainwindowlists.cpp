#include "common/menuanswers.h"
#include "common/testregistry.h"
#include "common/scenecheck.h"
#include "mainwindowfixtures.h"

#include "canvas/edgeitem.h"
#include "editing/edgeslistdialog.h"
#include "editing/mediaslistdialog.h"
#include "editing/nodeeditdialog.h"
#include "editing/nodeslistdialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Two tabs, each with nodes A (at the origin) and B joined by the relation e; the first tab's
// nodes are labelled "un", the second's "deux". The second tab is current.
struct TwoTabs
{
    MainWindow w;
    TabContext *first = nullptr;
    TabContext *second = nullptr;
    TwoTabs()
    {
        first = w.currentTab();
        w.addNewTab();
        second = w.currentTab();
        for (TabContext *tab : {first, second}) {
            addLinkedPair(tab->graph);
            for (Node &n : tab->graph.nodes)
                n.label = tab == first ? QStringLiteral("un") : QStringLiteral("deux");
            w.connectSceneItems(tab);
        }
    }
};

QTableWidget *tableOf(QWidget *list)
{
    return namedChild<QTableWidget>(list, "table");
}

int rowOfId(QWidget *list, const QString &id)
{
    QTableWidget *table = tableOf(list);
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 1)->text() == id)
            return r;
    }
    return -1;
}

void tickAndDelete(QWidget *list, const QString &id)
{
    tableOf(list)->item(rowOfId(list, id), 0)->setCheckState(Qt::Checked);
    namedChild<QPushButton>(list, "deleteButton")->click();
}

// Whether the node's item on the tab reports its moves to the tab's graph.
bool itemIsWired(TabContext *tab, const QString &id)
{
    NodeItem *item = tab->scene->nodeItem(id);
    if (!item)
        return false;
    const QPointF moved = tab->graph.nodes.value(id).pos + QPointF(7, 9);
    GraphScene::passOn(item, &NodeItem::positionCommitted, &GraphScene::positionCommitted, id, moved);
    return tab->graph.nodes.value(id).pos == moved;
}

} // namespace

class TestMainWindowLists : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    void init() { sceneCheck_.begin(); }

    void cleanup()
    {
        DialogSeam::resetHooks();
        sceneCheck_.end();
    }

    // The search bar opens the node or relation list of the current tab, already filtered.
    void searchBarOpensAFilteredList()
    {
        TwoTabs t;
        t.second->graph.nodes[QStringLiteral("A")].label = QStringLiteral("Serveur DNS");
        t.second->graph.edges[QStringLiteral("e")].attrMap.insert(QStringLiteral("proto"), QStringLiteral("dns"));
        SearchWidget *search = t.w.searchWidget();

        emit search->searchRequested(SearchWidget::ScopeNodes, SearchWidget::FieldLabel,
                                     QStringLiteral(" dns "));
        auto *nodes = t.w.findChild<NodesListDialog *>();
        QVERIFY(nodes);
        QVERIFY(nodes->isVisible());
        QVERIFY(nodes->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(nodes->matchingIds(), QStringList{"A"});
        QCOMPARE(namedChild<QLineEdit>(nodes, "searchEdit")->text(), QStringLiteral("dns"));

        emit search->searchRequested(SearchWidget::ScopeRelations, SearchWidget::FieldAttributes,
                                     QStringLiteral("DNS"));
        auto *edges = t.w.findChild<EdgesListDialog *>();
        QVERIFY(edges);
        QCOMPARE(edges->matchingIds(), QStringList{"e"});
        emit search->searchRequested(SearchWidget::ScopeRelations, SearchWidget::FieldDescription,
                                     QStringLiteral("DNS"));
        QCOMPARE(t.w.findChildren<EdgesListDialog *>().size(), 2);
        QVERIFY(t.w.findChildren<EdgesListDialog *>().last()->matchingIds().isEmpty());

        // Closing the tab closes its lists.
        const QPointer<QDialog> guard(nodes);
        t.w.removeTabAt(t.w.tabIndexOf(t.second));
        QTRY_VERIFY(!guard);
        QVERIFY(t.w.findChildren<EdgesListDialog *>().isEmpty());
    }

    // Deleting from a list changes the list's tab only, whichever tab is current, and leaves
    // that tab's items rebuilt and wired.
    void deleteActsOnTheListsTab()
    {
        TwoTabs t;
        auto *nodes = qobject_cast<NodesListDialog *>(t.w.openNodesList(t.first));
        auto *edges = qobject_cast<EdgesListDialog *>(t.w.openEdgesList(t.first));
        QVERIFY(nodes && edges);
        QCOMPARE(t.w.currentTab(), t.second);

        tickAndDelete(edges, QStringLiteral("e"));
        QVERIFY(t.first->graph.edges.isEmpty());
        QVERIFY(!t.first->scene->edgeItem(QStringLiteral("e")));
        QCOMPARE(t.second->graph.edges.size(), 1);
        QCOMPARE(t.w.statusBar()->currentMessage(), QStringLiteral("Relations supprimées: 1"));

        tickAndDelete(nodes, QStringLiteral("B"));
        QCOMPARE(t.first->graph.nodes.keys(), QStringList{"A"});
        QVERIFY(!t.first->scene->nodeItem(QStringLiteral("B")));
        QCOMPARE(t.second->graph.nodes.size(), 2);
        QVERIFY(itemIsWired(t.first, QStringLiteral("A")));
        QCOMPARE(nodes->listedIds(), QStringList{"A"});
    }

    // An edit from a list that needs new items has the list's tab rebuilt and wired.
    void editRebuildsAndWiresTheListsTab()
    {
        TwoTabs t;
        // A node list that changes a node's id leaves the relations naming the old one.
        sceneCheck_.tolerate({QStringLiteral("relation e: source A is not a node")});
        auto *nodes = qobject_cast<NodesListDialog *>(t.w.openNodesList(t.first));
        QVERIFY(nodes);
        DialogAnswers answers;
        answers.onExec = [](QDialog *d) {
            auto *editor = qobject_cast<NodeEditDialog *>(d);
            if (!editor)
                return int(QDialog::Rejected);
            editor->node.id = QStringLiteral("A2"); // as an editor that lets the id change
            pressButton(d, QDialogButtonBox::Ok);
            return d->result();
        };
        nodes->onCellDoubleClicked(rowOfId(nodes, QStringLiteral("A")), 1);
        QVERIFY(t.first->graph.nodes.contains(QStringLiteral("A2")));
        QVERIFY(itemIsWired(t.first, QStringLiteral("A2")));
        QVERIFY(t.first->scene->nodeItem(QStringLiteral("A2"))->isSelected());
        QVERIFY(t.second->graph.nodes.contains(QStringLiteral("A")));
        QVERIFY(!t.second->graph.nodes.contains(QStringLiteral("A2")));
    }

    void backgroundMenuOpensTheLists_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("className");
        QTest::newRow("nodes") << "Lister les nœuds…" << "NodesListDialog";
        QTest::newRow("relations") << "Lister les relations…" << "EdgesListDialog";
        QTest::newRow("medias") << "Lister les médias…" << "MediasListDialog";
    }

    // Each list entry of a scene's background menu opens its list on that scene's tab.
    void backgroundMenuOpensTheLists()
    {
        QFETCH(QString, entry);
        QFETCH(QString, className);
        TwoTabs t;
        t.first->graph.nodes[QStringLiteral("B")].medias.append(Media());
        MenuAnswers menu;
        menu.choice = entry;
        emit t.first->scene->backgroundContextMenuRequested(t.first->view->mapToGlobal(QPoint(5, 5)));
        QVERIFY(!menu.choiceUnavailable);
        QDialog *list = nullptr;
        for (QDialog *d : t.w.findChildren<QDialog *>()) {
            if (QString::fromLatin1(d->metaObject()->className()) == className)
                list = d;
        }
        QVERIFY(list);
        QVERIFY(list->isVisible());
        // It belongs to the first tab: closing that tab closes it.
        const QPointer<QDialog> guard(list);
        t.w.removeTabAt(t.w.tabIndexOf(t.first));
        QTRY_VERIFY(!guard);
    }

    void mediaListOpensOnItsTab()
    {
        TwoTabs t;
        Media m;
        m.name = QStringLiteral("capture");
        m.file = QStringLiteral("/tmp/capture.png");
        t.first->graph.nodes[QStringLiteral("B")].medias.append(m);
        auto *list = qobject_cast<MediasListDialog *>(t.w.openMediasList(t.first));
        QVERIFY(list);
        QCOMPARE(list->listedRows().size(), 1);
        list->findChild<QTableWidget *>()->item(0, 0)->setCheckState(Qt::Checked);
        QVERIFY(t.first->scene->nodeItem(QStringLiteral("B"))->isSelected());
        QVERIFY(!t.second->scene->nodeItem(QStringLiteral("B"))->isSelected());
    }

    // Nodes made by a node's attribute dialog are drawn and wired on the item's tab.
    void attributeDialogFromTheCanvas()
    {
        TwoTabs t;
        t.second->graph.nodes[QStringLiteral("A")].attrs.append(
            {QStringLiteral("x"), QStringLiteral("IP"), QStringLiteral("10.0.0.1")});
        t.w.connectSceneItems(t.second);
        DialogAnswers answers;
        answers.onExec = [](QDialog *d) {
            namedChild<QTableWidget>(d, "table")->item(0, 0)->setCheckState(Qt::Checked);
            namedChild<QPushButton>(d, "createNodesButton")->click();
            return d->result();
        };
        MenuAnswers menu;
        menu.choice = QStringLiteral("Lister les attributs…");
        const QPointF at = t.second->scene->nodeItem(QStringLiteral("A"))->scenePos();
        sendSceneContextMenu(*t.second->scene, at, QPoint());
        QVERIFY(!menu.choiceUnavailable);
        QCOMPARE(t.second->graph.nodes.size(), 3);
        QCOMPARE(t.second->graph.edges.size(), 2);
        for (auto it = t.second->graph.nodes.cbegin(); it != t.second->graph.nodes.cend(); ++it) {
            if (it->type == QLatin1String("IP"))
                QVERIFY(itemIsWired(t.second, it.key()));
        }
        QCOMPARE(t.first->graph.nodes.size(), 2);
    }
};

KALVIO_TEST(TestMainWindowLists)
#include "tst_mainwindowlists.moc"

/*
 * Tests NodeAttributesDialog and EdgeAttributesDialog, which share AttributeListDialog, by driving
 * their named child widgets and reading their table through the listfixtures helpers. The tests
 * cover paging and search, cell edits that reach the dialog's copy of the attributes, ticks and
 * removal, adding rows, the key combo filled from the graph's keys, and turning attributes into
 * linked nodes. They also cover the refusal of text that cannot be stored, opening from the node
 * item's context menu, edit triggers and how OK rebuilds an edge's attribute map. Dialog answers
 * are given through DialogAnswers and MenuAnswers, and DialogSeam hooks are reset after each test.
 */
#include "common/menuanswers.h"
#include "common/testregistry.h"
#include "editing/listfixtures.h"

#include "editing/edgeattributesdialog.h"
#include "editing/keycombodelegate.h"
#include "editing/nodeattributesdialog.h"
#include "model/recordids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// Table columns: 0 holds the tick box, 1 the key and 2 the value.
enum { Key = 1, Value = 2 };

Attribute attr(const QString &key, const QString &value, const QString &id = QString())
{
    // Only an empty id is replaced by a new record id; a blank id such as "   " is kept as given.
    return {id.isEmpty() ? newRecordId() : id, key, value};
}

Node nodeWithAttrs(int count)
{
    // Placed at x 10 and y 20, the origin from which createNodes measures the new nodes'
    // positions.
    Node n = makeNode(QStringLiteral("N"), QPointF(10, 20));
    for (int i = 0; i < count; ++i)
        n.attrs.append(attr(QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i)));
    return n;
}

void editCell(QDialog &d, int row, int column, const QString &text)
{
    tableOf(d)->item(row, column)->setText(text);
}

QStringList keysOf(const QList<Attribute> &attrs)
{
    QStringList keys;
    for (const Attribute &a : attrs)
        keys.append(a.key);
    return keys;
}

QStringList offeredKeys(QDialog &d)
{
    QTableWidget *table = tableOf(d);
    auto *delegate = dynamic_cast<KeyComboDelegate *>(table->itemDelegateForColumn(Key));
    // A placeholder entry makes the comparison fail visibly when no key delegate is set on the
    // column.
    return delegate ? delegate->keys : QStringList{QStringLiteral("<no delegate>")};
}

} // namespace

class TestAttributeDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function so hooks set by one test do not answer dialogs of the next.
    void cleanup() { DialogSeam::resetHooks(); }

    void paging_data()
    {
        QTest::addColumn<int>("attrs");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("nexts");
        QTest::addColumn<int>("newPageSize"); // 0: unchanged
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<int>("rows");
        // Even with no attribute there is one page, numbered 1 of 1.
        QTest::newRow("none") << 0 << 100 << 0 << 0 << "Page 1 / 1 — 0 attribut(s)" << 0;
        // 250 attributes at 100 per page make three pages; two clicks on Next reach the last one,
        // showing 50 rows.
        QTest::newRow("last of three") << 250 << 100 << 2 << 0 << "Page 3 / 3 — 250 attribut(s)" << 50;
        // 60 attributes at 10 per page make six pages; after four clicks Next, a page size of 1000
        // leaves a single page and the shown page falls back to it, with all 60 rows.
        QTest::newRow("larger pages clamp") << 60 << 10 << 4 << 1000 << "Page 1 / 1 — 60 attribut(s)" << 60;
    }

    void paging()
    {
        QFETCH(int, attrs);
        QFETCH(int, pageSize);
        QFETCH(int, nexts);
        QFETCH(int, newPageSize);
        QFETCH(QString, pageText);
        QFETCH(int, rows);
        NodeAttributesDialog d(nodeWithAttrs(attrs), nullptr);
        namedChild<QSpinBox>(&d, "pageSizeSpin")->setValue(pageSize);
        for (int i = 0; i < nexts; ++i)
            clickNamed(d, "nextButton");
        if (newPageSize)
            namedChild<QSpinBox>(&d, "pageSizeSpin")->setValue(newPageSize);
        QCOMPARE(pageTextOf(d), pageText);
        QCOMPARE(tableOf(d)->rowCount(), rows);
        // Each row ends on the last page, where Next must be disabled.
        QVERIFY(!namedChild<QPushButton>(&d, "nextButton")->isEnabled());
    }

    void openAndSearch()
    {
        Node n = makeNode(QStringLiteral("N"));
        n.label.clear();
        // The blank id "   " survives attr(), so the dialog is the one that must give this
        // attribute a real id.
        n.attrs = {attr(QStringLiteral("IP"), QStringLiteral("10.0.0.1"), QStringLiteral("   ")),
                   attr(QStringLiteral("registre"), QStringLiteral("Ripe")),
                   attr(QStringLiteral("port"), QStringLiteral("443"))};
        NodeAttributesDialog d(n, nullptr);
        // With the label cleared the title still ends in "N".
        QCOMPARE(d.windowTitle(), QStringLiteral("Attributs du nœud — N"));
        // An attribute without a real id gets one as soon as the dialog opens.
        QVERIFY(!QUuid::fromString(d.node.attrs.at(0).id).isNull());
        // The search text is trimmed and matched without case against keys and values: "IP"
        // matches by its key, "registre" by its value "Ripe", and "port" is hidden.
        typeSearch(d, QStringLiteral("  ip "));
        QCOMPARE(columnTexts(d, Key), QStringList({"IP", "registre"}));
        QCOMPARE(pageTextOf(d), QStringLiteral("Page 1 / 1 — 2 attribut(s)"));
        // The tick cell of each row stores, under Qt::UserRole, the index of its attribute in the
        // node's list, here 1 for "registre".
        QCOMPARE(tableOf(d)->item(1, 0)->data(Qt::UserRole).toInt(), 1);
        QVERIFY(tableOf(d)->item(0, 0)->flags().testFlag(Qt::ItemIsSelectable));
        // The tick cell can be selected but its text cannot be edited.
        QVERIFY(!tableOf(d)->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));
    }

    // Keys are stored trimmed, values as typed; the row knows its attribute through a search.
    void cellEdits()
    {
        Node n = nodeWithAttrs(3);
        NodeAttributesDialog d(n, nullptr);
        // With the search "k2" the only row shown is attribute 2, so the edits below must reach
        // index 2, not 0.
        typeSearch(d, QStringLiteral("k2"));
        editCell(d, 0, Key, QStringLiteral("  Domaine "));
        editCell(d, 0, Value, QStringLiteral(" a.example "));
        QCOMPARE(d.node.attrs.at(2).key, QStringLiteral("Domaine"));
        QCOMPARE(d.node.attrs.at(2).value, QStringLiteral(" a.example "));
        QCOMPARE(d.node.attrs.at(0).key, QStringLiteral("k0"));
        // The cell keeps the text as typed while the stored key is trimmed.
        QCOMPARE(tableOf(d)->item(0, Key)->text(), QStringLiteral("  Domaine "));
    }

    void ticksAndRemoval()
    {
        NodeAttributesDialog d(nodeWithAttrs(25), nullptr);
        // 25 attributes at 10 per page: pages of 10, 10 and 5.
        namedChild<QSpinBox>(&d, "pageSizeSpin")->setValue(10);

        // Ticks live in the rows of the page shown.
        clickNamed(d, "nextButton");
        tick(d, 0);
        clickNamed(d, "prevButton");
        clickNamed(d, "nextButton");
        // Leaving the page and coming back rebuilds its rows, and the tick is gone.
        QCOMPARE(tableOf(d)->item(0, 0)->checkState(), Qt::Unchecked);

        // Nothing ticked or selected: nothing removed.
        clickNamed(d, "deleteButton");
        QCOMPARE(d.node.attrs.size(), 25);

        // Ticked rows first; "Tout cocher" ticks the page shown.
        tick(d, 1);
        tick(d, 3);
        tableOf(d)->selectRow(5);
        clickNamed(d, "deleteButton");
        QCOMPARE(d.node.attrs.size(), 23);
        QVERIFY(!keysOf(d.node.attrs).contains(QStringLiteral("k11")));
        QVERIFY(!keysOf(d.node.attrs).contains(QStringLiteral("k13")));
        // After the removal the dialog shows the first page again.
        QCOMPARE(d.currentPage(), 0);

        // Without ticks, the selected rows.
        tableOf(d)->selectRow(0);
        clickNamed(d, "deleteButton");
        // Row 0 of the first page is k0, so k1 becomes the first attribute.
        QCOMPARE(d.node.attrs.first().key, QStringLiteral("k1"));

        namedChild<QCheckBox>(&d, "checkAllBox")->setChecked(true);
        clickNamed(d, "deleteButton");
        // The first page now holds k1 to k10; ticking all and removing them leaves 12 attributes,
        // starting at k12.
        QCOMPARE(d.node.attrs.size(), 12);
        QCOMPARE(d.node.attrs.first().key, QStringLiteral("k12"));
    }

    // "Ajouter" adds an empty attribute with an id and opens the key editor on the last row
    // shown, which is not the new one while a search hides it.
    void add()
    {
        NodeAttributesDialog d(nodeWithAttrs(3), nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Only "k1" matches "k1", and the new attribute with its empty key is hidden by the
        // search, so the editor opens on row 0, the k1 row.
        typeSearch(d, QStringLiteral("k1"));
        clickNamed(d, "addButton");
        QCOMPARE(d.node.attrs.size(), 4);
        QVERIFY(!d.node.attrs.last().id.isEmpty());
        QCOMPARE(d.node.attrs.last().key, QString());
        QCOMPARE(tableOf(d)->rowCount(), 1);
        QCOMPARE(tableOf(d)->currentRow(), 0);
        QCOMPARE(tableOf(d)->currentColumn(), int(Key));
        // The key cell has its combo editor open.
        QVERIFY(qobject_cast<QComboBox *>(tableOf(d)->indexWidget(tableOf(d)->model()->index(0, Key))));

        typeSearch(d, QString());
        clickNamed(d, "addButton");
        // With the search cleared there are five rows and the new attribute is the last one, row
        // 4.
        QCOMPARE(tableOf(d)->currentRow(), 4);
    }

    void keyEditor()
    {
        Graph g;
        Node other = makeNode(QStringLiteral("O"));
        // Keys are offered trimmed, so " alpha " appears as "alpha".
        other.attrs = {attr(QStringLiteral("Port"), QStringLiteral("1")), attr(QStringLiteral(" alpha "), QStringLiteral("2"))};
        addNode(g, other);
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("O"), QStringLiteral("N"));
        e.attrs = {attr(QStringLiteral("ip"), QStringLiteral("x"))};
        // A key present only in the edge's map is not offered.
        e.attrMap.insert(QStringLiteral("mapOnly"), 1);
        addEdge(g, e);
        Node n = makeNode(QStringLiteral("N"));
        // The blank key is left out of the offer, while the dialog's own "Domaine" is included.
        n.attrs = {attr(QStringLiteral("Domaine"), QStringLiteral("d")), attr(QStringLiteral("  "), QString())};
        addNode(g, n);

        NodeAttributesDialog d(n, &g);
        // The keys of all nodes and edges of the graph, without repeats, sorted without case; the
        // edge dialog offers the same list.
        QCOMPARE(offeredKeys(d), QStringList({"alpha", "Domaine", "ip", "Port"}));
        EdgeAttributesDialog ed(e, &g);
        QCOMPARE(offeredKeys(ed), QStringList({"alpha", "Domaine", "ip", "Port"}));

        // The combo offers the keys and takes a key that is not offered.
        QTableWidget *table = tableOf(d);
        auto *delegate = dynamic_cast<KeyComboDelegate *>(table->itemDelegateForColumn(Key));
        const QModelIndex index = table->model()->index(0, Key);
        // Builds the key editor directly, with a default style option, so the delegate can be
        // checked without an open cell.
        std::unique_ptr<QWidget> editor(delegate->createEditor(table->viewport(), {}, index));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        QVERIFY(combo && combo->isEditable());
        QCOMPARE(combo->count(), 4);
        delegate->setEditorData(combo, index);
        QCOMPARE(combo->currentText(), QStringLiteral("Domaine"));
        // The combo is editable, so a key missing from the list is taken as typed.
        combo->setCurrentText(QStringLiteral("Nouvelle clé"));
        delegate->setModelData(combo, table->model(), index);
        QCOMPARE(d.node.attrs.at(0).key, QStringLiteral("Nouvelle clé"));
    }

    // Chosen attributes become nodes (type = key, label = value) linked from the node.
    void createNodes()
    {
        Graph g;
        Node n = makeNode(QStringLiteral("N"), QPointF(10, 20));
        n.attrs = {attr(QStringLiteral("IP"), QStringLiteral("10.0.0.1")),      // 0: new node 1
                   attr(QStringLiteral("FQDN"), QStringLiteral("Known.example")), // 1: reuses K
                   attr(QStringLiteral("ip"), QStringLiteral(" 10.0.0.1 ")),      // 2: same as 0
                   attr(QStringLiteral("ASN"), QStringLiteral("AS1")),            // 3: new node 2
                   attr(QStringLiteral("vide"), QStringLiteral("  ")),            // 4: skipped
                   attr(QStringLiteral("CIDR"), QStringLiteral("10.0.0.0/8"))};   // 5: new node 3
        addNode(g, n);
        Node known = makeNode(QStringLiteral("K"), QPointF(-500, -500));
        // The known node differs from attribute 1 only by spacing and case in both type and label,
        // and is still reused instead of duplicated.
        known.type = QStringLiteral(" fqdn");
        known.label = QStringLiteral("known.EXAMPLE ");
        addNode(g, known);

        NodeAttributesDialog d(n, &g);
        QSignalSpy changed(&d, &NodeAttributesDialog::graphChanged);
        namedChild<QCheckBox>(&d, "checkAllBox")->setChecked(true);
        clickNamed(d, "createNodesButton");
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(changed.count(), 1);
        // Two nodes before, plus three new ones; four edges, because attribute 2 repeats attribute
        // 0 and the blank value of attribute 4 is skipped.
        QCOMPARE(g.nodes.size(), 5);
        QCOMPARE(g.edges.size(), 4);

        QMap<QString, Node> byType;
        for (const Node &m : std::as_const(g.nodes))
            byType.insert(m.type, m);
        QCOMPARE(byType.value(QStringLiteral("IP")).label, QStringLiteral("10.0.0.1"));
        // New nodes are placed 80 apart to the right of the node at x 10, in the order of the
        // attributes: 90, 170, 250, all at y 20.
        QCOMPARE(byType.value(QStringLiteral("IP")).pos, QPointF(90, 20));
        QCOMPARE(byType.value(QStringLiteral("ASN")).pos, QPointF(170, 20));
        QCOMPARE(byType.value(QStringLiteral("CIDR")).pos, QPointF(250, 20));
        QStringList targets;
        for (const Edge &e : std::as_const(g.edges)) {
            QCOMPARE(e.src, QStringLiteral("N"));
            QVERIFY(!e.showLabel);
            QCOMPARE(e.direction, EdgeDirection::None);
            QCOMPARE(e.color, QColor(QStringLiteral("#55ffff")));
            QCOMPARE(e.width, 1.8);
            QCOMPARE(e.type, QString());
            // Each edge carries its attribute's key as label; pairing it with the target's type
            // shows which node it reaches.
            targets.append(g.nodes.value(e.dst).type + QLatin1Char(':') + e.label);
        }
        targets.sort();
        // The reused node keeps its own type " fqdn", unchanged.
        QCOMPARE(targets, QStringList({" fqdn:FQDN", "ASN:ASN", "CIDR:CIDR", "IP:IP"}));

        // Again on the same attributes: nothing new, no signal, still accepted.
        NodeAttributesDialog again(n, &g);
        QSignalSpy changedAgain(&again, &NodeAttributesDialog::graphChanged);
        namedChild<QCheckBox>(&again, "checkAllBox")->setChecked(true);
        clickNamed(again, "createNodesButton");
        QCOMPARE(changedAgain.count(), 0);
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(g.nodes.size(), 5);
        QCOMPARE(g.edges.size(), 4);
    }

    // A text the project could not keep, typed into a cell, is refused by name when the dialog
    // would hand its list on (OK, or the nodes made from it): the dialog stays open and the
    // graph is untouched; mended, the list goes through.
    void unstorableTextKeepsTheDialogOpen_data()
    {
        QTest::addColumn<bool>("relation");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        // A NUL in the middle of the text.
        const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        // A lone low surrogate with no high surrogate before it.
        const QString half = QStringLiteral("a") + QChar(0xdc00);
        QTest::newRow("node, NUL in a value, OK") << false << "ok" << int(Value) << nul << "attribut « k0 »";
        QTest::newRow("node, half a pair in a key, nodes made")
            << false << "createNodesButton" << int(Key) << half << "clé d'attribut « a\ufffd »";
        QTest::newRow("relation, NUL in a value, OK") << true << "ok" << int(Value) << nul << "attribut « k0 »";
    }

    void unstorableTextKeepsTheDialogOpen()
    {
        QFETCH(bool, relation);
        QFETCH(QString, button);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, field);
        Graph g;
        const Node n = nodeWithAttrs(1);
        addNode(g, n);
        Edge e = makeEdge(QStringLiteral("e"), n.id, n.id);
        e.attrs = n.attrs;
        // A copy taken before the dialog, to check that the graph's nodes are unchanged.
        const Graph before = g;
        DialogAnswers answers;
        QString shown;
        answers.onExec = keepBoxText(&shown);
        std::unique_ptr<AttributeListDialog> d;
        if (relation)
            d = std::make_unique<EdgeAttributesDialog>(e, &g);
        else
            d = std::make_unique<NodeAttributesDialog>(n, &g);
        const auto press = [&] {
            if (button == QLatin1String("ok"))
                pressButton(d.get(), QDialogButtonBox::Ok);
            else
                clickNamed(*d, qPrintable(button));
        };
        // The row is ticked so that "createNodesButton" has an attribute to turn into a node.
        tick(*d, 0);
        editCell(*d, 0, column, text);
        press();
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Texte impossible à enregistrer")});
        QVERIFY2(shown.startsWith(QStringLiteral("« %1 » refusé : le texte contient").arg(field)), qPrintable(shown));
        // The dialog was not accepted and stays open after the message.
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(g.nodes.keys(), before.nodes.keys());
        // No relation was created from the node's attributes.
        QVERIFY(g.edges.isEmpty());

        // Once the text is mended the same button goes through without a second message.
        editCell(*d, 0, column, QStringLiteral("ab"));
        press();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(answers.execTitles.size(), 1);
    }

    void createNodesNeedsTheNodeInTheGraph()
    {
        Graph g;
        Node n = nodeWithAttrs(1);
        NodeAttributesDialog d(n, &g);
        tick(d, 0);
        clickNamed(d, "createNodesButton");
        // The node is not in the graph, so no node is created and the dialog is not accepted.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(g.nodes.isEmpty());
    }

    // The node item's "Lister les attributs…" runs this dialog, without a parent even over an
    // active window; accepted edits reach the graph and created nodes reach the canvas.
    void openedFromTheNodeItem()
    {
        // Makes the node item's menu entry open this dialog.
        NodeAttributesDialog::installForNodeItems();
        QWidget window;
        window.show();
        // An active window exists, so the check that the dialog has no parent is made while one
        // could have been taken.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        SceneTab tab;
        Node n = makeNode(QStringLiteral("N"));
        n.attrs = {attr(QStringLiteral("IP"), QStringLiteral("10.0.0.1"))};
        addNode(tab.graph, n);
        tab.rebuild();
        int rebuilds = 0;
        connect(tab.item(QStringLiteral("N")), &NodeItem::itemsRebuildRequested, &tab.scene, [&] {
            ++rebuilds;
        });
        DialogAnswers answers;
        QWidget *parent = &window;
        // Records the dialog's parent, changes the value, ticks the row and creates the node
        // before returning the dialog's result.
        answers.onExec = [&parent](QDialog *d) {
            parent = d->parentWidget();
            editCell(*d, 0, Value, QStringLiteral("10.0.0.2"));
            tick(*d, 0);
            clickNamed(*d, "createNodesButton");
            return d->result();
        };
        MenuAnswers menu;
        menu.choice = QStringLiteral("Lister les attributs…");
        sendSceneContextMenu(tab.scene, QPointF(0, 0), QPoint(0, 0));
        QVERIFY(!menu.choiceUnavailable);
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Attributs du nœud — N")});
        QVERIFY(!parent);
        QCOMPARE(tab.graph.nodes.value(QStringLiteral("N")).attrs.at(0).value, QStringLiteral("10.0.0.2"));
        // Node N plus the node made from its IP attribute.
        QCOMPARE(tab.graph.nodes.size(), 2);
        // The node item asks once for the scene's items to be rebuilt.
        QCOMPARE(rebuilds, 1);
    }

    void edgeTitle()
    {
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b"));
        // An empty label leaves the title ending in the dash and a space.
        QCOMPARE(EdgeAttributesDialog(e, nullptr).windowTitle(), QStringLiteral("Attributs de la relation — "));
        e.label = QStringLiteral("résout");
        QCOMPARE(EdgeAttributesDialog(e, nullptr).windowTitle(), QStringLiteral("Attributs de la relation — résout"));
    }

    // A cell of a relation's attributes opens on a double click or the edit key, not when typed
    // over; the node's table keeps the default, where typing opens it too. (0: a double click.)
    void cellEditTriggers_data()
    {
        QTest::addColumn<bool>("relation");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("opens");
        QTest::newRow("relation, typing") << true << int(Qt::Key_X) << false;
        QTest::newRow("relation, edit key") << true << int(Qt::Key_F2) << true;
        QTest::newRow("relation, double click") << true << 0 << true;
        QTest::newRow("node, typing") << false << int(Qt::Key_X) << true;
    }

    void cellEditTriggers()
    {
        QFETCH(bool, relation);
        QFETCH(int, key);
        QFETCH(bool, opens);
        std::unique_ptr<QDialog> d;
        if (relation) {
            Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b"));
            e.attrs = {attr(QStringLiteral("port"), QStringLiteral("443"))};
            d = std::make_unique<EdgeAttributesDialog>(e, nullptr);
        } else {
            d = std::make_unique<NodeAttributesDialog>(nodeWithAttrs(1), nullptr);
        }
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QTableWidget *table = tableOf(*d);
        table->setFocus();
        table->setCurrentCell(0, Value);
        if (key) {
            QTest::keyClick(table, Qt::Key(key));
        } else {
            const QPoint cell = table->visualRect(table->model()->index(0, Value)).center();
            // The press of the first click, then the second click's double-click event.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        }
        // An open editor shows up as a line edit under the table's viewport.
        QCOMPARE(table->viewport()->findChild<QLineEdit *>() != nullptr, opens);
        // Closed while shown, the dialog would commit an open editor into a half-destroyed list.
        d->hide();
    }

    // OK rebuilds the map from the list: blank keys left out, the later of two equal keys
    // winning, unedited keys as stored; entries no attribute of the list names are kept.
    void edgeMapOnOk()
    {
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b"));
        // Rows 0 to 5: port 80, port 443, a blank key, " proto ", old, edited.
        e.attrs = {attr(QStringLiteral("port"), QStringLiteral("80")),
                   attr(QStringLiteral("port"), QStringLiteral("443")),
                   attr(QStringLiteral("  "), QStringLiteral("sans clé")),
                   attr(QStringLiteral(" proto "), QStringLiteral("tcp")),
                   attr(QStringLiteral("old"), QStringLiteral("x")),
                   attr(QStringLiteral("edited"), QStringLiteral("y"))};
        e.attrMap = {{QStringLiteral("color"), QStringLiteral("#ff0000")},
                     {QStringLiteral("width"), 3.5},
                     {QStringLiteral("old"), QStringLiteral("x")},
                     {QStringLiteral("port"), QStringLiteral("1")}};
        EdgeAttributesDialog d(e, nullptr);
        // Renames the last attribute; the map must get the trimmed key "renamed".
        editCell(d, 5, Key, QStringLiteral("  renamed "));
        // Removing "old", which the list named when the dialog opened, takes its map entry away
        // too.
        tick(d, 4);
        clickNamed(d, "deleteButton");
        pressButton(&d, QDialogButtonBox::Ok);
        QCOMPARE(d.result(), int(QDialog::Accepted));

        // Six attributes less the removed one; the blank-key attribute stays in the list though
        // not in the map.
        QCOMPARE(d.edge.attrs.size(), 5);
        const QMap<QString, QVariant> expected{{QStringLiteral("port"), QStringLiteral("443")},
                                               {QStringLiteral(" proto "), QStringLiteral("tcp")},
                                               {QStringLiteral("renamed"), QStringLiteral("y")},
                                               {QStringLiteral("color"), QStringLiteral("#ff0000")},
                                               {QStringLiteral("width"), 3.5}};
        // "port" takes the later value 443 over both 80 and the map's 1, " proto " keeps its
        // stored spacing, and color and width, named by no attribute, are kept.
        QCOMPARE(d.edge.attrMap, expected);
        QCOMPARE(d.edge.src, e.src);
        QCOMPARE(d.edge.label, e.label);
    }

    void edgeMapOnlyKeepsItsEntries()
    {
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b"));
        e.attrMap = {{QStringLiteral("color"), QStringLiteral("#00ff00")}};
        EdgeAttributesDialog d(e, nullptr);
        // A map-only edge shows no rows, and OK leaves its map as it was.
        QCOMPARE(tableOf(d)->rowCount(), 0);
        pressButton(&d, QDialogButtonBox::Ok);
        QCOMPARE(d.edge.attrMap, e.attrMap);

        EdgeAttributesDialog cancelled(e, nullptr);
        clickNamed(cancelled, "addButton");
        pressButton(&cancelled, QDialogButtonBox::Cancel);
        // Cancel after adding a row rejects the dialog.
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    }
};

KALVIO_TEST(TestAttributeDialogs)
#include "tst_attributedialogs.moc"

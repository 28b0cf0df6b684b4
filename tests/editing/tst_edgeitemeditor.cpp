/*
 * Checks that double-clicking a relation's item in the scene opens the relation editor through the
 * runner that initTestCase installs. DialogAnswers answers each exec by calling onExec with the
 * open dialog, so the test can read the end choices, type a label and press a button. A cancelled
 * edit must leave the signal, the item and the graph untouched. An accepted one must emit
 * edgeEdited with the changed Edge and update the item, its label text and the graph entry.
 */
#include "common/testregistry.h"
#include "common/dialoganswers.h"
#include "canvas/canvasfixtures.h"

#include "canvas/canvaslabel.h"
#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "editing/installitemdialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// A relation item opens the relation editor through the runner that the editing layer installs.
class TestEdgeItemEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installItemDialogs(); }

    void doubleClickEdits()
    {
        Edge e = makeEdge(QStringLiteral("e1"), QStringLiteral("A"), QStringLiteral("B"));
        e.label = QStringLiteral("avant");
        EdgePair p(300, {e});
        Node b = p.graph.nodes.value(QStringLiteral("B"));
        // B gets a blank label, so the end list is expected to still offer it, shown by its id.
        b.label = QStringLiteral("  ");
        p.graph.nodes.insert(b.id, b);
        // The node change sits only in the graph until the scene builds its items again from it.
        p.scene.rebuildItems();
        EdgeItem *item = p.edge("e1");
        QSignalSpy edited(item, &EdgeItem::edgeEdited);

        DialogAnswers answers;
        QStringList endChoices;
        answers.onExec = [&](QDialog *d) {
            auto *source = namedChild<QComboBox>(d, "sourceCombo");
            endChoices.clear();
            for (int i = 0; i < source->count(); ++i)
                endChoices << source->itemText(i);
            namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("après"));
            pressButton(d, QDialogButtonBox::Cancel);
            return d->result();
        };
        // The double-click point must land on the relation's item, since exactly one editor exec
        // is expected.
        QVERIFY(sendSceneMouse(p.scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(150, 0)));
        QCOMPARE(answers.execTitles.size(), 1);
        // The label typed before Cancel must not reach the signal or the graph.
        QCOMPARE(edited.count(), 0);
        QCOMPARE(p.graph.edges.value(QStringLiteral("e1")).label, QStringLiteral("avant"));
        // Offered ends: every node with an item, a blank label shown as the id.
        QVERIFY(endChoices.join(QLatin1Char('|')).contains(QLatin1String("A")));
        QVERIFY(endChoices.join(QLatin1Char('|')).contains(QLatin1String("B")));

        answers.onExec = [&](QDialog *d) {
            namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("après"));
            pressButton(d, QDialogButtonBox::Ok);
            return d->result();
        };
        sendSceneMouse(p.scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(150, 0));
        QCOMPARE(edited.count(), 1);
        // The signal's first argument carries the edited Edge, packed in a QVariant.
        const Edge out = edited.at(0).at(0).value<Edge>();
        QCOMPARE(out.id, QStringLiteral("e1"));
        QCOMPARE(out.label, QStringLiteral("après"));
        QCOMPARE(item->edge().label, QStringLiteral("après"));
        QCOMPARE(item->label().toPlainText(), QStringLiteral("après"));
        QCOMPARE(p.graph.edges.value(QStringLiteral("e1")).label, QStringLiteral("après"));
    }
};

KALVIO_TEST(TestEdgeItemEditor)
#include "tst_edgeitemeditor.moc"

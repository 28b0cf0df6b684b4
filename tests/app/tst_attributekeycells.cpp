#include "editingfixtures.h"

#include "common/testregistry.h"

#include "editing/attributetablewidget.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// How the keyboard reaches a key cell, starting in another row's key box.
enum class Reach { Down, Up, PageDown, PageUp, TabFromValue, JumpThenDown };
// What the analyst types once there.
enum class Typing { Keys, EndThenKeys, Paste };

constexpr int Rows = 300;
// The first rows have their boxes from the start.
constexpr int EarlyRows = 64;

// Every row holds the same key, so that the same keys give the same key on any row.
QList<Attribute> sameKeyRows()
{
    QList<Attribute> rows;
    for (int i = 0; i < Rows; ++i)
        rows.append({QString(), QStringLiteral("port"), QStringLiteral("v%1").arg(i)});
    return rows;
}

// One key as the keyboard gives it: to the widget of `window` that has the focus at that moment,
// with no event handled in between (nothing is painted).
void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = window->focusWidget();
    QTest::keyClick(focus ? focus : window, key, modifiers);
}

void typeText(QWidget *window, const QString &text)
{
    for (const QChar c : text) {
        QWidget *focus = window->focusWidget();
        QTest::keyClick(focus ? focus : window, c.toLatin1());
    }
}

bool movesUp(Reach reach)
{
    return reach == Reach::Up || reach == Reach::PageUp;
}

// From the key box of row `from`, reaches a key cell as `reach` says and types there; returns the
// row reached (-1: no box at `from`, -2: the click left the box without the focus).
int reachAndType(QWidget *dialog, AttributeTableWidget *table, int from, Reach reach, Typing typing,
                 bool paintBetween)
{
    auto *box = qobject_cast<QComboBox *>(table->cellWidget(from, 0));
    if (!box)
        return -1;
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    if (!box->lineEdit()->hasFocus())
        return -2;
    if (reach == Reach::TabFromValue) {
        press(dialog, Qt::Key_Tab);
        press(dialog, Qt::Key_Tab);
    } else {
        press(dialog, Qt::Key_Return);
        if (reach == Reach::JumpThenDown) {
            // The scroll bar dragged far away: what shows there is drawn.
            QScrollBar *bar = table->verticalScrollBar();
            bar->setValue(from < Rows / 2 ? bar->maximum() : bar->minimum());
            QApplication::processEvents();
        }
        press(dialog, reach == Reach::Up         ? Qt::Key_Up
                      : reach == Reach::PageDown ? Qt::Key_PageDown
                      : reach == Reach::PageUp   ? Qt::Key_PageUp
                                                 : Qt::Key_Down);
    }
    const int reached = table->currentRow();
    if (paintBetween) {
        // The row reached is drawn before the first key (a window under X).
        table->viewport()->repaint();
    }
    switch (typing) {
    case Typing::Keys:
        typeText(dialog, QStringLiteral("WW"));
        break;
    case Typing::EndThenKeys:
        press(dialog, Qt::Key_End);
        typeText(dialog, QStringLiteral("WW"));
        break;
    case Typing::Paste:
        press(dialog, Qt::Key_V, Qt::ControlModifier);
        break;
    }
    return reached;
}

// The rows one editor's keys reached: far down, and among the first rows; or why the test could
// not reach them.
struct Typed
{
    int farRow = -1;
    int earlyRow = -1;
    QString failure;
};

// Drives an editor the window opened: the same reach and keys from a far row, whose neighbours
// were never shown, then from one of the first rows; then OK.
Typed typeInEditor(QDialog *dialog, Reach reach, Typing typing, bool paintBetween)
{
    Typed typed;
    dialog->show();
    if (!QTest::qWaitForWindowActive(dialog)) {
        typed.failure = QStringLiteral("editor not active");
        return typed;
    }
    auto *table = namedChild<AttributeTableWidget>(dialog, "attrTable");
    dialog->findChild<QScrollArea *>()->ensureWidgetVisible(table);

    table->scrollTo(table->model()->index(200, 0), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    table->viewport()->repaint();
    int first = 200;
    int last = 200;
    while (table->cellWidget(first - 1, 0))
        --first;
    while (table->cellWidget(last + 1, 0))
        ++last;
    // Neither the rows above nor those below were drawn (a page of them, where the keyboard goes).
    for (int row = first - 20; row <= last + 20; ++row) {
        if ((row < first || row > last) && table->cellWidget(row, 0)) {
            typed.failure = QStringLiteral("row %1 shown before (%2..%3 drawn)").arg(row).arg(first).arg(last);
            return typed;
        }
    }
    if (!table->cellWidget(200, 0) || first <= EarlyRows + 20) {
        typed.failure = QStringLiteral("rows %1..%2 drawn").arg(first).arg(last);
        return typed;
    }
    typed.farRow = reachAndType(dialog, table, movesUp(reach) ? first : last, reach, typing, paintBetween);
    if (typed.farRow >= first && typed.farRow <= last) {
        typed.failure = QStringLiteral("reached row %1, drawn before").arg(typed.farRow);
        return typed;
    }

    const int earlyFrom = movesUp(reach) ? 40 : 0;
    table->scrollTo(table->model()->index(earlyFrom, 0), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    typed.earlyRow = reachAndType(dialog, table, earlyFrom, reach, typing, paintBetween);
    if (typed.earlyRow < 0 || typed.earlyRow >= EarlyRows)
        typed.failure = QStringLiteral("reference row %1").arg(typed.earlyRow);
    pressButton(dialog, QDialogButtonBox::Ok);
    return typed;
}

// The key of the attribute whose value is the one row `row` was given.
QString keyOfRow(const QList<Attribute> &attrs, int row)
{
    for (const Attribute &a : attrs) {
        if (a.value == QStringLiteral("v%1").arg(row))
            return a.key;
    }
    return QStringLiteral("(no row %1)").arg(row);
}

int changedKeys(const QList<Attribute> &attrs)
{
    return int(std::count_if(attrs.cbegin(), attrs.cend(),
                             [](const Attribute &a) { return a.key != QLatin1String("port"); }));
}

} // namespace

Q_DECLARE_METATYPE(Reach)
Q_DECLARE_METATYPE(Typing)

// The key cells of an editor of hundreds of attributes, as the window opens it: a key cell far
// down, reached by the keyboard before its row was ever drawn, takes every key as one of the
// first rows does.
class TestAttributeKeyCells : public QObject
{
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("WW")); }


    // Tab brings the focus into the node editor's attribute table, whose current cell is the key
    // cell of the last row (as the editor opens), which an editor of hundreds of rows never drew:
    // the keys typed then go where they go in an editor of a few rows, whose boxes were all made
    // at once.
    void keysTypedAsTheFocusEntersTheTable()
    {
        QStringList lastKeys;
        for (const int rows : {3, Rows}) {
            EditingWindow f([&](Graph &g) {
                fillGraph(g, {{QStringLiteral("A"), QPointF(-200, 0)}});
                g.nodes[QStringLiteral("A")].attrs = sameKeyRows().mid(0, rows);
            });
            QString failure;
            f.answers.editor = [&](QDialog *d) {
                d->show();
                auto *table = namedChild<AttributeTableWidget>(d, "attrTable");
                QWidget *before = table->previousInFocusChain();
                while (before && before != d
                       && (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible() || !before->isEnabled()
                           || table->isAncestorOf(before)))
                    before = before->previousInFocusChain();
                // Shown, as the analyst sees it before typing.
                const bool active = QTest::qWaitForWindowActive(d);
                QApplication::processEvents();
                if (!active || !before || before == d) {
                    failure = QStringLiteral("no widget before the table");
                } else {
                    before->setFocus(Qt::TabFocusReason);
                    press(d, Qt::Key_Tab);
                    if (d->focusWidget() != table)
                        failure = QStringLiteral("Tab did not reach the table");
                    else if (table->currentRow() != rows - 1 || table->currentColumn() != 0)
                        failure = QStringLiteral("current cell %1, %2").arg(table->currentRow()).arg(table->currentColumn());
                    typeText(d, QStringLiteral("WW"));
                }
                pressButton(d, QDialogButtonBox::Ok);
                return d->result();
            };
            f.scene()->nodeItem(QStringLiteral("A"))->setSelected(true);
            f.w.editSelectedNode();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QTRY_VERIFY(changedKeys(f.tab->graph.nodes.value(QStringLiteral("A")).attrs) > 0);
            lastKeys << keyOfRow(f.tab->graph.nodes.value(QStringLiteral("A")).attrs, rows - 1);
        }
        QVERIFY2(lastKeys.first() != QLatin1String("port"), qPrintable(lastKeys.first()));
        QCOMPARE(lastKeys.last(), lastKeys.first());
    }

    void keysReachTheCell_data()
    {
        QTest::addColumn<bool>("relation");
        QTest::addColumn<Reach>("reach");
        QTest::addColumn<Typing>("typing");
        QTest::addColumn<bool>("paintBetween");

        const QList<std::tuple<const char *, Reach, Typing, bool>> ways{
            {"Return then Down", Reach::Down, Typing::Keys, false},
            {"Return then Up", Reach::Up, Typing::Keys, false},
            {"Return then PageDown", Reach::PageDown, Typing::Keys, false},
            {"Return then PageUp", Reach::PageUp, Typing::Keys, false},
            {"Tab from the value above", Reach::TabFromValue, Typing::Keys, false},
            {"scroll bar jump then Down", Reach::JumpThenDown, Typing::Keys, false},
            {"Return then Down, End", Reach::Down, Typing::EndThenKeys, false},
            {"Return then Down, Ctrl+V", Reach::Down, Typing::Paste, false},
            {"Return then Down, drawn before the keys", Reach::Down, Typing::Keys, true},
            {"Tab from the value above, drawn before the keys", Reach::TabFromValue, Typing::Keys, true},
        };
        for (const bool relation : {false, true}) {
            for (const auto &[name, reach, typing, paint] : ways) {
                QTest::addRow("%s: %s", relation ? "relation" : "node", name)
                    << relation << reach << typing << paint;
            }
        }
    }

    void keysReachTheCell()
    {
        QFETCH(bool, relation);
        QFETCH(Reach, reach);
        QFETCH(Typing, typing);
        QFETCH(bool, paintBetween);

        EditingWindow f([](Graph &g) {
            fillGraph(g, {{QStringLiteral("A"), QPointF(-200, 0)}, {QStringLiteral("B"), QPointF(200, 0)}});
            g.nodes[QStringLiteral("A")].attrs = sameKeyRows();
            Edge ab = makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B"));
            ab.attrs = sameKeyRows();
            addEdge(g, ab);
        });
        Typed typed;
        f.answers.editor = [&](QDialog *d) {
            typed = typeInEditor(d, reach, typing, paintBetween);
            return d->result();
        };
        if (relation) {
            f.scene()->edgeItem(QStringLiteral("ab"))->setSelected(true);
            f.w.editSelectedEdge();
        } else {
            f.scene()->nodeItem(QStringLiteral("A"))->setSelected(true);
            f.w.editSelectedNode();
        }
        QVERIFY2(typed.failure.isEmpty(), qPrintable(typed.failure));
        QVERIFY2(typed.farRow > EarlyRows, qPrintable(QString::number(typed.farRow)));

        const auto attrs = [&] {
            return relation ? f.tab->graph.edges.value(QStringLiteral("ab")).attrs
                            : f.tab->graph.nodes.value(QStringLiteral("A")).attrs;
        };
        // A relation is stored once the event loop runs.
        QTRY_VERIFY(changedKeys(attrs()) > 0);
        const QString early = keyOfRow(attrs(), typed.earlyRow);
        QVERIFY2(early != QLatin1String("port"), qPrintable(early));
        QCOMPARE(keyOfRow(attrs(), typed.farRow), early);
        QCOMPARE(changedKeys(attrs()), 2);
    }
};

KALVIO_TEST(TestAttributeKeyCells)
#include "tst_attributekeycells.moc"

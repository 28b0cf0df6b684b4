#include "attributetablewidget.h"

#include "attributevaluedelegate.h"
#include "editorhelpers.h"
#include "lazycombobox.h"
#include "model/recordids.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPersistentModelIndex>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <utility>

namespace {

// On a row's key item: the key while the row has no box yet, and the width its key counts for.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int KeyWidthRole = Qt::UserRole + 2;
// On a key box: the key cell it stands in.
constexpr char KeyCellProperty[] = "keyCell";
// A table not shown yet makes the boxes of its first rows at once, all of them for a small
// record (what any editor shows first); further rows get theirs when they first show.
constexpr int BoxesAtOnce = 64;

} // namespace

AttributeTableWidget::AttributeTableWidget(QWidget *parent)
    : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({tr("Clé"), tr("Valeur")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setVisible(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed);
    // JSON lists and objects read over several lines rather than cut on one.
    setItemDelegateForColumn(1, new AttributeValueDelegate(this));
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *changed) {
        if (changed->column() == 1)
            fitValueRow(changed->row());
    });
    keyModel = new QStringListModel(this);
    // Whichever way rows go (the editor's "Supprimer", loading another record), their keys no
    // longer count for the key column.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    uncountKeyWidth(item(row, 0));
            });
    connect(model(), &QAbstractItemModel::modelReset, this, &AttributeTableWidget::recountKeyWidths);
    fitKeyColumn();
}

AttributeTableWidget::~AttributeTableWidget()
{
    // The model goes with the widget's children, after this part of the table: what it tells
    // then must not reach the key widths.
    disconnect(model(), nullptr, this, nullptr);
}

void AttributeTableWidget::addAttributeRow(const QString &key, const QString &value, const QString &id)
{
    const int row = rowCount();
    insertRow(row);
    // No text of its own: the box shows the key, and the table's own search finds none.
    auto *keyItem = new QTableWidgetItem;
    keyItem->setFlags(keyItem->flags() & ~Qt::ItemIsEditable);
    keyItem->setData(KeyRole, key);
    countKeyWidth(keyItem, key);
    setItem(row, 0, keyItem);
    QComboBox *combo = row < BoxesAtOnce || isVisible() ? keyBox(row) : nullptr;
    auto *valueItem = new QTableWidgetItem(value);
    // The row's identity rides on its value cell, which edits keep.
    valueItem->setData(Qt::UserRole, id.isEmpty() ? newRecordId() : id);
    setItem(row, 1, valueItem);
    fitValueRow(row);
    setCurrentCell(row, 0);
    if (combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    fitKeyColumn();
    updateGeometry();
}

QComboBox *AttributeTableWidget::keyBox(int row)
{
    if (auto *made = qobject_cast<QComboBox *>(cellWidget(row, 0)))
        return made;
    QTableWidgetItem *keyItem = item(row, 0);
    auto *combo = new LazyComboBox(this);
    combo->setEditable(true);
    combo->setModel(keyModel);
    // Every box shows the one list: a key typed in one is not added to the others.
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (keysOf)
        combo->fillWhenUsed([this] { askKeys(); });
    combo->setCurrentText(keyItem ? keyItem->data(KeyRole).toString() : QString());
    // Scrolling the editor over the table must not change a key (the wheel would pick another).
    takeWheelOnlyWhenFocused(combo);
    // The box keeps the focus on its line edit or on itself, depending on the style.
    combo->installEventFilter(this);
    if (combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
    const QPersistentModelIndex cell(model()->index(row, 0));
    combo->setProperty(KeyCellProperty, QVariant::fromValue(cell));
    connect(combo, &QComboBox::editTextChanged, this, [this, cell](const QString &text) {
        if (QTableWidgetItem *edited = item(cell.row(), 0)) {
            uncountKeyWidth(edited);
            countKeyWidth(edited, text);
        }
        fitKeyColumn();
    });
    setCellWidget(row, 0, combo);
    return combo;
}

void AttributeTableWidget::makeKeyBoxesShown(const QRect &area)
{
    if (rowCount() == 0)
        return;
    const int first = rowAt(area.top());
    if (first < 0)
        return;
    int last = rowAt(area.bottom());
    if (last < 0)
        last = rowCount() - 1;
    for (int row = first; row <= last; ++row)
        keyBox(row);
}

void AttributeTableWidget::startNewRow()
{
    addAttributeRow(QStringLiteral("cle"), QStringLiteral("valeur"));
    QComboBox *combo = keyBox(rowCount() - 1);
    if (combo->lineEdit())
        combo->lineEdit()->selectAll();
    scrollTo(model()->index(rowCount() - 1, 0));
    combo->setFocus(Qt::OtherFocusReason);
}

void AttributeTableWidget::setKnownKeys(const QStringList &newKeys)
{
    // A new list puts its first key in every box: each keeps the text it shows.
    QList<QPair<QComboBox *, QString>> shown;
    QList<bool> wereBlocked;
    for (int row = 0; row < rowCount(); ++row) {
        if (auto *combo = qobject_cast<QComboBox *>(cellWidget(row, 0))) {
            shown.append({combo, combo->currentText()});
            wereBlocked.append(combo->blockSignals(true));
        }
    }
    keyModel->setStringList(newKeys);
    for (int i = 0; i < shown.size(); ++i) {
        shown.at(i).first->setCurrentText(shown.at(i).second);
        shown.at(i).first->blockSignals(wereBlocked.at(i));
    }
}

void AttributeTableWidget::setKnownKeysLater(std::function<QStringList()> keysOfGraph)
{
    keysOf = std::move(keysOfGraph);
    for (int row = 0; row < rowCount(); ++row) {
        if (auto *combo = qobject_cast<LazyComboBox *>(cellWidget(row, 0)))
            combo->fillWhenUsed([this] { askKeys(); });
    }
}

void AttributeTableWidget::askKeys()
{
    // Taken first: every box asks, the first one alone gets an answer.
    const std::function<QStringList()> ask = std::exchange(keysOf, {});
    if (ask)
        setKnownKeys(ask());
}

void AttributeTableWidget::removeSelectedRows()
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Neighbouring rows go together: one by one, each would move every row below it.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype last = i;
        while (last + 1 < rows.size() && rows.at(last + 1) == rows.at(last) - 1)
            ++last;
        model()->removeRows(rows.at(last), rows.at(i) - rows.at(last) + 1);
        i = last + 1;
    }
    fitKeyColumn();
    updateGeometry();
}

void AttributeTableWidget::fitValueRow(int row)
{
    const QTableWidgetItem *value = item(row, 1);
    if (value && isMultiLineAttributeValue(value->text()))
        resizeRowToContents(row);
    else
        setRowHeight(row, verticalHeader()->defaultSectionSize());
    updateGeometry();
}

int AttributeTableWidget::heightForRows() const
{
    // The rows themselves (a multi-line value makes its row taller), then empty ones of the
    // usual height up to the count.
    const int rows = std::clamp(rowCount() + 1, 4, 12);
    int height = 0;
    for (int row = 0; row < rows; ++row)
        height += row < rowCount() ? rowHeight(row) : verticalHeader()->defaultSectionSize();
    return 2 * frameWidth() + horizontalHeader()->sizeHint().height() + height;
}

QSize AttributeTableWidget::minimumSizeHint() const
{
    return QSize(QTableWidget::minimumSizeHint().width(), heightForRows());
}

QSize AttributeTableWidget::sizeHint() const
{
    return QSize(QTableWidget::sizeHint().width(), heightForRows());
}

QString AttributeTableWidget::keyAt(int row) const
{
    if (auto *combo = qobject_cast<QComboBox *>(cellWidget(row, 0)))
        return combo->currentText().trimmed();
    if (const QTableWidgetItem *it = item(row, 0)) {
        const QVariant key = it->data(KeyRole);
        return (key.isValid() ? key.toString() : it->text()).trimmed();
    }
    return QString();
}

QList<Attribute> AttributeTableWidget::collectAttributes(const QSet<QString> &excludedKeys) const
{
    QList<Attribute> out;
    QSet<QPair<QString, QString>> seen;
    for (int row = 0; row < rowCount(); ++row) {
        const QString key = keyAt(row);
        if (key.isEmpty() || excludedKeys.contains(key))
            continue;
        const QTableWidgetItem *valueItem = item(row, 1);
        const QString value = valueItem ? valueItem->text() : QString();
        const QPair<QString, QString> pair(key, value);
        if (seen.contains(pair))
            continue;
        seen.insert(pair);
        const QString id = valueItem ? valueItem->data(Qt::UserRole).toString() : QString();
        out.append(Attribute{id.isEmpty() ? newRecordId() : id, key, value});
    }
    return out;
}

int AttributeTableWidget::rowOfKeyBox(const QObject *box) const
{
    // The box itself or its line edit.
    for (const QObject *o = box; o && o != viewport(); o = o->parent()) {
        const QVariant cell = o->property(KeyCellProperty);
        if (cell.isValid())
            return cell.value<QPersistentModelIndex>().row();
    }
    return -1;
}

void AttributeTableWidget::editValue(int row)
{
    if (!item(row, 1))
        setItem(row, 1, new QTableWidgetItem);
    setCurrentCell(row, 1);
    setFocus(Qt::TabFocusReason);
    editItem(item(row, 1));
}

bool AttributeTableWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int row = rowOfKeyBox(watched);
        if (row >= 0 && key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
            editValue(row);
            return true;
        }
        if (row >= 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // The key is typed: typing ends there, in the table, not on the OK button.
            setCurrentCell(row, 0);
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

void AttributeTableWidget::keyPressEvent(QKeyEvent *event)
{
    // Return in a value being edited has closed its editor already (the delegate commits it);
    // passed on, it would press the dialog's default button as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() == EditingState) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void AttributeTableWidget::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    fitKeyColumn();
    // A wider value column wraps the long lines of a value less.
    bool changed = false;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *value = item(row, 1);
        if (!value || !isMultiLineAttributeValue(value->text()))
            continue;
        const int before = rowHeight(row);
        resizeRowToContents(row);
        changed = changed || rowHeight(row) != before;
    }
    if (changed)
        updateGeometry();
}

void AttributeTableWidget::paintEvent(QPaintEvent *event)
{
    // Before the rows are drawn: the boxes made now are drawn with them.
    makeKeyBoxesShown(event->rect());
    QTableWidget::paintEvent(event);
}

void AttributeTableWidget::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The view hands the focus, and the keys that follow, to the box of the cell made current,
    // and only when the box exists: a key cell the keyboard reaches before its row was drawn
    // gets its box first. A hidden table hands nothing on: its rows wait until they show.
    if (current.isValid() && current.column() == 0 && isVisible())
        keyBox(current.row());
    QTableWidget::currentChanged(current, previous);
}

void AttributeTableWidget::focusInEvent(QFocusEvent *event)
{
    // The keys that come now go to the current cell's box (an editor opens with its last row's
    // key cell current, which a long record has not drawn): it exists before they do.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() == 0)
        keyBox(current.row());
    QTableWidget::focusInEvent(event);
}

void AttributeTableWidget::changeEvent(QEvent *event)
{
    QTableWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        recountKeyWidths();
        fitKeyColumn();
    }
}

int AttributeTableWidget::sizeHintForRow(int row) const
{
    // A row fitted before its box is made is as tall as with its box.
    const int fitted = QTableWidget::sizeHintForRow(row);
    if (row < 0 || row >= rowCount() || cellWidget(row, 0))
        return fitted;
    return std::max(fitted, measuringBox()->sizeHint().height());
}

QComboBox *AttributeTableWidget::measuringBox() const
{
    if (!measuring) {
        // The table is its parent, so it takes the style and font a box takes.
        measuring = new QComboBox(const_cast<AttributeTableWidget *>(this));
        measuring->setObjectName(QStringLiteral("keyMeasure"));
        measuring->setEditable(true);
        measuring->hide();
    }
    measuring->ensurePolished();
    return measuring;
}

void AttributeTableWidget::countKeyWidth(QTableWidgetItem *keyItem, const QString &key)
{
    const int width = measuringBox()->fontMetrics().horizontalAdvance(key);
    keyItem->setData(KeyWidthRole, width);
    ++keyWidths[width];
}

void AttributeTableWidget::uncountKeyWidth(const QTableWidgetItem *keyItem)
{
    const QVariant counted = keyItem ? keyItem->data(KeyWidthRole) : QVariant();
    if (!counted.isValid())
        return;
    const auto it = keyWidths.find(counted.toInt());
    if (it != keyWidths.end() && --it.value() <= 0)
        keyWidths.erase(it);
}

void AttributeTableWidget::recountKeyWidths()
{
    keyWidths.clear();
    for (int row = 0; row < rowCount(); ++row) {
        if (QTableWidgetItem *keyItem = item(row, 0); keyItem && keyItem->data(KeyWidthRole).isValid())
            countKeyWidth(keyItem, keyAt(row));
    }
}

void AttributeTableWidget::fitKeyColumn()
{
    int textWidth = fontMetrics().horizontalAdvance(horizontalHeaderItem(0) ? horizontalHeaderItem(0)->text()
                                                                            : QString());
    if (!keyWidths.isEmpty())
        textWidth = std::max(textWidth, keyWidths.lastKey());
    int width = textWidth + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 8;
    if (rowCount() > 0) {
        // The box's own frame, margins and arrow around the text.
        const QComboBox *sample = measuringBox();
        QStyleOptionComboBox option;
        option.initFrom(sample);
        option.editable = true;
        const QSize box = sample->style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                            QSize(textWidth, sample->fontMetrics().height()), sample);
        width = std::max(width, box.width() + 4);
    }
    // The value keeps a third of the table at least.
    const int room = viewport()->width();
    if (room > 0)
        width = std::min(width, std::max(80, room * 2 / 3));
    setColumnWidth(0, width);
}

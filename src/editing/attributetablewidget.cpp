#include "attributetablewidget.h"

#include "attributevaluedelegate.h"
#include "editorhelpers.h"
#include "lazycombobox.h"
#include "model/recordids.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <utility>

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
    fitKeyColumn();
}

void AttributeTableWidget::addAttributeRow(const QString &key, const QString &value, const QString &id)
{
    const int row = rowCount();
    insertRow(row);
    auto *combo = new LazyComboBox(this);
    combo->setEditable(true);
    combo->addItems(keys);
    if (keysOf)
        combo->fillWhenUsed([this] { askKeys(); });
    combo->setCurrentText(key);
    // Scrolling the editor over the table must not change a key (the wheel would pick another).
    takeWheelOnlyWhenFocused(combo);
    // The box keeps the focus on its line edit or on itself, depending on the style.
    combo->installEventFilter(this);
    if (combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
    connect(combo, &QComboBox::editTextChanged, this, &AttributeTableWidget::fitKeyColumn);
    setCellWidget(row, 0, combo);
    auto *valueItem = new QTableWidgetItem(value);
    // The row's identity rides on its value cell, which edits keep.
    valueItem->setData(Qt::UserRole, id.isEmpty() ? newRecordId() : id);
    setItem(row, 1, valueItem);
    fitValueRow(row);
    setCurrentCell(row, 0);
    if (combo->lineEdit())
        combo->lineEdit()->selectAll();
    fitKeyColumn();
    updateGeometry();
}

void AttributeTableWidget::startNewRow()
{
    addAttributeRow(QStringLiteral("cle"), QStringLiteral("valeur"));
    auto *combo = qobject_cast<QComboBox *>(cellWidget(rowCount() - 1, 0));
    scrollTo(model()->index(rowCount() - 1, 0));
    combo->setFocus(Qt::OtherFocusReason);
}

void AttributeTableWidget::setKnownKeys(const QStringList &newKeys)
{
    keys = newKeys;
    for (int row = 0; row < rowCount(); ++row) {
        auto *combo = qobject_cast<QComboBox *>(cellWidget(row, 0));
        if (!combo)
            continue;
        const QString text = combo->currentText();
        const bool wasBlocked = combo->blockSignals(true);
        combo->clear();
        combo->addItems(keys);
        combo->setCurrentText(text);
        combo->blockSignals(wasBlocked);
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
    for (int row : rows)
        removeRow(row);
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
    if (const QTableWidgetItem *it = item(row, 0))
        return it->text().trimmed();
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
    for (int row = 0; row < rowCount(); ++row) {
        const QWidget *combo = cellWidget(row, 0);
        if (combo && (combo == box || combo->isAncestorOf(qobject_cast<const QWidget *>(box))))
            return row;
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

void AttributeTableWidget::fitKeyColumn()
{
    int textWidth = fontMetrics().horizontalAdvance(horizontalHeaderItem(0) ? horizontalHeaderItem(0)->text()
                                                                            : QString());
    QComboBox *sample = nullptr;
    for (int row = 0; row < rowCount(); ++row) {
        if (auto *combo = qobject_cast<QComboBox *>(cellWidget(row, 0))) {
            sample = combo;
            textWidth = std::max(textWidth, combo->fontMetrics().horizontalAdvance(combo->currentText()));
        }
    }
    int width = textWidth + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 8;
    if (sample) {
        // The box's own frame, margins and arrow around the text.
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

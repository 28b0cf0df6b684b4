#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

class QModelIndex;
class QStandardItemModel;

// A combo box whose drop-down list holds check boxes: several items can be chosen at once, the
// list stays open while they are ticked, and the closed face sums the choice up.
class MultiCheckComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit MultiCheckComboBox(QWidget *parent = nullptr);

    // Replaces every item; an item is checked when `checked` holds its text (case-sensitive).
    void setItems(const QStringList &items, const QStringList &checked);
    // Changes only the check states, by the same rule.
    void setCheckedItems(const QStringList &checked);
    // The texts of the checked items, in row order.
    QStringList checkedItems() const;
    // Writes the summary into the face: allText when every item (or none of none) is checked,
    // noneText when none is, the texts up to six items, else "%1 sélectionné(s)".
    void updateDisplayText();
    // Flips the item of a press in the list and keeps the list open.
    void toggleItem(const QModelIndex &index);
    // The first hide request after a toggle is ignored.
    void hidePopup() override;
    // Hides the list whatever the last toggle; owners call it before they close.
    void closePopup();

    // Summaries for no item and every item checked; call updateDisplayText after a change.
    QString noneText;
    QString allText;

signals:
    void selectionChanged(const QStringList &checked);

private:
    QStandardItemModel *itemModel = nullptr;
    QString separator = QStringLiteral(", ");
    bool keepOpen = false;
};

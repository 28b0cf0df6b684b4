#pragma once

#include "model/attribute.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTableWidget>

#include <functional>

class QComboBox;
class QStringListModel;

// The key/value table of the node and relation editors: column 0 holds an editable combo box
// offering the known keys, column 1 the value as typed (a JSON list or object shown and edited
// over several lines, its row as tall as it needs, up to a dozen lines). The key column is as wide as its
// widest key (two thirds of the table at most). In the table, Tab goes from a key to its value
// and Return or Enter ends the cell being edited: neither reaches the editor's OK button.
// A row's key box is made when the row first shows, its key cell becomes current or the focus
// comes to that cell (a small table makes them all at once), so that a record of thousands of
// rows opens at once; until then the row's key item holds the key.
class AttributeTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit AttributeTableWidget(QWidget *parent = nullptr);
    ~AttributeTableWidget() override;

    // Appends a row, makes its key cell current and selects the key text so typing replaces it.
    // The row keeps `id`, the identity of the attribute it shows, through every change of its
    // key and value (a new one when empty).
    void addAttributeRow(const QString &key, const QString &value, const QString &id = QString());
    // Appends the row ("cle", "valeur") and starts typing its key: the key text is selected, so
    // typing replaces it.
    void startNewRow();
    // Offers `keys` in every key box; each box keeps the text it shows.
    void setKnownKeys(const QStringList &keys);
    // Offers the keys `keysOf` gives, asked the first time the analyst reaches a key box.
    void setKnownKeysLater(std::function<QStringList()> keysOf);
    // Removes the selected rows, highest first.
    void removeSelectedRows();
    // The key shown in a row, trimmed.
    QString keyAt(int row) const;

    // The rows as attributes with their ids, in row order (a row without one gets a new one). Rows
    // whose key is blank or in `excludedKeys` are dropped, and an exact (key, value) pair is kept
    // once: the project database refuses the same pair twice for one record.
    QList<Attribute> collectAttributes(const QSet<QString> &excludedKeys = {}) const;

    // Tall enough for its rows and one more (4 to 12 of them), so that a dialog that scrolls
    // shows the attributes without a second scroll bar; a stretch gives it any spare height.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    int sizeHintForRow(int row) const override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // The row's key box, made now when the row has none yet.
    QComboBox *keyBox(int row);
    void makeKeyBoxesShown(const QRect &area);
    int rowOfKeyBox(const QObject *box) const;
    void fitValueRow(int row);
    void editValue(int row);
    void fitKeyColumn();
    int heightForRows() const;

    // The widest key is kept as rows come, go and change, rather than measured over every row.
    void countKeyWidth(QTableWidgetItem *keyItem, const QString &key);
    void uncountKeyWidth(const QTableWidgetItem *keyItem);
    void recountKeyWidths();
    // A hidden key box: what a key box's text and frame measure, whether or not any row has one.
    QComboBox *measuringBox() const;

    void askKeys();

    // The known keys, one list every key box shows.
    QStringListModel *keyModel = nullptr;
    std::function<QStringList()> keysOf;
    // Key width in pixels -> number of rows whose key is that wide.
    QMap<int, int> keyWidths;
    mutable QComboBox *measuring = nullptr;
};

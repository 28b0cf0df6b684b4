#pragma once

#include "editing/pagedlistdialog.h"
#include "model/attribute.h"
#include "model/graph.h"

#include <QList>
#include <QStringList>

class QCheckBox;
class QDialogButtonBox;

// The part the node and relation attribute dialogs share: one record's attribute list as a
// paged, searchable key/value table whose cells edit the list in place; "Ajouter" and
// "Supprimer la sélection" add and remove attributes. The list is the subclass's own copy of
// the record; the opener writes it back after acceptance.
class AttributeListDialog : public PagedListDialog
{
    Q_OBJECT

public slots:
    void onAdd();
    void onRemoveSelected();
    void onCellChanged(int row, int col);

protected:
    explicit AttributeListDialog(QWidget *parent);

    // Completes the dialog once the subclass holds its record: ids given to the attributes
    // lacking one, the key editor, the buttons (extra ones after "Supprimer la sélection"),
    // and the first page.
    void init(const QStringList &knownKeys, const QList<QPushButton *> &extraButtons);
    virtual QList<Attribute> &attributes() = 0;
    // Runs on OK.
    virtual void onOk() { accept(); }

    // The ticked rows' attributes, else the selected rows'; in row order, possibly repeated.
    QList<int> chosenIndexes() const;
    // True, with a box naming it, when a text of the attributes could not be kept
    // (storabletext.h): the dialog then stays open, with everything as entered.
    bool refusesUnstorableText();
    // Gives an attribute whose id is blank a new one.
    static void ensureAttributeId(Attribute &a);

    int resultCount() const override { return int(rows.size()); }
    void applySearch() override;
    void fillRow(int row, int index) override;
    QString pageText(int shownPage, int pages, int count) const override;

    QCheckBox *checkAllBox = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    QList<int> rows;
};

// The attribute keys to offer: those of `own` and, with a graph, of every node's and every
// relation's attribute list; trimmed, distinct, without the empty key, sorted with case
// ignored. Attribute maps are not read.
QStringList knownAttributeKeys(const QList<Attribute> &own, const Graph *graph);

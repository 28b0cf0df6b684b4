#pragma once

#include <QDialog>
#include <QSize>

class QCheckBox;
class QLabel;

// What sets one component's per-node confirmation apart.
struct ComponentConfirmForm
{
    QString message;           // rich text; "%1" is the number of results found
    QString addAttributesText; // the add-attributes box, checked
    QString createNodesText;   // the create-nodes box
    QString emptyLabel;        // stands in the title for an empty label
    QSize size;
};

// The per-node confirmation of an enrichment run, titled "Confirmation – <label>": how many
// results were found, and whether to write them as attributes, as nodes with relations, both
// or neither. Without `allowCreate` the create box is hidden and unchecked, so it reads false.
class ComponentConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    ComponentConfirmDialog(const ComponentConfirmForm &form, const QString &label, int count,
                           bool allowCreate, QWidget *parent = nullptr);
    ~ComponentConfirmDialog() override;

    bool addAttributes() const;
    bool createNodes() const;

private:
    QLabel *messageLabel_ = nullptr;
    QCheckBox *addAttributesCheck_ = nullptr;
    QCheckBox *createNodesCheck_ = nullptr;
};

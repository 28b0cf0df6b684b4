#pragma once

#include "components/componentoptionsdialog.h"

class QLineEdit;
class QSpinBox;

// The options of the Solana transactions component: the service's base URL and key, the
// time-out, how many transactions the list asks for, the size of the detail batches, then the
// type, relation label template, relation type and colour of what is drawn. OK with an empty
// base URL warns and keeps the dialog open.
class ComponentSolToTxDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentSolToTxDialog(QWidget *parent = nullptr);
    ~ComponentSolToTxDialog() override;

    // Line edits are read trimmed.
    QString baseUrl() const { return providerUrl(); }
    int preCountMax() const;
    int batchSize() const;
    QString destinationNodeType() const;
    QString labelTemplate() const;
    QString relationType() const;

public slots:
    void accept() override;

private:
    QSpinBox *preCountSpin_ = nullptr;
    QSpinBox *batchSpin_ = nullptr;
    QLineEdit *nodeTypeEdit_ = nullptr;
    QLineEdit *labelTemplateEdit_ = nullptr;
    QLineEdit *relationTypeEdit_ = nullptr;
};

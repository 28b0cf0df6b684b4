#pragma once

#include <QColor>
#include <QDialog>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

// What the options dialogs of the EVM components share: the help group, the form with its
// section rows, the chain list (which names the node and relation types), the Etherscan key
// (OK refuses an empty one), the colour of new nodes and the OK / Cancel buttons. Each
// component's dialog adds its own rows in its own order.
class EvmOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    ~EvmOptionsDialog() override;

    // Line edits are read trimmed.
    QString apiKey() const;
    int chainId() const { return chainId_; }
    QString symbol() const { return symbol_; }
    QColor nodeColor() const { return color_; }
    QString nodeType() const;
    QString relationType() const;

public slots:
    // The standard colour dialog (through DialogSeam) on the current colour; a cancelled
    // choice changes nothing.
    void chooseColor();
    // Keeps the chain of row `idx` and names the types after its coin: "ADRESSE %1" and the
    // dialog's relation type form. Another index changes nothing.
    void onChainChanged(int idx);
    // OK: an empty key shows "API key manquante" and the dialog stays open.
    void accept() override;

protected:
    // `relationTypeFormat`: "FINANCEMENT %1" or "Txn %1", %1 the chain's coin.
    EvmOptionsDialog(const QString &title, const QStringList &helpLines, const QString &relationTypeFormat,
                     QWidget *parent);

    // Rows, in the order they are added.
    void addSection(const QString &title);
    void addChainRow();
    QLineEdit *addLineRow(const QString &label, const QString &text, const char *objectName);
    void addKeyRow();
    QSpinBox *addSpinRow(const QString &label, int minimum, int maximum, int value, const char *objectName);
    void addNodeTypeRow();
    void addRelationTypeRow();
    void addColorRow();
    // After the rows: names the types after the first chain, follows the chain list from now
    // on, adds the buttons and sizes the dialog.
    void finish(int width, int height);

private:
    QFormLayout *form_ = nullptr;
    QComboBox *chainCombo_ = nullptr;
    QLineEdit *keyEdit_ = nullptr;
    QLineEdit *nodeTypeEdit_ = nullptr;
    QLineEdit *relationTypeEdit_ = nullptr;
    QPushButton *colorButton_ = nullptr;
    QString relationTypeFormat_;
    QColor color_;
    int chainId_ = 1;
    QString symbol_;
};

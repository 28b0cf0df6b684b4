#pragma once

#include <QColor>
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
struct AsNeighbourKind;

// The options dialog of an AS neighbour component, with the texts of its kind: provider URL
// (preset from the table of base URLs), time-out, and the creation group (check box, node
// type, relation label, colour). Nothing of it is kept between runs.
class AsNeighbourDialog : public QDialog
{
    Q_OBJECT

public:
    AsNeighbourDialog(const AsNeighbourKind &kind, QWidget *parent = nullptr);
    ~AsNeighbourDialog() override;

    // Line edits are read trimmed.
    QString providerUrl() const;
    int timeoutMs() const;
    bool createNodes() const;
    QColor nodeColor() const { return currentColor_; }
    QString nodeType() const;
    QString edgeLabel() const;

public slots:
    // The standard colour dialog (through DialogSeam) on the current colour; a cancelled
    // choice changes nothing.
    void chooseColor();
    // Enables every widget of the creation group but the check box; the node type field
    // stays disabled unless the kind lets the user choose the type.
    void onCreateNodesToggled(bool on);

private:
    const AsNeighbourKind &kind_;
    QGroupBox *infoGroup_ = nullptr;
    QLineEdit *providerEdit_ = nullptr;
    QSpinBox *timeoutSpin_ = nullptr;
    QGroupBox *creationGroup_ = nullptr;
    QCheckBox *createCheck_ = nullptr;
    QLineEdit *edgeLabelEdit_ = nullptr;
    QLineEdit *nodeTypeEdit_ = nullptr;
    QPushButton *colorButton_ = nullptr;
    QColor currentColor_;
};

#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
struct AsNeighbourKind;

// The per-node confirmation of an AS neighbour run: how many ASes were found, and whether to
// write them as attributes, as nodes with relations, both or neither.
class AsNeighbourConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    // `label`: the node's label (or its AS text); "AS" stands in the title when it is empty.
    // Without `allowCreate` the create box is hidden and unchecked, so it reads false.
    AsNeighbourConfirmDialog(const AsNeighbourKind &kind, const QString &label, int count,
                             bool allowCreate, QWidget *parent = nullptr);
    ~AsNeighbourConfirmDialog() override;

    bool addAttributes() const;
    bool createNodes() const;

private:
    QLabel *messageLabel_ = nullptr;
    QCheckBox *addAttributesCheck_ = nullptr;
    QCheckBox *createNodesCheck_ = nullptr;
};

#pragma once

#include "components/componentconfirmdialog.h"

struct AsNeighbourKind;

// The per-node confirmation of an AS neighbour run, with the texts of its kind.
class AsNeighbourConfirmDialog : public ComponentConfirmDialog
{
    Q_OBJECT

public:
    // `label`: the node's label (or its AS text); "AS" stands in the title when it is empty.
    AsNeighbourConfirmDialog(const AsNeighbourKind &kind, const QString &label, int count,
                             bool allowCreate, QWidget *parent = nullptr);
    ~AsNeighbourConfirmDialog() override;
};

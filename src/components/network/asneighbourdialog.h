#pragma once

#include "components/componentoptionsdialog.h"

struct AsNeighbourKind;

// The options dialog of an AS neighbour component, with the texts of its kind: provider URL
// (preset from the table of base URLs), time-out, and the creation group (check box, node
// type, relation label, colour).
class AsNeighbourDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    AsNeighbourDialog(const AsNeighbourKind &kind, QWidget *parent = nullptr);
    ~AsNeighbourDialog() override;
};

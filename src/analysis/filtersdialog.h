#pragma once

#include "analysis/simplefilter.h"

#include <QDialog>

class MultiCheckComboBox;
class QCheckBox;
class QLabel;
class QSlider;
struct Graph;

// "Filtres simples": words, a period, node and relation types and how non-matching items are
// shown. The opener reads criteria() after an accepted exec().
class FiltersDialog : public QDialog
{
    Q_OBJECT

public:
    // The type lists come from `graph` (may be null: empty lists).
    explicit FiltersDialog(Graph *graph, QWidget *parent = nullptr);

    const FilterCriteria &criteria() const { return criteria_; }

    // Reads every field into the criteria, closes the type lists, then accepts.
    void accept() override;
    // Copies the text, period and display fields into the criteria.
    void readCriteria();

private:
    Graph *graph_ = nullptr;
    FilterCriteria criteria_;
    MultiCheckComboBox *nodeTypeCombo_ = nullptr;
    MultiCheckComboBox *relationTypeCombo_ = nullptr;
    QCheckBox *greyCheck_ = nullptr;
    QSlider *opacitySlider_ = nullptr;
    QLabel *opacityLabel_ = nullptr;
};

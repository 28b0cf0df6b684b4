#pragma once

#include "editorhelpers.h"
#include "nodechoicemodel.h"
#include "model/edge.h"
#include "model/graph.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

class AttributeTableWidget;
class LazyComboBox;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;

// Modal editor of one relation. Works on the public copy `edge`; the opener stores it
// after exec() returned Accepted. The graph, when given, is only read for suggestions.
class EdgeEditDialog : public QDialog
{
    Q_OBJECT

public:
    EdgeEditDialog(const Edge &edge, const QStringList &nodeIds, const QStringList &nodeLabels,
                   QWidget *parent = nullptr);
    // The same, the ends offered by `choices`: their names are looked up only as shown.
    EdgeEditDialog(const Edge &edge, const NodeChoices &choices, QWidget *parent = nullptr);

    // Offers the relation types and attribute keys in use in `graph`, gathered the first time
    // the analyst reaches the type box or a key box.
    void setGraph(Graph *graph);

    Edge edge;
    // What the editor gives back when the analyst changes nothing (trimmed texts, the form's
    // width...): what differs from it is the analyst's (editmerge.h).
    Edge unchanged;

private slots:
    void onChooseColor();

private:
    // What the form shows of the ends, the width and the dates, to write those back only when
    // the analyst changed them.
    struct Form
    {
        QVariant src;
        QVariant dst;
        double width = 0;
        ValidityShown validity;
    };
    Form formState() const;

    void loadEdge(const Edge &e);
    void collectEdge();
    void fillTypeCombo();
    void fillAttributeKeyCombos();
    void addAttributeRow(const QString &key, const QString &value, const QString &id);
    void selectEnd(QComboBox *combo, const QString &id);
    static NodeChoices listedChoices(const QStringList &nodeIds, const QStringList &nodeLabels);
    void setSwatchColor(const QColor &color);

    Graph *graph = nullptr;

    QLineEdit *idEdit = nullptr;
    NodeChoiceModel *ends = nullptr;
    LazyComboBox *sourceCombo = nullptr;
    LazyComboBox *destinationCombo = nullptr;
    QLineEdit *labelEdit = nullptr;
    QCheckBox *showLabelCheck = nullptr;
    QCheckBox *hypothesisCheck = nullptr;
    LazyComboBox *typeCombo = nullptr;
    QComboBox *directionCombo = nullptr;
    QFrame *colorSwatch = nullptr;
    QDoubleSpinBox *widthSpin = nullptr;
    QPlainTextEdit *descriptionEdit = nullptr;
    QCheckBox *startCheck = nullptr;
    QDateTimeEdit *startEdit = nullptr;
    QCheckBox *endCheck = nullptr;
    QDateTimeEdit *endEdit = nullptr;
    AttributeTableWidget *attrTable = nullptr;

    QColor swatchColor;
    // The relation as given, and the form as it showed it.
    Edge original;
    Form shown;
    // Ends of the relation that were not among the offered nodes; offered anyway.
    QStringList extraEndIds;
};


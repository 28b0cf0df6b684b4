#pragma once

#include "editorhelpers.h"
#include "model/graph.h"
#include "model/media.h"
#include "model/node.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class AttributeTableWidget;
class LazyComboBox;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// Modal editor of one node. Works on the public copy `node`; the opener writes it into the
// graph after exec() returned Accepted. The graph, when given, is only read: type and key
// suggestions and the duplicate-label question.
class NodeEditDialog : public QDialog
{
    Q_OBJECT

public:
    NodeEditDialog(const Node &node, QWidget *parent = nullptr);

    // Offers the node types and attribute keys in use in `graph` (gathered the first time the
    // analyst reaches the type box or a key box) and checks duplicate labels on OK.
    void setGraph(Graph *graph);

    bool eventFilter(QObject *watched, QEvent *event) override;

    Node node;
    // What OK gives back of the form as it was loaded (texts trimmed, "défaut" for no type...):
    // the fields in which `node` differs from it are the ones the analyst changed.
    Node unchanged;

private slots:
    void onBrowseMedia();
    void onAddAttr();
    void onRemoveAttr();
    void onChooseColor();
    void onPickResourceIcon();
    void onAddMedia();
    void onDelMedia();
    void onEditMedia();
    void onBrowseInvestigation();
    void onAccept();

private:
    // What the form shows of the fields it can only show rounded or snapped (size, dates,
    // coordinates), to write those back only when the analyst changed them.
    struct Form
    {
        int size = 0;
        ValidityShown validity;
        bool located = false;
        double lat = 0;
        double lon = 0;
    };
    Form formState() const;

    void loadNode(const Node &n);
    void collectNode();
    void fillTypeCombo();
    void fillAttributeKeyCombos();
    void addAttributeRow(const QString &key, const QString &value, const QString &id);
    void setMediaRow(int row, const Media &media);
    QString pickIconFromFolder(QWidget *parent);
    // A media name no other entry of `medias` uses (the entry at `exceptIndex` aside): the
    // project database keys a node's medias by name.
    QString freeMediaName(const QString &wanted, int exceptIndex) const;
    bool mediaNameTaken(const QString &name, int exceptIndex) const;

    Graph *graph = nullptr;
    // The node as given, and the form as it showed it.
    Node original;
    Form shown;
    QList<Media> medias;

    QLineEdit *idEdit = nullptr;
    QLineEdit *labelEdit = nullptr;
    QCheckBox *showLabelCheck = nullptr;
    QCheckBox *hypothesisCheck = nullptr;
    QLineEdit *imagePathEdit = nullptr;
    QLabel *previewLabel = nullptr;
    LazyComboBox *typeCombo = nullptr;
    QComboBox *shapeCombo = nullptr;
    QFrame *colorSwatch = nullptr;
    QCheckBox *startCheck = nullptr;
    QDateTimeEdit *startEdit = nullptr;
    QCheckBox *endCheck = nullptr;
    QDateTimeEdit *endEdit = nullptr;
    QComboBox *sizeCombo = nullptr;
    QPlainTextEdit *descriptionEdit = nullptr;
    QCheckBox *anchoredCheck = nullptr;
    AttributeTableWidget *attrTable = nullptr;
    QTableWidget *mediaTable = nullptr;
    QPushButton *editMediaButton = nullptr;
    QCheckBox *investigationCheck = nullptr;
    QLineEdit *investigationPathEdit = nullptr;
    QPushButton *investigationBrowseButton = nullptr;
    QCheckBox *geoCheck = nullptr;
    QDoubleSpinBox *latSpin = nullptr;
    QDoubleSpinBox *lonSpin = nullptr;
};

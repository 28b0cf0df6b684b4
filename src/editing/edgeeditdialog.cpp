/*
 * Edits one relation in a modal form. The constructor builds the fields, fills them through
 * loadEdge, and records the form as first shown. It also records, in `unchanged`, what collecting
 * the untouched form yields. On OK, collectEdge writes the fields back into the public copy
 * `edge`; when edgeTextRefusal objects, that copy is restored and the dialog stays open. Both end
 * boxes show one shared NodeChoiceModel, and setGraph, called after construction, names ends from
 * the graph and sets up the type and attribute key lists, which are only computed when first used.
 */
#include "edgeeditdialog.h"

#include "attributetablewidget.h"
#include "lazycombobox.h"
#include "ui/dialogseam.h"
#include "editorhelpers.h"
#include "model/storerows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>


namespace {

// Shown when the relation has neither a valid colour of its own nor a readable "color" map entry;
// the colour picker also starts from it when the swatch holds no valid colour.
const QColor &fallbackColor()
{
    static const QColor c(QStringLiteral("#55ff7f"));
    return c;
}

// Keys that the colour and width fields take over; never shown nor written back as attributes.
const QSet<QString> &fieldKeys()
{
    static const QSet<QString> keys{QStringLiteral("color"), QStringLiteral("width")};
    return keys;
}

struct DirectionWord
{
    const char *text;
    EdgeDirection direction;
};

// The direction box's items are added in this order, so item i is entry i. loadEdge relies on
// that: it searches the first three entries and otherwise selects index 3, the dotted one.
const DirectionWord directionWords[] = {
    {"directionelle", EdgeDirection::Directed},
    {"directionelle (inv)", EdgeDirection::DirectedInverse},
    {"bi-directionelle", EdgeDirection::Undirected},
    {"pointillée", EdgeDirection::None},
};

} // namespace

// Duplicate ids keep the first label paired with them, while `ids` itself is kept as given. For
// example, with ids {a, b, c} and labels {"A", "B"}, c has no entry in `names` and its label is an
// empty string.
NodeChoices EdgeEditDialog::listedChoices(const QStringList &nodeIds, const QStringList &nodeLabels)
{
    // Entry i of the labels names node i; the list may be shorter.
    QHash<QString, QString> names;
    for (int i = 0; i < nodeIds.size() && i < nodeLabels.size(); ++i) {
        if (!names.contains(nodeIds.at(i)))
            names.insert(nodeIds.at(i), nodeLabels.at(i));
    }
    NodeChoices choices;
    choices.ids = nodeIds;
    // The hash is captured by value, so the label function stays valid after this call returns.
    choices.label = [names](const QString &id) { return names.value(id); };
    return choices;
}

EdgeEditDialog::EdgeEditDialog(const Edge &e, const QStringList &nodeIds,
                               const QStringList &nodeLabels, QWidget *parent)
    : EdgeEditDialog(e, listedChoices(nodeIds, nodeLabels), parent)
{
}

// `original` keeps the edge as given; collectEdge passes its validity to validityFromRow, next to
// the validity first shown.
EdgeEditDialog::EdgeEditDialog(const Edge &e, const NodeChoices &choices, QWidget *parent)
    : QDialog(parent)
    , edge(e)
    , original(e)
{
    setWindowTitle(QStringLiteral("Éditer la relation — %1").arg(e.id));
    resize(560, 520);

    idEdit = new QLineEdit(this);
    idEdit->setObjectName(QStringLiteral("idEdit"));
    idEdit->setReadOnly(true);

    // Both boxes show one list of every offered node, named as a row is shown: a graph of
    // 100,000 nodes opens the editor as fast as a small one.
    ends = new NodeChoiceModel(choices, this);
    sourceCombo = new LazyComboBox(this);
    sourceCombo->setObjectName(QStringLiteral("sourceCombo"));
    destinationCombo = new LazyComboBox(this);
    destinationCombo->setObjectName(QStringLiteral("destinationCombo"));
    // Each box hands fillWhenUsed a callback that sorts the shared model `ends`. Because both
    // boxes show that one model, either box's call orders the list for both.
    for (LazyComboBox *combo : {sourceCombo, destinationCombo}) {
        combo->setEditable(true);
        combo->setModel(ends);
        // Sized without measuring every name, and each row of the list as high as the first.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(24);
        if (auto *list = qobject_cast<QListView *>(combo->view()))
            list->setUniformItemSizes(true);
        combo->fillWhenUsed([this] { ends->sortNow(); });
    }

    labelEdit = new QLineEdit(this);
    labelEdit->setObjectName(QStringLiteral("labelEdit"));
    showLabelCheck = new QCheckBox(tr("Afficher label"), this);
    showLabelCheck->setObjectName(QStringLiteral("showLabelCheck"));
    hypothesisCheck = new QCheckBox(tr("Hypothèse"), this);
    hypothesisCheck->setObjectName(QStringLiteral("hypothesisCheck"));
    hypothesisCheck->setChecked(false);

    typeCombo = new LazyComboBox(this);
    typeCombo->setObjectName(QStringLiteral("typeCombo"));
    typeCombo->setEditable(true);

    directionCombo = new QComboBox(this);
    directionCombo->setObjectName(QStringLiteral("directionCombo"));
    for (const DirectionWord &w : directionWords)
        directionCombo->addItem(QString::fromUtf8(w.text));

    auto *colorButton = new QPushButton(QStringLiteral("Choisir…"), this);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    colorSwatch = newSwatch(this);
    colorSwatch->setObjectName(QStringLiteral("colorSwatch"));
    connect(colorButton, &QPushButton::clicked, this, &EdgeEditDialog::onChooseColor);

    widthSpin = new QDoubleSpinBox(this);
    widthSpin->setObjectName(QStringLiteral("widthSpin"));
    // The spin box shows one decimal, so a stored width of 1.85 appears as 1.9. For this reason
    // collectEdge reads the width back only when the shown value has changed.
    widthSpin->setRange(kMinEdgeWidth, kMaxEdgeWidth);
    widthSpin->setSingleStep(0.5);
    widthSpin->setDecimals(1);

    descriptionEdit = new QPlainTextEdit(this);
    descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    descriptionEdit->setPlaceholderText(QStringLiteral("Description (texte libre)"));
    descriptionEdit->setMinimumHeight(100);

    startCheck = new QCheckBox(QStringLiteral("Début"), this);
    startCheck->setObjectName(QStringLiteral("startCheck"));
    startEdit = newValidityEdit(this);
    startEdit->setObjectName(QStringLiteral("startEdit"));
    endCheck = new QCheckBox(QStringLiteral("Fin"), this);
    endCheck->setObjectName(QStringLiteral("endCheck"));
    endEdit = newValidityEdit(this);
    endEdit->setObjectName(QStringLiteral("endEdit"));

    attrTable = new AttributeTableWidget(this);
    attrTable->setObjectName(QStringLiteral("attrTable"));
    auto *addAttrButton = new QPushButton(QStringLiteral("Ajouter attribut"), this);
    addAttrButton->setObjectName(QStringLiteral("addAttrButton"));
    auto *delAttrButton = new QPushButton(QStringLiteral("Supprimer"), this);
    delAttrButton->setObjectName(QStringLiteral("delAttrButton"));
    connect(addAttrButton, &QPushButton::clicked, attrTable, &AttributeTableWidget::startNewRow);
    connect(delAttrButton, &QPushButton::clicked, attrTable,
            &AttributeTableWidget::removeSelectedRows);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    // collectEdge writes straight into `edge`. The copy taken first lets a refused attempt put
    // `edge` back as it was, while the fields keep what the analyst typed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A text the project could not keep keeps the editor open, with everything as entered.
        const Edge opened = edge;
        collectEdge();
        const QString refusal = edgeTextRefusal(edge);
        if (!refusal.isEmpty()) {
            edge = opened;
            showTextRefusal(this, refusal);
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Layout: form and attributes scroll; the buttons stay below.
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ID"), idEdit);
    form->addRow(QStringLiteral("Source"), sourceCombo);
    form->addRow(QStringLiteral("Destination"), destinationCombo);
    form->addRow(QStringLiteral("Label"), labelEdit);
    form->addRow(QString(), flagsRow(showLabelCheck, hypothesisCheck));
    form->addRow(QStringLiteral("Type"), typeCombo);
    form->addRow(QStringLiteral("Direction"), directionCombo);
    form->addRow(QStringLiteral("Couleur"), colorRow(colorButton, colorSwatch));
    form->addRow(QStringLiteral("Largeur"), widthSpin);
    form->addRow(QStringLiteral("Description"), descriptionEdit);
    form->addRow(QStringLiteral("Validité"),
                 validityRow(startCheck, startEdit, endCheck, endEdit));
    contentLayout->addLayout(form);
    contentLayout->addWidget(new QLabel(QStringLiteral("Attributs (clé/valeur) :"), content));
    // The stretch factor of 1 gives the attribute table whatever height the content has to spare.
    contentLayout->addWidget(attrTable, 1);
    auto *attrButtons = new QHBoxLayout;
    attrButtons->addWidget(addAttrButton);
    attrButtons->addWidget(delAttrButton);
    attrButtons->addStretch();
    contentLayout->addLayout(attrButtons);
    contentLayout->addStretch();

    auto *main = new QVBoxLayout(this);
    main->addWidget(newFormScrollArea(content, this));
    main->addWidget(buttons);

    // Loading happens before the check and date signals are connected, so setting the stored
    // bounds triggers none of them.
    loadEdge(e);

    // Connected after loading, so loading never moves the end date.
    auto updateEnabled = [this] {
        startEdit->setEnabled(startCheck->isChecked());
        endEdit->setEnabled(endCheck->isChecked());
    };
    connect(startCheck, &QCheckBox::toggled, this, updateEnabled);
    connect(endCheck, &QCheckBox::toggled, this, updateEnabled);
    // Keeps the end date from falling before the start date. For example, moving the start to a
    // day after the shown end sets the end to that same start.
    connect(startEdit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &start) {
        if (endEdit->dateTime() < start)
            endEdit->setDateTime(start);
    });
    // The order matters here. `shown` must hold the loaded form before collectEdge compares
    // against it. The trial collect then records in `unchanged` what OK would give on an untouched
    // form, and `edge` is restored to the edge as loaded.
    updateEnabled();
    shown = formState();
    const Edge given = edge;
    collectEdge();
    unchanged = edge;
    edge = given;
}

// Only ends that loadEdge appended with their id as their name are renamed here. A node that is
// missing from the graph, or whose label is blank, keeps its id as its name.
void EdgeEditDialog::setGraph(Graph *g)
{
    graph = g;
    // Ends offered only because the relation names them: show their labels when known.
    if (graph) {
        for (const QString &id : extraEndIds) {
            const auto it = graph->nodes.constFind(id);
            if (it != graph->nodes.constEnd() && !it->label.trimmed().isEmpty())
                ends->setName(id, it->label.trimmed());
        }
    }
    fillTypeCombo();
    fillAttributeKeyCombos();
}

// Holds the end choices, width and validity exactly as shown, so that collectEdge can tell which
// of them the analyst changed.
EdgeEditDialog::Form EdgeEditDialog::formState() const
{
    Form f;
    f.src = sourceCombo->currentData();
    f.dst = destinationCombo->currentData();
    f.width = widthSpin->value();
    f.validity = validityShown(startCheck, startEdit, endCheck, endEdit);
    return f;
}

// When the id is not offered, the box keeps its current selection.
void EdgeEditDialog::selectEnd(QComboBox *combo, const QString &id)
{
    const int row = ends->rowOf(id);
    if (row >= 0)
        combo->setCurrentIndex(row);
}

void EdgeEditDialog::loadEdge(const Edge &e)
{
    edge = e;
    idEdit->setText(e.id);

    // An end without a canvas item (inside a collapsed group, say) is still offered, so that
    // accepting the editor never moves the relation's ends.
    extraEndIds.clear();
    // Skips an empty end, a second occurrence of the same id (a relation whose source is its
    // destination) and any end that the choices already offer.
    for (const QString &end : {e.src, e.dst}) {
        if (end.isEmpty() || extraEndIds.contains(end) || ends->rowOf(end) >= 0)
            continue;
        extraEndIds.append(end);
        ends->append(end, end);
    }
    selectEnd(sourceCombo, e.src);
    selectEnd(destinationCombo, e.dst);

    labelEdit->setText(e.label);
    showLabelCheck->setChecked(e.showLabel);
    hypothesisCheck->setChecked(e.hypothesis);
    typeCombo->setCurrentText(e.type);
    descriptionEdit->setPlainText(e.description);

    // Only the first three entries are searched; any other direction selects the dotted entry at
    // index 3.
    int directionIndex = 3;
    for (int i = 0; i < 3; ++i) {
        if (directionWords[i].direction == e.direction)
            directionIndex = i;
    }
    directionCombo->setCurrentIndex(directionIndex);

    // Precedence: the edge's own colour, then the "color" map entry parsed as a colour, then the
    // fallback. For example, an invalid colour with the map entry "#ff0000" shows red.
    QColor color = e.color;
    if (!color.isValid()) {
        const auto it = e.attrMap.constFind(QStringLiteral("color"));
        if (it != e.attrMap.constEnd())
            color = QColor::fromString(it->toString());
        if (!color.isValid())
            color = fallbackColor();
    }
    setSwatchColor(color);

    double width = e.width;
    // Written as !(width > 0) so that zero, negative and NaN widths all fall through. A missing
    // map entry gives 0, so the default of 1.8 applies.
    if (!(width > 0)) {
        const double fromMap = e.attrMap.value(QStringLiteral("width")).toDouble();
        width = fromMap > 0 ? fromMap : 1.8;
    }
    widthSpin->setValue(width);

    // Clears the previous rows so that reloading never appends to them; rows keyed "color" or
    // "width" are skipped because their fields show those values.
    attrTable->setRowCount(0);
    // With a list, further map entries get no row (and OK drops them); without, the map's entries
    // are the rows the store writes, with their ids.
    for (const Attribute &a : edgeAttributeRows(e)) {
        if (!fieldKeys().contains(a.key))
            addAttributeRow(a.key, a.value, a.id);
    }

    showBound(startCheck, startEdit, e.validity.start);
    showBound(endCheck, endEdit, e.validity.end);
}

void EdgeEditDialog::collectEdge()
{
    // Ends are compared as the QVariant data of the current rows; an unchanged choice leaves the
    // stored ids untouched, including their surrounding blanks.
    const Form now = formState();
    // An end is read back only when the analyst chose another: the ids shown are the stored ones.
    if (now.src != shown.src)
        edge.src = sourceCombo->currentData().toString().trimmed();
    if (now.dst != shown.dst)
        edge.dst = destinationCombo->currentData().toString().trimmed();
    edge.label = labelEdit->text().trimmed();
    const QString type = typeCombo->currentText().trimmed();
    // A blank type is replaced by defaultTypeWord(), so the edge never stores an empty type.
    edge.type = type.isEmpty() ? defaultTypeWord() : type;
    edge.showLabel = showLabelCheck->isChecked();
    edge.hypothesis = hypothesisCheck->isChecked();
    edge.description = descriptionEdit->toPlainText().trimmed();

    const QString directionText = directionCombo->currentText();
    // Stays None when the shown text matches no entry.
    edge.direction = EdgeDirection::None;
    for (const DirectionWord &w : directionWords) {
        if (directionText == QString::fromUtf8(w.text)) {
            edge.direction = w.direction;
            break;
        }
    }

    // The form shows a date and a width only rounded: each is read back only when changed.
    edge.validity = validityFromRow(startCheck, startEdit, endCheck, endEdit, shown.validity, original.validity);
    // After loadEdge the swatch always holds a valid colour (its own, the map's or the fallback),
    // so on OK the edge's colour is always the swatch colour.
    if (swatchColor.isValid())
        edge.color = swatchColor;
    // A relation without a width of its own takes the one the form shows: the map's "width"
    // entry, which goes below, or 1.8.
    if (now.width != shown.width || !(edge.width > 0))
        edge.width = now.width;

    // The rows are the attributes, list and map alike: the colour and width fields take over
    // the map's "color" and "width" entries.
    edge.attrs = attrTable->collectAttributes(fieldKeys());
    // The map is rebuilt only from the rows: for duplicate keys the first row's value wins, and
    // earlier "color" and "width" entries are not carried over.
    edge.attrMap.clear();
    for (const Attribute &a : std::as_const(edge.attrs)) {
        if (!edge.attrMap.contains(a.key))
            edge.attrMap.insert(a.key, a.value);
    }
}

// The lambda reads `graph` only when it is called, so it lists the types in use at that moment.
// Without a graph, the function stays empty.
void EdgeEditDialog::fillTypeCombo()
{
    std::function<QStringList()> typesInUse;
    if (graph) {
        typesInUse = [this] {
            QStringList types;
            for (const Edge &e : std::as_const(graph->edges))
                types.append(e.type);
            return types;
        };
    }
    fillTypeComboWhenUsed(typeCombo, edge.type, std::move(typesInUse));
}

// Keys from every relation's map and list alike are passed through distinctSortedTexts, and then
// the keys that the colour and width fields take over are removed. The graph is read only when the
// keys are first asked for.
void EdgeEditDialog::fillAttributeKeyCombos()
{
    attrTable->setKnownKeysLater([this] {
        QStringList keys;
        if (graph) {
            for (const Edge &e : std::as_const(graph->edges)) {
                for (auto it = e.attrMap.constBegin(); it != e.attrMap.constEnd(); ++it)
                    keys.append(it.key());
                for (const Attribute &a : e.attrs)
                    keys.append(a.key);
            }
        }
        QStringList known;
        for (const QString &k : distinctSortedTexts(keys)) {
            if (!fieldKeys().contains(k))
                known.append(k);
        }
        return known;
    });
}

void EdgeEditDialog::addAttributeRow(const QString &key, const QString &value, const QString &id)
{
    attrTable->addAttributeRow(key, value, id);
}

// The chosen colour is kept here as well as painted, so collectEdge reads it without looking at
// the swatch widget.
void EdgeEditDialog::setSwatchColor(const QColor &color)
{
    swatchColor = color;
    paintSwatch(colorSwatch, color);
}

// A colour that DialogSeam::color returns as invalid leaves the swatch and its colour as they
// were.
void EdgeEditDialog::onChooseColor()
{
    const QColor start = swatchColor.isValid() ? swatchColor : fallbackColor();
    const QColor chosen = DialogSeam::color(start, this, QStringLiteral("Choisir une couleur"));
    if (chosen.isValid())
        setSwatchColor(chosen);
}


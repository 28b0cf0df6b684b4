/*
 * Builds and runs the modal editor of one node. The constructor lays out a scrolling form with
 * identity, look, image, description, validity and anchoring, then media and attribute tables,
 * geolocation and an investigation link, fills it through loadNode and records what the form
 * shows. Apart from the colour, which onChooseColor stores at once, `node` holds the opened node
 * until onAccept collects the widgets into it; collectNode takes size, dates and coordinates back
 * only when the user changed them. setGraph supplies the graph used for type and key suggestions
 * and the duplicate-label check, and `medias` stays row-aligned with the media table.
 */
#include "nodeeditdialog.h"

#include "attributetablewidget.h"
#include "ui/dialogseam.h"
#include "ui/messagebox.h"
#include "ui/tooltipsaswritten.h"
#include "editorhelpers.h"
#include "iconpickerdialog.h"
#include "lazycombobox.h"
#include "mediaeditdialog.h"
#include "model/recordids.h"
#include "model/regularfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Colour shown and offered first when the node has no valid colour of its own.
const QColor &defaultNodeColor()
{
    static const QColor c(QStringLiteral("#f5f5f5"));
    return c;
}

// Combo box order of the shapes.
const NodeShape shapeOrder[] = {NodeShape::Circle,   NodeShape::Triangle, NodeShape::Square,
                                NodeShape::Pentagon, NodeShape::Hexagon,  NodeShape::Octagon};

// Pairs the text shown in the size box with the factor stored as the item's data and written to
// the node's size.
struct SizeItem
{
    const char *text;
    double factor;
};

const SizeItem sizeItems[] = {{"×0.25", 0.25}, {"×0.5", 0.5}, {"×1", 1.0}, {"×2", 2.0},
                              {"×3", 3.0},     {"×4", 4.0},   {"×5", 5.0}};

// Clears the preview when the path gives no image, otherwise scales it to the label's current size
// keeping its aspect ratio; the event filter calls it again on each resize of the label.
void setPreviewPixmap(QLabel *label, const QString &path)
{
    const QPixmap pixmap = QPixmap::fromImage(readImageFile(path));
    if (pixmap.isNull()) {
        label->clear();
        return;
    }
    label->setPixmap(pixmap.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Range is symmetric, ±limit: 90 for latitude, 180 for longitude, with six decimals of a degree.
QDoubleSpinBox *newCoordinateSpin(QWidget *parent, double limit)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(-limit, limit);
    spin->setDecimals(6);
    spin->setSingleStep(0.0001);
    spin->setSuffix(QStringLiteral(" °"));
    spin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Like the dates: scrolling the form over a coordinate must not change it.
    takeWheelOnlyWhenFocused(spin);
    return spin;
}

} // namespace

NodeEditDialog::NodeEditDialog(const Node &n, QWidget *parent)
    : QDialog(parent)
    , node(n)
    , original(n)
{
    setWindowTitle(tr("Éditer le nœud — %1").arg(n.id));
    resize(560, 520);

    // Every field lives in `content`, which newFormScrollArea wraps below, so a tall form still
    // fits the dialog.
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    auto *form = new QFormLayout;

    idEdit = new QLineEdit(content);
    idEdit->setObjectName(QStringLiteral("idEdit"));
    // Shown only: collectNode never reads the id back.
    idEdit->setReadOnly(true);
    form->addRow(tr("ID"), idEdit);

    labelEdit = new QLineEdit(content);
    labelEdit->setObjectName(QStringLiteral("labelEdit"));
    form->addRow(tr("Label"), labelEdit);

    showLabelCheck = new QCheckBox(tr("Afficher label"), content);
    showLabelCheck->setObjectName(QStringLiteral("showLabelCheck"));
    hypothesisCheck = new QCheckBox(tr("Hypothèse"), content);
    hypothesisCheck->setObjectName(QStringLiteral("hypothesisCheck"));
    form->addRow(flagsRow(showLabelCheck, hypothesisCheck));

    typeCombo = new LazyComboBox(content);
    typeCombo->setObjectName(QStringLiteral("typeCombo"));
    typeCombo->setEditable(true);
    form->addRow(tr("Type"), typeCombo);

    shapeCombo = new QComboBox(content);
    shapeCombo->setObjectName(QStringLiteral("shapeCombo"));
    // Items follow shapeOrder; loadNode selects by shape name and collectNode converts the text
    // back, so the index itself is never stored.
    for (NodeShape s : shapeOrder)
        shapeCombo->addItem(shapeName(s));
    form->addRow(tr("Forme"), shapeCombo);

    sizeCombo = new QComboBox(content);
    sizeCombo->setObjectName(QStringLiteral("sizeCombo"));
    // Each item carries its factor as data, which loadNode matches and collectNode reads.
    for (const SizeItem &s : sizeItems)
        sizeCombo->addItem(QString::fromUtf8(s.text), s.factor);
    form->addRow(tr("Taille"), sizeCombo);

    auto *colorButton = new QPushButton(tr("Choisir…"), content);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    colorSwatch = newSwatch(content);
    colorSwatch->setObjectName(QStringLiteral("colorSwatch"));
    connect(colorButton, &QPushButton::clicked, this, &NodeEditDialog::onChooseColor);
    form->addRow(tr("Couleur"), colorRow(colorButton, colorSwatch));

    imagePathEdit = new QLineEdit(content);
    imagePathEdit->setObjectName(QStringLiteral("imagePathEdit"));
    auto *browseImageButton = new QPushButton(tr("Parcourir…"), content);
    browseImageButton->setObjectName(QStringLiteral("browseImageButton"));
    auto *iconsButton = new QPushButton(tr("Icônes"), content);
    iconsButton->setObjectName(QStringLiteral("iconsButton"));
    previewLabel = new QLabel(content);
    previewLabel->setObjectName(QStringLiteral("previewLabel"));
    previewLabel->setMinimumSize(24, 24);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setFrameShape(QFrame::Box);
    // Lets eventFilter redraw the preview whenever the label changes size.
    previewLabel->installEventFilter(this);
    connect(browseImageButton, &QPushButton::clicked, this, &NodeEditDialog::onBrowseMedia);
    connect(iconsButton, &QPushButton::clicked, this, &NodeEditDialog::onPickResourceIcon);
    auto *imageRow = new QHBoxLayout;
    imageRow->addWidget(imagePathEdit, 1);
    imageRow->addWidget(browseImageButton);
    imageRow->addWidget(iconsButton);
    imageRow->addWidget(previewLabel);
    form->addRow(tr("Chemin image"), imageRow);

    descriptionEdit = new QPlainTextEdit(content);
    descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    descriptionEdit->setPlaceholderText(tr("Description (texte libre)"));
    descriptionEdit->setMinimumHeight(80);
    form->addRow(tr("Description"), descriptionEdit);

    startCheck = new QCheckBox(tr("Début"), content);
    startCheck->setObjectName(QStringLiteral("startCheck"));
    startEdit = newValidityEdit(content);
    startEdit->setObjectName(QStringLiteral("startEdit"));
    endCheck = new QCheckBox(tr("Fin"), content);
    endCheck->setObjectName(QStringLiteral("endCheck"));
    endEdit = newValidityEdit(content);
    endEdit->setObjectName(QStringLiteral("endEdit"));
    form->addRow(tr("Validité"), validityRow(startCheck, startEdit, endCheck, endEdit));

    anchoredCheck = new QCheckBox(tr("Ancrer (immobile)"), content);
    anchoredCheck->setObjectName(QStringLiteral("anchoredCheck"));
    form->addRow(anchoredCheck);
    contentLayout->addLayout(form);

    // Medias.
    auto *mediaBox = new QGroupBox(tr("Médias"), content);
    auto *mediaLayout = new QVBoxLayout(mediaBox);
    mediaTable = new QTableWidget(0, 2, mediaBox);
    mediaTable->setObjectName(QStringLiteral("mediaTable"));
    mediaTable->setHorizontalHeaderLabels({tr("Nom"), tr("Fichier")});
    mediaTable->horizontalHeader()->setStretchLastSection(true);
    mediaTable->verticalHeader()->setVisible(false);
    mediaTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mediaTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Both cells are made non-editable in setMediaRow, so a double click reaches onEditMedia
    // instead of an in-place editor.
    mediaTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    showToolTipsAsWritten(mediaTable);
    auto *addMediaButton = new QPushButton(tr("Ajouter média"), mediaBox);
    addMediaButton->setObjectName(QStringLiteral("addMediaButton"));
    auto *delMediaButton = new QPushButton(tr("Supprimer"), mediaBox);
    delMediaButton->setObjectName(QStringLiteral("delMediaButton"));
    editMediaButton = new QPushButton(tr("Éditer"), mediaBox);
    editMediaButton->setObjectName(QStringLiteral("editMediaButton"));
    editMediaButton->setEnabled(false);
    auto *mediaButtons = new QHBoxLayout;
    mediaButtons->addWidget(addMediaButton);
    mediaButtons->addWidget(delMediaButton);
    mediaButtons->addStretch();
    mediaButtons->addWidget(editMediaButton);
    mediaLayout->addWidget(mediaTable);
    mediaLayout->addLayout(mediaButtons);
    contentLayout->addWidget(mediaBox);
    connect(addMediaButton, &QPushButton::clicked, this, &NodeEditDialog::onAddMedia);
    connect(delMediaButton, &QPushButton::clicked, this, &NodeEditDialog::onDelMedia);
    connect(editMediaButton, &QPushButton::clicked, this, &NodeEditDialog::onEditMedia);
    connect(mediaTable, &QTableWidget::itemDoubleClicked, this, &NodeEditDialog::onEditMedia);
    // The edit button is enabled only while a row is current.
    connect(mediaTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { editMediaButton->setEnabled(mediaTable->currentRow() >= 0); });

    // Attributes.
    auto *attrBox = new QGroupBox(tr("Attributs (clé/valeur)"), content);
    auto *attrLayout = new QVBoxLayout(attrBox);
    attrTable = new AttributeTableWidget(attrBox);
    attrTable->setObjectName(QStringLiteral("attrTable"));
    auto *addAttrButton = new QPushButton(tr("Ajouter attribut"), attrBox);
    addAttrButton->setObjectName(QStringLiteral("addAttrButton"));
    auto *delAttrButton = new QPushButton(tr("Supprimer"), attrBox);
    delAttrButton->setObjectName(QStringLiteral("delAttrButton"));
    auto *attrButtons = new QHBoxLayout;
    attrButtons->addWidget(addAttrButton);
    attrButtons->addWidget(delAttrButton);
    attrButtons->addStretch();
    attrLayout->addWidget(attrTable, 1);
    attrLayout->addLayout(attrButtons);
    contentLayout->addWidget(attrBox);
    connect(addAttrButton, &QPushButton::clicked, this, &NodeEditDialog::onAddAttr);
    connect(delAttrButton, &QPushButton::clicked, this, &NodeEditDialog::onRemoveAttr);

    // Geolocation.
    auto *geoBox = new QGroupBox(tr("Géolocalisation"), content);
    auto *geoGrid = new QGridLayout(geoBox);
    geoCheck = new QCheckBox(tr("Activer la géolocalisation"), geoBox);
    geoCheck->setObjectName(QStringLiteral("geoCheck"));
    latSpin = newCoordinateSpin(geoBox, 90.0);
    latSpin->setObjectName(QStringLiteral("latSpin"));
    lonSpin = newCoordinateSpin(geoBox, 180.0);
    lonSpin->setObjectName(QStringLiteral("lonSpin"));
    geoGrid->addWidget(geoCheck, 0, 0, 1, 2);
    geoGrid->addWidget(new QLabel(tr("Latitude"), geoBox), 1, 0);
    geoGrid->addWidget(latSpin, 1, 1);
    geoGrid->addWidget(new QLabel(tr("Longitude"), geoBox), 2, 0);
    geoGrid->addWidget(lonSpin, 2, 1);
    geoGrid->setColumnStretch(0, 0);
    geoGrid->setColumnStretch(1, 1);
    contentLayout->addWidget(geoBox);

    // Investigation link.
    auto *linkBox = new QGroupBox(tr("Lien d'investigation"), content);
    auto *linkGrid = new QGridLayout(linkBox);
    investigationCheck = new QCheckBox(tr("Ce nœud ouvre une autre investigation"), linkBox);
    investigationCheck->setObjectName(QStringLiteral("investigationCheck"));
    investigationPathEdit = new QLineEdit(linkBox);
    investigationPathEdit->setObjectName(QStringLiteral("investigationPathEdit"));
    investigationPathEdit->setPlaceholderText(tr("Chemin vers la base (*.db)"));
    investigationBrowseButton = new QPushButton(tr("Parcourir…"), linkBox);
    investigationBrowseButton->setObjectName(QStringLiteral("investigationBrowseButton"));
    linkGrid->addWidget(investigationCheck, 0, 0, 1, 3);
    linkGrid->addWidget(new QLabel(tr("Base externe"), linkBox), 1, 0);
    linkGrid->addWidget(investigationPathEdit, 1, 1);
    linkGrid->addWidget(investigationBrowseButton, 1, 2);
    contentLayout->addWidget(linkBox);
    contentLayout->addStretch();
    connect(investigationBrowseButton, &QPushButton::clicked, this,
            &NodeEditDialog::onBrowseInvestigation);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &NodeEditDialog::onAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *main = new QVBoxLayout(this);
    main->addWidget(newFormScrollArea(content, this));
    main->addWidget(buttons);

    // Loaded before the enabling and date-following connections below, so their first states come
    // from the stored values.
    loadNode(n);

    // Each dependent widget follows its box; connected after loading, so loading never
    // moves a date.
    const QList<QPair<QCheckBox *, QList<QWidget *>>> dependents{
        {startCheck, {startEdit}},
        {endCheck, {endEdit}},
        {geoCheck, {latSpin, lonSpin}},
        {investigationCheck, {investigationPathEdit, investigationBrowseButton}},
    };
    for (const auto &d : dependents) {
        for (QWidget *w : d.second) {
            w->setEnabled(d.first->isChecked());
            connect(d.first, &QCheckBox::toggled, w, &QWidget::setEnabled);
        }
    }
    // Keeps the end no earlier than the start while the end is set: moving the start past it drags
    // the end along.
    connect(startEdit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &start) {
        if (endCheck->isChecked() && endEdit->dateTime() < start)
            endEdit->setDateTime(start);
    });
    // `shown` keeps what the form displays; collecting once from the untouched form gives
    // `unchanged`, the node as OK alone would return it, and `node` is then reset to the opened
    // node because that collect overwrote it.
    shown = formState();
    collectNode();
    unchanged = node;
    node = original;
}

void NodeEditDialog::setGraph(Graph *g)
{
    // Both fills take callbacks that read the graph only when run, so the graph must outlive the
    // open dialog.
    graph = g;
    fillTypeCombo();
    fillAttributeKeyCombos();
}

NodeEditDialog::Form NodeEditDialog::formState() const
{
    // Snapshot of the widgets whose shown value may be a rounding of the stored one; collectNode
    // compares it with `shown` to tell whether the user touched them.
    Form f;
    f.size = sizeCombo->currentIndex();
    f.validity = validityShown(startCheck, startEdit, endCheck, endEdit);
    f.located = geoCheck->isChecked();
    f.lat = latSpin->value();
    f.lon = lonSpin->value();
    return f;
}

bool NodeEditDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == previewLabel && event->type() == QEvent::Resize)
        setPreviewPixmap(previewLabel, imagePathEdit->text().trimmed());
    // The event is always passed on, so the label still resizes normally.
    return QDialog::eventFilter(watched, event);
}

void NodeEditDialog::loadNode(const Node &n)
{
    node = n;
    idEdit->setText(n.id);
    labelEdit->setText(n.label);
    showLabelCheck->setChecked(n.showLabel);
    hypothesisCheck->setChecked(n.hypothesis);
    imagePathEdit->setText(n.mediaPath);
    descriptionEdit->setPlainText(n.description);
    anchoredCheck->setChecked(n.anchored);

    investigationPathEdit->setText(n.investigationPath);
    // The link box starts ticked exactly when a non-blank path is stored.
    investigationCheck->setChecked(!n.investigationPath.trimmed().isEmpty());

    setPreviewPixmap(previewLabel, n.mediaPath);
    typeCombo->setCurrentText(n.type);
    shapeCombo->setCurrentIndex(shapeCombo->findText(shapeName(n.shape)));
    paintSwatch(colorSwatch, n.color.isValid() ? n.color : defaultNodeColor());

    // A size not among the items selects the nearest factor: 1.6 picks ×2 (0.4 away) over ×1 (0.6
    // away), and a size of zero or below is treated as 1. Only a strictly smaller distance wins,
    // so a tie keeps the earlier item.
    int sizeIndex = sizeCombo->findData(n.size);
    if (sizeIndex < 0) {
        const double target = n.size > 0 ? n.size : 1.0;
        double best = std::numeric_limits<double>::infinity();
        for (int i = 0; i < sizeCombo->count(); ++i) {
            const double distance = std::abs(sizeCombo->itemData(i).toDouble() - target);
            if (distance < best) {
                best = distance;
                sizeIndex = i;
            }
        }
    }
    sizeCombo->setCurrentIndex(sizeIndex);

    showBound(startCheck, startEdit, n.validity.start);
    showBound(endCheck, endEdit, n.validity.end);

    // The table and `medias` are rebuilt together, so table row i is always medias[i].
    mediaTable->setRowCount(0);
    medias.clear();
    for (const Media &m : n.medias) {
        Media entry = m;
        // Names that clash would make the project unsavable: the later ones are renamed.
        entry.name = freeMediaName(m.name, -1);
        // Every row is known by its identity when written back.
        if (entry.id.isEmpty())
            entry.id = newRecordId();
        medias.append(entry);
        setMediaRow(medias.size() - 1, entry);
    }
    attrTable->setRowCount(0);
    for (const Attribute &a : n.attrs)
        addAttributeRow(a.key, a.value, a.id);

    // Located only when both coordinates exist; a node with just one shows unticked at 0, 0.
    const bool located = n.geoLat.has_value() && n.geoLon.has_value();
    geoCheck->setChecked(located);
    latSpin->setValue(located ? *n.geoLat : 0.0);
    lonSpin->setValue(located ? *n.geoLon : 0.0);
}

void NodeEditDialog::collectNode()
{
    node.label = labelEdit->text().trimmed();
    node.mediaPath = imagePathEdit->text().trimmed();
    const QString type = typeCombo->currentText().trimmed();
    // A blank type becomes the default type word, so the node never ends up without a type.
    node.type = type.isEmpty() ? defaultTypeWord() : type;
    node.shape = shapeFromName(shapeCombo->currentText());
    node.description = descriptionEdit->toPlainText().trimmed();
    node.anchored = anchoredCheck->isChecked();
    node.showLabel = showLabelCheck->isChecked();
    node.hypothesis = hypothesisCheck->isChecked();
    node.attrs = attrTable->collectAttributes();
    // The media list comes as edited, with ids and distinct names; the colour is not read from a
    // widget because onChooseColor writes it to `node` directly.
    node.medias = medias;

    const QString link = investigationPathEdit->text().trimmed();
    // A ticked box with a blank path stores no link, and an unticked box clears any stored path.
    node.isInvestigationLink = investigationCheck->isChecked() && !link.isEmpty();
    node.investigationPath = node.isInvestigationLink ? link : QString();

    // The form shows a size between its items, a date and a coordinate only rounded: each is
    // read back only when the analyst changed it, so that OK alone never alters it (a lone
    // coordinate, which the form cannot show, stays too).
    const Form now = formState();
    if (now.size != shown.size)
        node.size = sizeCombo->currentData().toDouble();
    // validityFromRow is handed what the form showed at opening and the opened node's validity
    // along with the current widgets.
    node.validity = validityFromRow(startCheck, startEdit, endCheck, endEdit, shown.validity, original.validity);
    // Coordinates are written when the box changed, or when a value changed while it is ticked;
    // unticking clears both.
    if (now.located != shown.located || (now.located && (now.lat != shown.lat || now.lon != shown.lon))) {
        if (now.located) {
            node.geoLat = now.lat;
            node.geoLon = now.lon;
        } else {
            node.geoLat.reset();
            node.geoLon.reset();
        }
    }
}

void NodeEditDialog::fillTypeCombo()
{
    // Without a graph the callback stays empty and only the node's own type is passed.
    std::function<QStringList()> typesInUse;
    if (graph) {
        typesInUse = [this] {
            QStringList types;
            for (const Node &n : std::as_const(graph->nodes))
                types.append(n.type);
            return types;
        };
    }
    fillTypeComboWhenUsed(typeCombo, node.type, std::move(typesInUse));
}

void NodeEditDialog::fillAttributeKeyCombos()
{
    // Keys of every node are gathered each time the callback runs, then made distinct and sorted;
    // without a graph the list is empty.
    attrTable->setKnownKeysLater([this] {
        QStringList keys;
        if (graph) {
            for (const Node &n : std::as_const(graph->nodes)) {
                for (const Attribute &a : n.attrs)
                    keys.append(a.key);
            }
        }
        return distinctSortedTexts(keys);
    });
}

void NodeEditDialog::addAttributeRow(const QString &key, const QString &value, const QString &id)
{
    attrTable->addAttributeRow(key, value, id);
}

void NodeEditDialog::setMediaRow(int row, const Media &media)
{
    // Writing one row past the end grows the table, as loadNode and onAddMedia do; a nameless
    // media shows a placeholder while its name in `medias` stays empty.
    if (row >= mediaTable->rowCount())
        mediaTable->setRowCount(row + 1);
    auto *nameItem = new QTableWidgetItem(media.name.isEmpty() ? tr("(sans nom)") : media.name);
    auto *fileItem = new QTableWidgetItem(media.file);
    fileItem->setToolTip(media.file);
    for (QTableWidgetItem *item : {nameItem, fileItem})
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    mediaTable->setItem(row, 0, nameItem);
    mediaTable->setItem(row, 1, fileItem);
}

bool NodeEditDialog::mediaNameTaken(const QString &name, int exceptIndex) const
{
    // exceptIndex leaves one row out of the check: onEditMedia passes the row being renamed,
    // loadNode -1.
    return ::mediaNameTaken(medias, name, exceptIndex);
}

QString NodeEditDialog::freeMediaName(const QString &wanted, int exceptIndex) const
{
    return ::freeMediaName(medias, wanted, exceptIndex);
}

void NodeEditDialog::onAddMedia()
{
    const QStringList files = DialogSeam::openFileNames(this, tr("Ajouter média"), QString());
    // Each chosen file becomes a media with a fresh id, appended to `medias` and the table in
    // step.
    for (const QString &file : files) {
        Media m;
        m.id = newRecordId();
        m.file = file;
        // "report.pdf" then "report.docx": the second keeps its suffix to stay distinct.
        m.name = newMediaName(medias, file);
        medias.append(m);
        setMediaRow(medias.size() - 1, m);
    }
}

void NodeEditDialog::onDelMedia()
{
    QList<int> rows;
    for (const QModelIndex &index : mediaTable->selectionModel()->selectedRows())
        rows.append(index.row());
    // Removing from the highest row down keeps lower row numbers valid: with rows {1, 3}, removing
    // 1 first would shift 3 to 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        mediaTable->removeRow(row);
        if (row < medias.size())
            medias.removeAt(row);
    }
}

void NodeEditDialog::onEditMedia()
{
    const int row = mediaTable->currentRow();
    if (row < 0 || row >= medias.size())
        return;
    MediaEditDialog dlg(medias.at(row), this);
    // A cancelled editor leaves the row untouched.
    if (DialogSeam::exec(&dlg) != QDialog::Accepted)
        return;
    Media edited = dlg.media;
    // The edited name is checked against the other rows only, so keeping its own name is allowed.
    edited.name = freeMediaName(edited.name, row);
    medias[row] = edited;
    setMediaRow(row, edited);
}

void NodeEditDialog::onAddAttr()
{
    attrTable->startNewRow();
}

void NodeEditDialog::onRemoveAttr()
{
    attrTable->removeSelectedRows();
}

void NodeEditDialog::onBrowseMedia()
{
    const QString path = DialogSeam::openFileName(
        this, tr("Choisir une image"),
        tr("Images (*.png *.jpg *.jpeg *.bmp *.gif);;Tous fichiers (*.*)"));
    // An empty result leaves the current path as it was.
    if (!path.isEmpty())
        imagePathEdit->setText(path);
}

QString NodeEditDialog::pickIconFromFolder(QWidget *parent)
{
    const QString folder = IconPickerDialog::findIconFolder();
    // Warns and returns empty when no icon folder is found; an empty result also comes from a
    // picker that was not accepted, and callers treat empty as no choice.
    if (folder.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Icônes introuvables"),
                        tr("Le dossier 'icons' est introuvable à la racine du projet."),
                        QMessageBox::Ok, parent);
        DialogSeam::exec(&box);
        return QString();
    }
    IconPickerDialog picker(folder, parent);
    if (DialogSeam::exec(&picker) != QDialog::Accepted)
        return QString();
    return picker.selectedPath();
}

void NodeEditDialog::onPickResourceIcon()
{
    const QString path = pickIconFromFolder(this);
    if (path.isEmpty())
        return;
    imagePathEdit->setText(path);
    setPreviewPixmap(previewLabel, path);
}

void NodeEditDialog::onBrowseInvestigation()
{
    const QString path = DialogSeam::openFileName(this, tr("Choisir la base d'investigation"),
                                                  tr("Bases KALVIO (*.db);;Tous fichiers (*.*)"));
    if (path.isEmpty())
        return;
    investigationPathEdit->setText(path);
    // Ticking the box also enables the path field and button through the toggled connections.
    if (!investigationCheck->isChecked())
        investigationCheck->setChecked(true);
}

void NodeEditDialog::onChooseColor()
{
    const QColor start = node.color.isValid() ? node.color : defaultNodeColor();
    const QColor chosen = DialogSeam::color(start, this, tr("Choisir une couleur"));
    if (!chosen.isValid())
        return;
    // Stored in `node` at once; collectNode never sets the colour, so it survives both collects in
    // onAccept.
    node.color = chosen;
    paintSwatch(colorSwatch, chosen);
}

void NodeEditDialog::onAccept()
{
    // A text the project could not keep keeps the editor open, with everything as entered.
    const Node opened = node;
    collectNode();
    const QString refusal = nodeTextRefusal(node);
    // Undoing the trial collect leaves `node` as it was before OK whenever a check below returns
    // early.
    node = opened;
    if (!refusal.isEmpty()) {
        showTextRefusal(this, refusal);
        return;
    }
    // The label is compared trimmed and case-insensitive with every other node, so "Port " matches
    // "port"; this node's own id is skipped, so keeping its label never warns.
    const QString label = labelEdit->text().trimmed();
    QStringList duplicates;
    if (graph) {
        for (auto it = graph->nodes.constBegin(); it != graph->nodes.constEnd(); ++it) {
            if (it->id != node.id
                && QString::compare(it->label.trimmed(), label, Qt::CaseInsensitive) == 0)
                duplicates.append(it->id);
        }
    }
    if (!duplicates.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Label en double"),
                        tr("Un nœud avec le même label existe déjà."),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setInformativeText(
            tr("Label : \"%1\"\nID(s) existant(s) : %2\n\nCréer quand même ce nœud ?")
                .arg(label, duplicates.join(QStringLiteral(", "))));
        showTextsAsWritten(box);
        // Cancel is the default, so pressing Enter keeps the editor open rather than accepting the
        // duplicate.
        box.setDefaultButton(QMessageBox::Cancel);
        // Anything but OK, including closing the box, returns to the editor.
        if (DialogSeam::exec(&box) != QMessageBox::Ok)
            return;
    }
    // Final collect after every check passed; the dialog closes accepted with `node` holding the
    // edited values.
    collectNode();
    accept();
}

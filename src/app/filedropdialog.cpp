/*
 * Builds the drop dialog's widgets, fills a type filter and a checkable list of the graph's nodes,
 * then reports the chosen kind, the ticked ids and the media fields. The kind selector shows or
 * hides the node list, the type filter and the media panel together, and the type filter hides
 * rows whose stored type differs. Ticking a row selects and flashes its node on the scene, or the
 * node's parent group when the node has no item of its own. For a media, OK is refused while the
 * project would refuse its text.
 */
#include "filedropdialog.h"

#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "editing/editorhelpers.h"
#include "editing/viewhelpers.h"
#include "model/graph.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds the row's trimmed node type beside the node id kept under Qt::UserRole; onNodeTypeChanged
// compares it with the filter's data.
constexpr int kTypeRole = Qt::UserRole + 1;

QLineEdit *namedLineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

FileDropDialog::FileDropDialog(const QString &filePath, Graph *graph, GraphScene *scene,
                               QWidget *parent)
    : QDialog(parent), filePath_(filePath), graph_(graph), scene_(scene)
{
    setObjectName(QStringLiteral("FileDropDialog"));
    setWindowTitle(tr("Fichier déposé"));
    resize(480, 420);
    auto *layout = new QVBoxLayout(this);

    fileLabel_ = new QLabel(tr("Fichier : %1").arg(QFileInfo(filePath).fileName()), this);
    fileLabel_->setObjectName(QStringLiteral("fileLabel"));
    fileLabel_->setTextFormat(Qt::PlainText);
    layout->addWidget(fileLabel_);

    // The analyst says what the file is, whatever its suffix.
    kindCombo_ = new QComboBox(this);
    kindCombo_->setObjectName(QStringLiteral("kindCombo"));
    kindCombo_->addItem(tr("CSV de nœuds"), int(NodesCsv));
    kindCombo_->addItem(tr("CSV de relations"), int(EdgesCsv));
    kindCombo_->addItem(tr("Média à ajouter à des nœuds"), int(MediaFile));
    layout->addWidget(kindCombo_);

    typeFilter_ = new QComboBox(this);
    typeFilter_->setObjectName(QStringLiteral("typeFilter"));
    typeFilter_->hide();
    layout->addWidget(typeFilter_);

    nodeList_ = new QListWidget(this);
    nodeList_->setObjectName(QStringLiteral("nodeList"));
    nodeList_->setSelectionMode(QAbstractItemView::NoSelection);
    nodeList_->setUniformItemSizes(true);
    nodeList_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(nodeList_, 1);

    // Filled before any signal is connected below, so clearing and adding items, and the
    // setCheckState of each new row, reach no slot.
    populateTypeFilter();
    populateNodeList();

    mediaPanel_ = new QWidget(this);
    mediaPanel_->setObjectName(QStringLiteral("mediaPanel"));
    auto *form = new QFormLayout(mediaPanel_);
    descriptionEdit_ = namedLineEdit("descriptionEdit", mediaPanel_);
    tagsEdit_ = namedLineEdit("tagsEdit", mediaPanel_);
    tagsEdit_->setPlaceholderText(QStringLiteral("#tag1 #tag2"));
    dateEdit_ = new QDateEdit(mediaPanel_);
    dateEdit_->setObjectName(QStringLiteral("dateEdit"));
    takeWheelOnlyWhenFocused(dateEdit_);
    dateEdit_->setCalendarPopup(true);
    dateEdit_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit_->setDate(QDate::currentDate());
    authorEdit_ = namedLineEdit("authorEdit", mediaPanel_);
    form->addRow(tr("Description :"), descriptionEdit_);
    form->addRow(tr("Tags :"), tagsEdit_);
    form->addRow(tr("Date :"), dateEdit_);
    form->addRow(tr("Auteur / source :"), authorEdit_);
    mediaPanel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(mediaPanel_);

    layout->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A text the project could not keep keeps the dialog open, with everything as entered.
        const QString refusal = kind_ == MediaFile ? mediaTextRefusal(media()) : QString();
        if (refusal.isEmpty())
            accept();
        else
            showTextRefusal(this, refusal);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(kindCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &FileDropDialog::onTypeChanged);
    connect(typeFilter_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &FileDropDialog::onNodeTypeChanged);
    connect(nodeList_, &QListWidget::itemChanged, this, &FileDropDialog::onNodeItemChanged);

    // Called by hand because the combos settled on their first entry before these connections
    // existed. With index 0 the kind becomes NodesCsv, which hides the list, the panel and the
    // filter.
    onTypeChanged(kindCombo_->currentIndex());
    onNodeTypeChanged(typeFilter_->currentIndex());
}

void FileDropDialog::onTypeChanged(int index)
{
    // The kind comes from the item data, not from the position: index 2 gives MediaFile, whose
    // value is 3.
    kind_ = kindCombo_->itemData(index).toInt();
    const bool media = kind_ == MediaFile;
    nodeList_->setVisible(media);
    mediaPanel_->setVisible(media);
    typeFilter_->setVisible(media);
}

void FileDropDialog::populateTypeFilter()
{
    if (!typeFilter_ || !graph_)
        return;
    typeFilter_->clear();
    // Empty data stands for no filter: onNodeTypeChanged then shows every row.
    typeFilter_->addItem(tr("Tous les types"), QString());
    QStringList types;
    // Blank types are skipped and duplicates are dropped by exact, case-sensitive comparison after
    // trimming; the list is then sorted locale-aware.
    for (const Node &n : std::as_const(graph_->nodes)) {
        const QString type = n.type.trimmed();
        if (!type.isEmpty() && !types.contains(type))
            types.append(type);
    }
    std::sort(types.begin(), types.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    for (const QString &type : std::as_const(types))
        typeFilter_->addItem(type, type);
}

void FileDropDialog::populateNodeList()
{
    if (!nodeList_)
        return;
    nodeList_->clear();
    if (!graph_)
        return;
    struct Row
    {
        QString text, id, type;
    };
    QVector<Row> rows;
    rows.reserve(graph_->nodes.size());
    for (const Node &n : std::as_const(graph_->nodes)) {
        const QString label = n.label.trimmed();
        // A blank label falls back to the id, so no row is shown without text.
        rows.append({label.isEmpty() ? n.id : label, n.id, n.type.trimmed()});
    }
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return QString::localeAwareCompare(a.text, b.text) < 0;
    });
    for (const Row &row : std::as_const(rows)) {
        auto *item = new QListWidgetItem(row.text);
        // Rows can be ticked but not selected, since the list's selection mode is NoSelection.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, row.id);
        item->setData(kTypeRole, row.type);
        nodeList_->addItem(item);
    }
}

void FileDropDialog::onNodeTypeChanged(int index)
{
    if (!typeFilter_ || !nodeList_)
        return;
    const QString wanted = typeFilter_->itemData(index).toString();
    for (int i = 0; i < nodeList_->count(); ++i) {
        QListWidgetItem *item = nodeList_->item(i);
        // With "Person" chosen, a row of type "Place" is hidden; with the first entry every row
        // shows. Hiding leaves ticks in place, so checkedNodeIds still returns hidden ticked rows.
        item->setHidden(!wanted.isEmpty() && item->data(kTypeRole).toString() != wanted);
    }
}

void FileDropDialog::onNodeItemChanged(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString id = item->data(Qt::UserRole).toString();
    // Only a tick moves the view; unticking does nothing to the scene.
    if (!id.isEmpty() && item->checkState() == Qt::Checked)
        focusNode(id);
}

void FileDropDialog::focusNode(const QString &id)
{
    if (!scene_ || !graph_)
        return;
    NodeItem *item = scene_->nodeItem(id);
    if (!item) {
        // A member of a collapsed group is shown through its group.
        const auto it = graph_->nodes.constFind(id);
        // Only the direct parent group is tried, and only when the graph holds it; otherwise the
        // tick shows nothing.
        if (it == graph_->nodes.cend() || it->parentGroup.isEmpty()
            || !graph_->nodes.contains(it->parentGroup))
            return;
        item = scene_->nodeItem(it->parentGroup);
    }
    if (!item)
        return;
    // The scene's selection is replaced by this one item before the view moves to it.
    scene_->clearSelection();
    item->setSelected(true);
    focusViewOnItem(scene_, item);
    flashItem(item);
}

QStringList FileDropDialog::checkedNodeIds() const
{
    QStringList ids;
    // Any other kind yields an empty list, even when rows were ticked before the kind changed.
    if (kind_ != MediaFile || !nodeList_)
        return ids;
    for (int i = 0; i < nodeList_->count(); ++i) {
        const QListWidgetItem *item = nodeList_->item(i);
        const QString id = item->data(Qt::UserRole).toString();
        // Rows without an id are skipped.
        if (item->checkState() == Qt::Checked && !id.isEmpty())
            ids.append(id);
    }
    return ids;
}

QString FileDropDialog::mediaDescription() const
{
    return descriptionEdit_ ? descriptionEdit_->text().trimmed() : QString();
}

QString FileDropDialog::mediaTags() const
{
    return tagsEdit_ ? tagsEdit_->text().trimmed() : QString();
}

QString FileDropDialog::mediaAuthor() const
{
    return authorEdit_ ? authorEdit_->text().trimmed() : QString();
}

QDateTime FileDropDialog::mediaDate() const
{
    // An invalid date gives an invalid QDateTime, which media() then leaves out.
    if (!dateEdit_ || !dateEdit_->date().isValid())
        return QDateTime();
    return QDateTime(dateEdit_->date(), QTime(0, 0));
}

Media FileDropDialog::media() const
{
    const QFileInfo info(filePath_);
    Media m;
    // Only the last suffix goes: "report.final.pdf" is named "report.final".
    m.name = info.completeBaseName();
    m.file = info.absoluteFilePath();
    m.description = mediaDescription();
    m.tags = mediaTags();
    // When the date is invalid, the Media keeps its own default date.
    if (const QDateTime date = mediaDate(); date.isValid())
        m.date = date;
    m.author = mediaAuthor();
    return m;
}

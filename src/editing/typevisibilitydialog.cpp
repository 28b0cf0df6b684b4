/*
 * Base of the type visibility dialogs. The constructor lays out the check list and its buttons,
 * and populate fills the list from the types in use. Only applyChecks sends the ticks to the
 * scene, one type at a time through the subclass's setTypeVisible. The check-all and uncheck-all
 * buttons change ticks only, and nothing reaches the scene until Appliquer is clicked.
 */
#include "typevisibilitydialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TypeVisibilityDialog::TypeVisibilityDialog(Graph *g, GraphScene *s, QWidget *parent)
    : QDialog(parent), graph(g), scene(s)
{
    auto *layout = new QVBoxLayout(this);
    typeList = new QListWidget(this);
    typeList->setObjectName(QStringLiteral("typeList"));
    // Rows cannot be selected; a click only changes an item's check box.
    typeList->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(typeList);

    auto *row = new QHBoxLayout;
    auto *checkAll = new QPushButton(tr("Tout cocher"), this);
    checkAll->setObjectName(QStringLiteral("checkAllButton"));
    auto *uncheckAll = new QPushButton(tr("Tout décocher"), this);
    uncheckAll->setObjectName(QStringLiteral("uncheckAllButton"));
    applyButton = new QPushButton(tr("Appliquer"), this);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    row->addWidget(checkAll);
    row->addWidget(uncheckAll);
    row->addStretch(1);
    row->addWidget(applyButton);
    layout->addLayout(row);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(applyButton, &QPushButton::clicked, this, &TypeVisibilityDialog::onApplyClicked_);
    connect(checkAll, &QPushButton::clicked, this, [this] { setAllChecked(true); });
    connect(uncheckAll, &QPushButton::clicked, this, [this] { setAllChecked(false); });
}

void TypeVisibilityDialog::populate(const QStringList &typesInUse, const QSet<QString> &hidden)
{
    // Keeps the list's signals quiet while it is cleared and refilled, so building it emits no
    // item change.
    const QSignalBlocker blocker(typeList);
    typeList->clear();

    // Exact texts: "IP", "ip" and "IP " are three types.
    QStringList types(QSet<QString>(typesInUse.cbegin(), typesInUse.cend()).values());
    types.sort(Qt::CaseInsensitive); // the empty type sorts first

    for (const QString &type : std::as_const(types)) {
        // The item keeps the exact type text under UserRole, so the shown "(sans type)" maps back
        // to the empty text; a type starts unticked only when it is in hidden.
        auto *item = new QListWidgetItem(type.isEmpty() ? tr("(sans type)") : type, typeList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(hidden.contains(type) ? Qt::Unchecked : Qt::Checked);
        item->setData(Qt::UserRole, type);
    }
}

QStringList TypeVisibilityDialog::listedTypes() const
{
    QStringList types;
    for (int i = 0; i < typeList->count(); ++i)
        types.append(typeList->item(i)->data(Qt::UserRole).toString());
    return types;
}

void TypeVisibilityDialog::onItemChanged(QListWidgetItem *it)
{
    // QPointer turns scene null once the tab's scene is deleted; a null item is ignored too.
    if (!it || !scene)
        return;
    setTypeVisible(scene, it->data(Qt::UserRole).toString(), it->checkState() == Qt::Checked);
}

void TypeVisibilityDialog::onApplyClicked_()
{
    applyChecks();
}

void TypeVisibilityDialog::applyChecks()
{
    // The tab, and its scene with it, may have been closed while the dialog stayed open.
    if (!scene)
        return;
    // Every type is sent between setBatchUpdate(true) and setBatchUpdate(false), and
    // refreshVisibility is called once afterwards, so the scene takes the whole set of ticks as
    // one batch.
    scene->setBatchUpdate(true);
    for (int i = 0; i < typeList->count(); ++i) {
        const QListWidgetItem *item = typeList->item(i);
        setTypeVisible(scene, item->data(Qt::UserRole).toString(),
                       item->checkState() == Qt::Checked);
    }
    scene->setBatchUpdate(false);
    scene->refreshVisibility();
}

void TypeVisibilityDialog::setAllChecked(bool checked)
{
    // Changes ticks only: the constructor connects no slot to item changes, so the scene keeps its
    // state until Appliquer.
    for (int i = 0; i < typeList->count(); ++i)
        typeList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

/*
 * Builds a two-level picker. fillTree makes one top-level category for each sub-folder of the icon
 * folder that holds at least one picture file. Each picture becomes a child item that stores its
 * absolute path in UserRole. Only children can be chosen: updateOk enables OK only for an item
 * with a parent, a double click accepts only such an item, and selectedPath otherwise returns an
 * empty string. applySearch hides icons and categories as the search text changes. findIconFolder
 * is a static helper that looks up a folder a caller can pass in.
 */
#include "iconpickerdialog.h"

#include "picturefileiconengine.h"
#include "ui/tooltipsaswritten.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

IconPickerDialog::IconPickerDialog(const QString &iconFolder, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Choisir une icône (dossier 'icons')"));
    resize(640, 520);
    auto *layout = new QVBoxLayout(this);
    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setPlaceholderText(tr("Rechercher dans toutes les catégories…"));
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("iconTree"));
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(48, 48));
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    showToolTipsAsWritten(tree);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(searchEdit);
    layout->addWidget(tree, 1);
    layout->addWidget(buttons);

    fillTree(iconFolder);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The OK button follows the current item: it is enabled on an icon and disabled on a category
    // or with no current item.
    connect(tree, &QTreeWidget::currentItemChanged, this, &IconPickerDialog::updateOk);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->parent())
            accept();
    });
    connect(searchEdit, &QLineEdit::textChanged, this, &IconPickerDialog::applySearch);
    // Run once at the start so OK begins in the state that the initial current item calls for;
    // with no current item it is disabled.
    updateOk();
}

QString IconPickerDialog::findIconFolder()
{
    const QDir cwd = QDir::current();
    // The first candidate that exists wins. The relative ones are resolved against the working
    // directory, so "../icons" depends on where the program was started.
    const QStringList candidates{
        cwd.filePath(QStringLiteral("icons")),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("icons")),
        cwd.filePath(QStringLiteral("../icons")),
        cwd.filePath(QStringLiteral("../../icons")),
    };
    for (const QString &c : candidates) {
        const QFileInfo info(c);
        if (info.isDir())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return QString();
}

void IconPickerDialog::fillTree(const QString &iconFolder)
{
    // The suffix is compared in lower case, so "Logo.PNG" is listed; files with any other suffix
    // are skipped.
    static const QSet<QString> suffixes{"png", "jpg", "jpeg", "bmp", "gif", "svg", "webp"};
    const QDir root(iconFolder);
    // Only direct sub-folders become categories, sorted by name. Files lying directly in the root
    // folder, and folders nested deeper, are not listed.
    const QFileInfoList folders =
        root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &folder : folders) {
        const QFileInfoList files =
            QDir(folder.absoluteFilePath()).entryInfoList(QDir::Files, QDir::Name);
        QList<QTreeWidgetItem *> icons;
        for (const QFileInfo &file : files) {
            if (!suffixes.contains(file.suffix().toLower()))
                continue;
            // completeBaseName drops only the last suffix: "flag.fr.png" is shown as "flag.fr".
            auto *item = new QTreeWidgetItem(QStringList(file.completeBaseName()));
            // The file is read only when its icon is first shown, by the rule of every picture.
            item->setIcon(0, PictureFileIconEngine::icon(file.absoluteFilePath()));
            item->setToolTip(0, file.absoluteFilePath());
            // The absolute path in UserRole is what selectedPath returns and what applySearch
            // searches besides the shown name.
            item->setData(0, Qt::UserRole, file.absoluteFilePath());
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            icons.append(item);
        }
        // Folders without any picture are skipped, so every category has at least one child.
        if (icons.isEmpty())
            continue;
        auto *category = new QTreeWidgetItem(tree, QStringList(folder.baseName()));
        // Enabled but not selectable, so a category cannot be chosen as the selection.
        category->setFlags(Qt::ItemIsEnabled);
        category->setFirstColumnSpanned(true);
        category->addChildren(icons);
        category->setExpanded(false);
    }
}

void IconPickerDialog::applySearch(const QString &text)
{
    const QString query = text.trimmed();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = tree->topLevelItem(i);
        bool anyShown = false;
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem *icon = category->child(j);
            // The full path counts too, so a query naming a category folder, for example "flags",
            // shows every icon inside a "flags" folder.
            const bool shown = query.isEmpty()
                               || icon->text(0).contains(query, Qt::CaseInsensitive)
                               || icon->data(0, Qt::UserRole).toString().contains(query, Qt::CaseInsensitive);
            icon->setHidden(!shown);
            anyShown = anyShown || shown;
        }
        category->setHidden(!anyShown);
        // With a query, the categories that have a hit are expanded and the others collapsed;
        // clearing the query leaves the expansion as it is.
        if (!query.isEmpty())
            category->setExpanded(anyShown);
    }
}

void IconPickerDialog::updateOk()
{
    QTreeWidgetItem *current = tree->currentItem();
    buttons->button(QDialogButtonBox::Ok)->setEnabled(current && current->parent());
}

QString IconPickerDialog::selectedPath() const
{
    QTreeWidgetItem *current = tree->currentItem();
    if (!current || !current->parent())
        return QString();
    return current->data(0, Qt::UserRole).toString();
}

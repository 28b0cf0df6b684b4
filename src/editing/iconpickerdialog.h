#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;
class QTreeWidget;

// Picks one image file from the sub-folders (categories) of an icon folder.
class IconPickerDialog : public QDialog
{
    Q_OBJECT

public:
    IconPickerDialog(const QString &iconFolder, QWidget *parent = nullptr);

    // The absolute path of the current icon; empty when the current item is no icon.
    QString selectedPath() const;

    // The first existing "icons" folder: in the working directory, the program's folder, the
    // parent of the working directory, then its parent; absolute, or empty when none exists.
    static QString findIconFolder();

private:
    void fillTree(const QString &iconFolder);
    void applySearch(const QString &text);
    void updateOk();

    QLineEdit *searchEdit = nullptr;
    QTreeWidget *tree = nullptr;
    QDialogButtonBox *buttons = nullptr;
};

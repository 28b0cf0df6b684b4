/*
 * Shows a data-quality report for the current tab's graph in a modal dialog. showDataQualityDialog
 * creates the dialog, calls buildReport with the tab's graph and runs it through DialogSeam::exec;
 * with no current tab nothing opens. buildReport turns each section of dataQualityReport into a
 * top-level tree item, with one two-column child per row. The copy button reads those tree items
 * back instead of recomputing the report, so the copied text matches what is on screen.
 */
#include "mainwindow.h"

#include "analysis/dataqualityreport.h"
#include "ui/dialogseam.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The report of one graph, computed once when opened; "Copier" puts it on the clipboard.
class DataQualityDialog : public QDialog
{
    Q_DECLARE_TR_FUNCTIONS(DataQualityDialog)

public:
    explicit DataQualityDialog(QWidget *parent)
        : QDialog(parent)
    {
        setWindowTitle(tr("Qualité des données"));
        resize(820, 560);
        auto *layout = new QVBoxLayout(this);
        tree = new QTreeWidget(this);
        tree->setObjectName(QStringLiteral("report"));
        tree->setColumnCount(2);
        tree->setHeaderLabels({tr("Vérification"), tr("Résultat")});
        tree->header()->setStretchLastSection(true);
        tree->setAlternatingRowColors(true);
        layout->addWidget(tree, 1);

        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        buttons->setObjectName(QStringLiteral("buttonBox"));
        buttons->button(QDialogButtonBox::Close)->setText(tr("Fermer"));
        QPushButton *copy = buttons->addButton(tr("Copier"), QDialogButtonBox::ActionRole);
        copy->setObjectName(QStringLiteral("copyButton"));
        // Close has the reject role, so clicking it emits rejected and the dialog ends through
        // reject.
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(copy, &QPushButton::clicked, this, [this] { copyDataQualityReport(); });
        layout->addWidget(buttons);
    }

    void buildReport(const Graph &graph)
    {
        // Clearing first means a second call replaces the report instead of appending a duplicate.
        tree->clear();
        for (const DataQualitySection &section : dataQualityReport(graph)) {
            auto *item = new QTreeWidgetItem(tree, {section.title});
            // Section titles span both columns and leave column 1 empty, so the copy writes a
            // section line as its title, a tab, then the newline.
            item->setFirstColumnSpanned(true);
            for (const DataQualityRow &row : section.rows)
                addTreeRow(row.check, row.result, item);
        }
        tree->expandAll();
        tree->resizeColumnToContents(0);
    }

private:
    static void addTreeRow(const QString &check, const QString &result, QTreeWidgetItem *section)
    {
        new QTreeWidgetItem(section, {check, result});
    }

    // Sections at the margin, their rows below as "  - check<TAB>result".
    void copyDataQualityReport()
    {
        QString text;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *section = tree->topLevelItem(i);
            text += section->text(0) + QLatin1Char('\t') + section->text(1) + QLatin1Char('\n');
            for (int j = 0; j < section->childCount(); ++j) {
                const QTreeWidgetItem *row = section->child(j);
                text += QStringLiteral("  - ") + row->text(0) + QLatin1Char('\t') + row->text(1)
                        + QLatin1Char('\n');
            }
        }
        // Overwrites whatever the system clipboard held with the plain text.
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    }

    QTreeWidget *tree = nullptr;
};

} // namespace

void MainWindow::showDataQualityDialog()
{
    TabContext *tab = currentTab();
    if (!tab)
        return;
    // The dialog lives on the stack and is destroyed when this method returns, after exec ends.
    DataQualityDialog dialog(this);
    dialog.buildReport(tab->graph);
    DialogSeam::exec(&dialog);
}

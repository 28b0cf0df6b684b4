#include "mainwindow.h"

#include "canvas/graphview.h"
#include "canvas/sceneprojectstore.h"
#include "components/componentprogressdialog.h"
#include "ui/dialogseam.h"
#include "ui/messagebox.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

// Unsaved changes: a tab counts the changes of its graph and compares its images and shapes
// with the last load or save, so that no command throws an analyst's work away unasked.

void MainWindow::markTabChanged(TabContext *tab)
{
    if (!tab)
        tab = currentTab();
    if (tab)
        ++tab->changes;
}

bool MainWindow::hasUnsavedChanges(const TabContext *tab)
{
    if (!tab)
        return false;
    return tab->changes != tab->savedChanges
           || SceneProjectStore::sceneDigest(tab->scene) != tab->savedSceneDigest;
}

void MainWindow::markTabSaved(TabContext *tab)
{
    if (!tab)
        return;
    tab->savedChanges = tab->changes;
    tab->savedSceneDigest = SceneProjectStore::sceneDigest(tab->scene);
}

bool MainWindow::settleUnsavedChanges(TabContext *tab)
{
    if (!tabs_.contains(tab) || !hasUnsavedChanges(tab))
        return true;
    // The tab asked about comes to the front: the question is about what the user sees.
    tabWidget_->setCurrentWidget(tab->view);
    QMessageBox box(QMessageBox::Warning, tr("Modifications non enregistrées"),
                    tr("L’onglet « %1 » contient des modifications non enregistrées.\n"
                       "Voulez-vous les enregistrer ?")
                        .arg(tabWidget_->tabText(tabIndexOf(tab))),
                    QMessageBox::NoButton, this);
    showTextsAsWritten(box);
    QPushButton *save = box.addButton(QMessageBox::Save);
    save->setText(tr("Enregistrer"));
    QPushButton *discard = box.addButton(QMessageBox::Discard);
    discard->setText(tr("Ne pas enregistrer"));
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    cancel->setText(tr("Annuler"));
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    DialogSeam::exec(&box);
    // The box ran an event loop: the tab may be gone, and with it what there was to keep.
    if (!tabs_.contains(tab))
        return false;
    if (box.clickedButton() == discard)
        return true;
    if (box.clickedButton() == save)
        return saveTab(tab);
    return false;
}

bool MainWindow::settleAllUnsavedChanges()
{
    for (int i = 0; i < tabWidget_->count(); ++i) {
        if (!settleUnsavedChanges(tabAt(i)))
            return false;
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (ComponentUtils::ComponentProgressDialog::anyGraphHeld()) {
        // Asking to save while a run still writes would save half a run: the runs are
        // cancelled, and the window closes (asking first) once the last one has returned.
        ComponentUtils::ComponentProgressDialog::cancelHolders();
        closeAfterRuns_ = true;
        statusBar()->showMessage(tr("Composant en cours : annulation, la fenêtre se fermera à la fin de "
                                    "sa requête en cours"));
        event->ignore();
        return;
    }
    if (settleAllUnsavedChanges())
        event->accept();
    else
        event->ignore();
}

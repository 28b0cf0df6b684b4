#pragma once

// Helpers of the editing command tests: message boxes recorded with their buttons and
// answered, record editors filled and accepted through the dialog seam.

#include "mainwindowfixtures.h"

#include "editing/edgeeditdialog.h"
#include "editing/nodeeditdialog.h"

#include <QMessageBox>

#include <functional>

// One message box as the command showed it.
struct AskedBox
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    // NoButton when the command named none.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Records every message box and answers it with `boxAnswer`; other dialogs go to `editor`
// (rejected without one).
struct EditingAnswers : DialogAnswers
{
    QList<AskedBox> boxes;
    QMessageBox::StandardButton boxAnswer = QMessageBox::Yes;
    std::function<int(QDialog *)> editor;
    int editorRuns = 0;

    EditingAnswers()
    {
        onExec = [this](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                AskedBox asked;
                asked.icon = box->icon();
                asked.title = box->windowTitle();
                asked.text = box->text();
                asked.buttons = box->standardButtons();
                if (box->defaultButton())
                    asked.defaultButton = box->standardButton(box->defaultButton());
                boxes.append(asked);
                return int(boxAnswer);
            }
            ++editorRuns;
            return editor ? editor(d) : int(QDialog::Rejected);
        };
    }
};

// An editor answer: `change` edits the open dialog of type Dialog, then its OK button is
// pressed; any other dialog is rejected.
template<class Dialog>
std::function<int(QDialog *)> acceptEditor(std::function<void(Dialog *)> change = {})
{
    return [change](QDialog *d) {
        auto *dialog = qobject_cast<Dialog *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        if (change)
            change(dialog);
        pressButton(dialog, QDialogButtonBox::Ok);
        return dialog->result();
    };
}

// A window shown at a fixed size, with every node of the current tab drawn; the view centred
// on `centre`.
inline void showWindowCentredOn(MainWindow &w, const QPointF &centre)
{
    w.resize(1200, 800);
    w.show();
    QApplication::processEvents();
    // Room to scroll anywhere near the drawing.
    w.currentScene()->setSceneRect(-5000, -5000, 10000, 10000);
    w.currentView()->centerOn(centre);
}

// The scene point under the middle of the current view's viewport.
inline QPointF viewCentre(MainWindow &w)
{
    GraphView *view = w.currentView();
    return view->mapToScene(view->viewport()->rect()).boundingRect().center();
}

// A window whose current tab shows the graph that `fill` made, its items built and wired; its
// boxes and editors are answered through `answers`.
struct EditingWindow
{
    EditingAnswers answers;
    MainWindow w;
    TabContext *tab = w.currentTab();

    explicit EditingWindow(const std::function<void(Graph &)> &fill = {})
    {
        if (fill)
            fill(tab->graph);
        w.connectSceneItems(tab);
    }
    GraphScene *scene() const { return tab->scene; }
    QString status() const { return w.statusBar()->currentMessage(); }
};

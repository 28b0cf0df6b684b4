#pragma once

// Helpers of the project, exchange and dropped-file tests of the main window: message boxes
// recorded with their titles, the choice box answered by a button's text, small files.

#include "mainwindowfixtures.h"

#include <QAbstractButton>
#include <QImage>
#include <QMessageBox>
#include <QString>

// Records every message box (title and text) and answers it: the button whose text is
// `choice`, or one of `choices`, when the box has one, else Cancel, else OK. Other dialogs go
// to `next` (rejected without it).
struct ProjectAnswers : DialogAnswers
{
    QStringList boxTitles;
    QStringList boxTexts;
    QString choice;
    QStringList choices;
    std::function<int(QDialog *)> next;

    ProjectAnswers()
    {
        onExec = [this](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            if (!box)
                return next ? next(d) : int(QDialog::Rejected);
            boxTitles.append(box->windowTitle());
            boxTexts.append(box->text());
            for (QAbstractButton *b : box->buttons()) {
                if ((!choice.isEmpty() && b->text() == choice) || choices.contains(b->text())) {
                    b->click();
                    return box->result();
                }
            }
            if (QAbstractButton *cancel = box->button(QMessageBox::Cancel)) {
                cancel->click();
                return box->result();
            }
            return int(QMessageBox::Ok);
        };
    }
};

// "Enregistrer sous…" answered with `path`.
inline void saveAs(MainWindow &w, const QString &path)
{
    ProjectAnswers answers;
    answers.saveFileAnswer = path;
    w.saveProjectAs();
}

// Two nodes and a relation, away from the origin so nothing is laid out anew.
inline Graph twoNodeCaseGraph()
{
    Graph g;
    addNode(g, makeNode(QStringLiteral("A"), QPointF(-120, 40)));
    addNode(g, makeNode(QStringLiteral("B"), QPointF(200, -30)));
    addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B")));
    return g;
}

// The title of the question asked before a tab's unsaved changes are thrown away, and its
// answers.
inline const QString kUnsavedTitle = QStringLiteral("Modifications non enregistrées");
inline const QString kSaveAnswer = QStringLiteral("Enregistrer");
inline const QString kDiscardAnswer = QStringLiteral("Ne pas enregistrer");
inline const QString kCancelAnswer = QStringLiteral("Annuler");

// A small PNG picture at `path`.
inline bool writePng(const QString &path, const QColor &colour = Qt::red)
{
    QImage image(16, 12, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

// Items of a scene of one kind (MapItem::Type, GroupShapeItem::Type, ...).
inline int countItems(QGraphicsScene *scene, int type)
{
    int n = 0;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() == type)
            ++n;
    }
    return n;
}

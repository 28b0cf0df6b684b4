#pragma once

#include <QDialog>
#include <QStringList>

// Asks what to show when matching nodes sit inside groups. After acceptance `choice` holds the
// answer: 1 show the group, 2 show only the node, 3 ungroup visually (shown like 2).
class GroupRevealDialog : public QDialog
{
    Q_OBJECT

public:
    // `groupNames` are listed under the question when not empty.
    explicit GroupRevealDialog(const QStringList &groupNames, QWidget *parent = nullptr);

    int choice = 1;
};

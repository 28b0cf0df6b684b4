/*
 * Builds the modal question shown when visible nodes sit inside groups: a prompt, an optional gray
 * line naming the groups, then a row of three answer buttons and Annuler. Each answer button
 * stores its number in `choice` and accepts, so a caller reads `choice` only after the dialog
 * returns Accepted; Annuler rejects and leaves `choice` at its default of 1.
 */
#include "grouprevealdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GroupRevealDialog::GroupRevealDialog(const QStringList &groupNames, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Nœuds filtrés dans des groupes"));
    setModal(true);
    // The hints listed here replace the platform's default decorations, keeping a title bar and a
    // close button.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        tr("Des nœuds visibles appartiennent à un ou plusieurs groupes.\nQue souhaitez-vous afficher ?"),
        this));
    if (!groupNames.isEmpty()) {
        auto *names = new QLabel(tr("Groupes concernés : %1").arg(groupNames.join(QStringLiteral(", "))),
                                 this);
        names->setObjectName(QStringLiteral("groupNames"));
        // Plain text, so a group name holding markup characters is shown as typed rather than read
        // as rich text.
        names->setTextFormat(Qt::PlainText);
        names->setWordWrap(true);
        names->setStyleSheet(QStringLiteral("color: gray; font-size: 11px;"));
        layout->addWidget(names);
    }
    auto *row = new QHBoxLayout;
    auto addButton = [this, row](const QString &text, const char *name) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        // No button becomes the default on focus, so Return alone picks no answer.
        button->setAutoDefault(false);
        row->addWidget(button);
        return button;
    };
    const struct
    {
        const char *text;
        const char *name;
        int answer;
    } answers[] = {
        {QT_TR_NOOP("Afficher le groupe"), "showGroup", 1},
        {QT_TR_NOOP("Afficher seulement le nœud"), "showNode", 2},
        {QT_TR_NOOP("Dégrouper visuellement (halo)"), "ungroup", 3},
    };
    for (const auto &answer : answers) {
        // The number is copied into the lambda so each button keeps its own answer after the loop
        // ends.
        const int value = answer.answer;
        connect(addButton(tr(answer.text), answer.name), &QPushButton::clicked, this, [this, value] {
            choice = value;
            accept();
        });
    }
    row->addStretch();
    connect(addButton(tr("Annuler"), "cancel"), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(row);
}

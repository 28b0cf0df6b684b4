/*
 * Builds a modal choice of one group node. The constructor walks the graph's nodes and adds a
 * radio button to an exclusive button group, inside a scrollable column, for each node flagged
 * isGroup, keeping the node id in the button's "gid" property. OK copies the checked button's id
 * into chosenId before accepting; Cancel rejects and leaves chosenId empty.
 */
#include "selectgroupdialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

SelectGroupDialog::SelectGroupDialog(const Graph *graph, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Choisir un groupe"));
    resize(420, 380);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Sélectionnez le groupe cible :"), this));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("groupScroll"));
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *innerLayout = new QVBoxLayout(inner);
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);

    // A null graph gives a dialog with no buttons, and OK then accepts with an empty id.
    if (graph) {
        for (auto it = graph->nodes.constBegin(); it != graph->nodes.constEnd(); ++it) {
            if (!it->isGroup)
                continue;
            // A blank label shows the id on both sides: id "g7" with label "  " gives "g7  —  g7".
            const QString label = it->label.trimmed();
            // Filled in one pass: a label holding "%2" stays as it is.
            const QString text = QStringLiteral("%1  —  %2").arg(label.isEmpty() ? it->id : label, it->id);
            auto *button = new QRadioButton(text, inner);
            button->setProperty("gid", it->id);
            innerLayout->addWidget(button);
            buttonGroup->addButton(button);
            // The button group's size is 1 only for the first group node added, so that one starts
            // checked and OK picks it unless another is chosen.
            if (buttonGroup->buttons().size() == 1)
                button->setChecked(true);
        }
    }
    innerLayout->addStretch(1);
    scroll->setWidget(inner);
    layout->addWidget(scroll);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        for (QAbstractButton *b : buttonGroup->buttons()) {
            auto *radio = qobject_cast<QRadioButton *>(b);
            if (radio && radio->isChecked()) {
                chosenId = radio->property("gid").toString();
                break;
            }
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

/*
 * Builds the search bar from a scope combo, a field combo, a query field and a button, and turns a
 * click or Return into one searchRequested signal. Each combo item carries its enum value as item
 * data, which requestSearch casts back, so the meaning of a choice does not depend on item order.
 */
#include "searchwidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SearchWidget::SearchWidget(QWidget *parent)
    : QWidget(parent)
{
    scopeCombo = new QComboBox(this);
    scopeCombo->setObjectName(QStringLiteral("scopeCombo"));
    // requestSearch casts this stored int back to Scope; a new item needs a matching enum value.
    scopeCombo->addItem(tr("Nœuds"), int(ScopeNodes));
    scopeCombo->addItem(tr("Relations"), int(ScopeRelations));

    fieldCombo = new QComboBox(this);
    fieldCombo->setObjectName(QStringLiteral("fieldCombo"));
    fieldCombo->addItem(tr("Label"), int(FieldLabel));
    fieldCombo->addItem(tr("Attributs"), int(FieldAttributes));
    fieldCombo->addItem(tr("Description"), int(FieldDescription));

    queryEdit = new QLineEdit(this);
    queryEdit->setObjectName(QStringLiteral("queryEdit"));
    queryEdit->setPlaceholderText(tr("Rechercher…"));

    searchButton = new QPushButton(tr("Rechercher"), this);
    searchButton->setObjectName(QStringLiteral("searchButton"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel(tr("Chercher dans:"), this));
    layout->addWidget(scopeCombo);
    layout->addSpacing(6);
    layout->addWidget(new QLabel(tr("Champ:"), this));
    layout->addWidget(fieldCombo);
    layout->addSpacing(6);
    // Stretch factor 1 gives the query field the width left over by the labels and combos.
    layout->addWidget(queryEdit, 1);
    layout->addWidget(searchButton);

    // Return takes the button's road, so both give the same request.
    connect(queryEdit, &QLineEdit::returnPressed, searchButton, &QPushButton::click);
    connect(searchButton, &QPushButton::clicked, this, &SearchWidget::requestSearch);
}

void SearchWidget::requestSearch()
{
    const auto scope = static_cast<Scope>(scopeCombo->currentData().toInt());
    const auto field = static_cast<Field>(fieldCombo->currentData().toInt());
    // Blanks around the query are dropped; an empty query is still sent and left to the receiver.
    emit searchRequested(scope, field, queryEdit->text().trimmed());
}

/*
 * Builds the simple-filter form and turns it into FilterCriteria on OK. The text and period
 * widgets live in a TextPeriodFields child object kept in a dynamic property, while the type lists
 * and display widgets are members. accept() first reads the two type lists, then readCriteria
 * reads the rest, and only then does the base accept run. criteria() is therefore complete once
 * exec() returns Accepted.
 */
#include "filtersdialog.h"

#include "analysis/multicheckcombobox.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The text and period fields, reached by readCriteria through the dialog's "uiPtr" property.
class TextPeriodFields : public QObject
{
public:
    using QObject::QObject;
    // Every pointer is set by the constructor. The object is a child of the dialog, so Qt deletes
    // it with the dialog.
    QCheckBox *textOn = nullptr;
    QLineEdit *query = nullptr;
    QCheckBox *periodOn = nullptr;
    QDateTimeEdit *start = nullptr;
    QDateTimeEdit *end = nullptr;
    QCheckBox *includeUndetermined = nullptr;
};

QDateTimeEdit *dateField(QWidget *parent, const char *name)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    edit->setCalendarPopup(true);
    return edit;
}

MultiCheckComboBox *typeList(QWidget *parent, const char *name, const QStringList &types)
{
    auto *combo = new MultiCheckComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    // Both texts read "Tous". accept treats no checked type as the type filter being off.
    combo->noneText = FiltersDialog::tr("Tous");
    combo->allText = FiltersDialog::tr("Tous");
    // Each list starts with no type checked.
    combo->setItems(types, {});
    return combo;
}

QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

FiltersDialog::FiltersDialog(Graph *graph, QWidget *parent)
    : QDialog(parent),
      graph_(graph)
{
    setWindowTitle(tr("Filtres simples"));
    auto *fields = new TextPeriodFields(this);
    // The fields are stored as a QObject*. readCriteria casts them back and leaves the criteria
    // untouched if the property is missing or of another class.
    setProperty("uiPtr", QVariant::fromValue<QObject *>(fields));
    auto *layout = new QVBoxLayout(this);

    auto *textBox = new QGroupBox(tr("Texte (label + description + attributs)"), this);
    auto *textForm = new QFormLayout(textBox);
    fields->textOn = new QCheckBox(tr("Activer"), textBox);
    fields->textOn->setObjectName(QStringLiteral("textOn"));
    textForm->addRow(fields->textOn);
    fields->query = new QLineEdit(textBox);
    fields->query->setObjectName(QStringLiteral("query"));
    fields->query->setPlaceholderText(tr("mots-clés…"));
    textForm->addRow(tr("Requête :"), fields->query);
    layout->addWidget(textBox);

    auto *periodBox = new QGroupBox(tr("Période"), this);
    auto *periodForm = new QFormLayout(periodBox);
    fields->periodOn = new QCheckBox(tr("Activer"), periodBox);
    fields->periodOn->setObjectName(QStringLiteral("periodOn"));
    periodForm->addRow(fields->periodOn);
    fields->start = dateField(periodBox, "periodStart");
    periodForm->addRow(tr("Début :"), fields->start);
    fields->end = dateField(periodBox, "periodEnd");
    periodForm->addRow(tr("Fin :"), fields->end);
    fields->includeUndetermined = new QCheckBox(tr("Inclure “indéterminé”"), periodBox);
    fields->includeUndetermined->setObjectName(QStringLiteral("includeUndetermined"));
    // Undetermined items are included by default, matching the value readCriteria stores when the
    // period is off.
    fields->includeUndetermined->setChecked(true);
    periodForm->addRow(QString(), fields->includeUndetermined);
    layout->addWidget(periodBox);

    auto *nodeBox = new QGroupBox(tr("Types de nœuds"), this);
    auto *nodeLayout = new QVBoxLayout(nodeBox);
    nodeTypeCombo_ = typeList(nodeBox, "nodeTypes", distinctNodeTypes(graph_));
    nodeLayout->addWidget(nodeTypeCombo_);
    layout->addWidget(nodeBox);

    auto *relationBox = new QGroupBox(tr("Types de relations"), this);
    auto *relationLayout = new QVBoxLayout(relationBox);
    relationTypeCombo_ = typeList(relationBox, "relationTypes", distinctRelationTypes(graph_));
    relationLayout->addWidget(relationTypeCombo_);
    layout->addWidget(relationBox);

    auto *displayBox = new QGroupBox(tr("Affichage"), this);
    auto *displayLayout = new QVBoxLayout(displayBox);
    greyCheck_ = new QCheckBox(tr("Griser les éléments non correspondants (conserver le contexte)"),
                               displayBox);
    greyCheck_->setObjectName(QStringLiteral("greyOut"));
    // Greying starts on, so the slider and label start enabled. The toggled handler below only
    // runs on a later change.
    greyCheck_->setChecked(true);
    displayLayout->addWidget(greyCheck_);
    auto *opacityRow = new QHBoxLayout;
    opacityLabel_ = new QLabel(tr("Opacité des éléments grisés : 20 %"), displayBox);
    opacityLabel_->setObjectName(QStringLiteral("opacityLabel"));
    opacitySlider_ = new QSlider(Qt::Horizontal, displayBox);
    opacitySlider_->setObjectName(QStringLiteral("opacity"));
    // The slider works in percent: readCriteria divides by 100, so the stored opacity is 0.10 to
    // 0.80, e.g. 35 gives 0.35.
    opacitySlider_->setRange(10, 80);
    opacitySlider_->setSingleStep(1);
    opacitySlider_->setPageStep(5);
    opacitySlider_->setValue(20);
    opacitySlider_->setToolTip(tr("Réglez l’opacité des éléments grisés"));
    opacityRow->addWidget(opacityLabel_);
    opacityRow->addWidget(opacitySlider_, 1);
    displayLayout->addLayout(opacityRow);
    layout->addWidget(displayBox);

    auto showOpacity = [this](int value) {
        opacityLabel_->setText(tr("Opacité des éléments grisés : %1 %").arg(value));
    };
    // The label text is set from the slider once here; after that, valueChanged keeps it in step.
    showOpacity(opacitySlider_->value());
    connect(opacitySlider_, &QSlider::valueChanged, this, showOpacity);
    connect(greyCheck_, &QCheckBox::toggled, this, [this](bool on) {
        opacitySlider_->setEnabled(on);
        opacityLabel_->setEnabled(on);
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    // accept is virtual, so OK reaches FiltersDialog::accept and its reads, not only QDialog's.
    connect(buttons, &QDialogButtonBox::accepted, this, &FiltersDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FiltersDialog::reject);
    layout->addWidget(buttons);
}

void FiltersDialog::readCriteria()
{
    auto *fields = dynamic_cast<TextPeriodFields *>(property("uiPtr").value<QObject *>());
    if (!fields)
        return;
    criteria_.textOn = fields->textOn->isChecked();
    criteria_.query = fields->query->text();
    // When the period is off, the range is cleared and includeUndetermined is reset to true, so
    // nothing left from an earlier read remains in criteria_.
    if (fields->periodOn->isChecked()) {
        criteria_.periodOn = true;
        const QDateTime start = fields->start->dateTime();
        const QDateTime end = fields->end->dateTime();
        // An invalid date maps to an unset bound instead of an invalid QDateTime.
        criteria_.periodStart = start.isValid() ? std::optional<QDateTime>(start) : std::nullopt;
        criteria_.periodEnd = end.isValid() ? std::optional<QDateTime>(end) : std::nullopt;
        criteria_.includeUndetermined = fields->includeUndetermined->isChecked();
    } else {
        criteria_.periodOn = false;
        criteria_.periodStart.reset();
        criteria_.periodEnd.reset();
        criteria_.includeUndetermined = true;
    }
    if (greyCheck_->isChecked()) {
        criteria_.greyOut = true;
        // qBound only guards the division; the slider's range already keeps the value within 0.1
        // to 0.8.
        criteria_.opacity = qBound(0.0, opacitySlider_->value() / 100.0, 1.0);
    } else {
        criteria_.greyOut = false;
        // With greying off, the stored opacity is 0.2 whatever the slider shows.
        criteria_.opacity = 0.2;
    }
}

void FiltersDialog::accept()
{
    const QStringList nodeTypes = nodeTypeCombo_->checkedItems();
    criteria_.nodeTypes = toSet(nodeTypes);
    // No checked type turns the node type filter off and leaves an empty set.
    criteria_.nodeTypesOn = !nodeTypes.isEmpty();
    const QStringList relationTypes = relationTypeCombo_->checkedItems();
    criteria_.relationTypes = toSet(relationTypes);
    criteria_.relationTypesOn = !relationTypes.isEmpty();
    // The type lists are read before readCriteria, and all reading ends before QDialog::accept, so
    // the criteria are set when exec() returns.
    readCriteria();
    nodeTypeCombo_->closePopup();
    relationTypeCombo_->closePopup();
    QDialog::accept();
}

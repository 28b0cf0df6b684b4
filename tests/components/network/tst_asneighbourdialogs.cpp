/*
 * Checks the options and confirmation dialogs of the downstreams, upstreams and peers AS
 * components, and the request rows of five other network dialogs. Data-driven slots pass an index
 * to two factory helpers, then find widgets by object name with namedChild and read their form-row
 * captions with rowLabel. ScopedServiceUrl points the AS lookup service at a loopback base, so the
 * provider field's default can be compared as that base plus the row's path. DialogAnswers stands
 * in for the colour picker, recording each request and returning a preset colour. Each slot builds
 * its own dialogs, so the slots do not depend on each other.
 */
#include "common/dialoganswers.h"
#include "common/scopedserviceurl.h"
#include "common/testregistry.h"

#include "components/network/componentastodownstreamsconfirmdialog.h"
#include "components/network/componentastodownstreamsdialog.h"
#include "components/network/componentastopeersconfirmdialog.h"
#include "components/network/componentastopeersdialog.h"
#include "components/network/componentastoupstreamsconfirmdialog.h"
#include "components/network/componentastoupstreamsdialog.h"
#include "components/network/componentastocidrdialog.h"
#include "components/network/componentcidrtoasdialog.h"
#include "components/network/componentdnsresolutiondialog.h"
#include "components/network/componentipgeolocalisationdialog.h"
#include "components/network/componentiptoasdialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Maps the data column "variant" to a dialog: 0 downstreams, 1 upstreams, any other value peers.
// It returns the AsNeighbourDialog base, so options() can read the shared accessors without
// knowing the subclass.
std::unique_ptr<AsNeighbourDialog> optionsDialog(int variant)
{
    if (variant == 0)
        return std::make_unique<ComponentAsToDownstreamsDialog>();
    if (variant == 1)
        return std::make_unique<ComponentAsToUpstreamsDialog>();
    return std::make_unique<ComponentAsToPeersDialog>();
}

// Uses the same index mapping as optionsDialog, so one data row names matching option and
// confirmation dialogs. Label, count and allow go to the constructor unchanged; confirm() passes
// count 3 and expects it back in bold as <b>3</b>.
std::unique_ptr<AsNeighbourConfirmDialog> confirmDialog(int variant, const QString &label, int count, bool allow)
{
    if (variant == 0)
        return std::make_unique<ComponentAsToDownstreamsConfirmDialog>(label, count, allow);
    if (variant == 1)
        return std::make_unique<ComponentAsToUpstreamsConfirmDialog>(label, count, allow);
    return std::make_unique<ComponentAsToPeersConfirmDialog>(label, count, allow);
}

// The label of the row holding `field` in its form layout.
QString rowLabel(QWidget *field)
{
    // The first try is the layout of the field's direct parent. qobject_cast yields null when that
    // layout is missing or is not a QFormLayout, which sends the lookup to the fallback below.
    auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout());
    if (!form) { // the provider form sits on the dialog's own layout
        // Searches every form layout under the top-level window. indexOf returns -1 when the field
        // is absent, and if several layouts held the field the last one found would win.
        for (QFormLayout *f : field->window()->findChildren<QFormLayout *>()) {
            if (f->indexOf(field) >= 0)
                form = f;
        }
    }
    // labelForField can give null or a widget that is not a QLabel, and both cases end as an empty
    // string. A missing row therefore compares equal to an expected "" rather than crashing the
    // test.
    auto *label = qobject_cast<QLabel *>(form ? form->labelForField(field) : nullptr);
    return label ? label->text() : QString();
}

} // namespace

// Each private slot is one QtTest case, and a slot ending in _data supplies the rows that QFETCH
// reads in the slot of the same name.
class TestAsNeighbourDialogs : public QObject
{
    Q_OBJECT

private slots:
    // The columns are: the factory index, the window title, the path expected after the redirected
    // base, the creation checkbox text, the default edge label, the colour button text, whether
    // the node type can be edited (true only for peers), and the full help text.
    void options_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colorText");
        QTest::addColumn<bool>("typeEditable");
        QTest::addColumn<QString>("helpStart");
        // Help texts are compared whole with QCOMPARE, so every character must match, including
        // the \n breaks and the « » quotes.
        QTest::newRow("downstreams") << 0 << "Downstreams (fournisseurs en aval) depuis un AS"
                                     << "/data/asn-neighbours/data.json?resource=AS%1"
                                     << "Créer des nœuds AS downstream et les relier" << "fournit du trafic à"
                                     << "Couleur du nœud créé" << false
                                     << "Les nœuds traités doivent avoir le type \"AS\" et contenir un attribut "
                                        "\"asn\" (ex. AS13335).\nLes downstreams trouvés seront ajoutés comme "
                                        "attributs 'downstream' au nœud AS au format \"<nom> -- AS<id>\".\n"
                                        "Optionnellement, des nœuds AS seront créés et reliés par une arête « "
                                        "fournit du trafic à ».";
        QTest::newRow("upstreams") << 1 << "Upstreams (fournisseurs en amont) depuis un AS"
                                   << "/data/asn-neighbours/data.json?resource=AS%1"
                                   << "Créer des nœuds AS upstream et les relier" << "reçoit du trafic de"
                                   << "Couleur du nœud créé" << false
                                   << "Les nœuds traités doivent avoir le type \"AS\" et contenir un attribut "
                                      "\"asn\" (ex. AS13335).\nLes upstreams trouvés seront ajoutés comme attributs "
                                      "'upstream' au nœud AS au format \"<nom> -- AS<id>\".\nOptionnellement, des "
                                      "nœuds AS seront créés et reliés par une arête « reçoit du trafic de » "
                                      "(DirectedInverse).";
        QTest::newRow("peers")
            << 2 << "Pairs (peers) depuis un AS" << "/data/asn-neighbours/data.json?resource=AS%1"
            << "Créer des nœuds et les relier (bidirectionnel)" << "est voisin de"
            << "Couleur du nœud AS" << true
            << "Les nœuds traités doivent avoir le type \"AS\" (casse ignorée) et contenir un attribut \"asn\" (ex. "
               "AS13335).\nLes pairs trouvés seront ajoutés comme attributs 'peer' au nœud AS (format: \"<nom> -- "
               "AS<id>\").\nOptionnellement, des nœuds et des relations bidirectionnelles pourront être créés.";
    }

    // Defaults, texts and the enabling of the creation fields.
    void options()
    {
        QFETCH(int, variant);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QString, check);
        QFETCH(QString, label);
        QFETCH(QString, colorText);
        QFETCH(bool, typeEditable);
        QFETCH(QString, helpStart);

        // The override lasts only while this object is alive. Inside that scope the provider
        // field's default is expected to be this base followed by the row's path, with %1 kept
        // literally as the slot for the ASN digits.
        ScopedServiceUrl url(Service::AsLookup, QStringLiteral("http://127.0.0.1:9"));
        const std::unique_ptr<AsNeighbourDialog> d = optionsDialog(variant);
        QCOMPARE(d->windowTitle(), title);
        // 560 x 380, taller when the fonts need it.
        QCOMPARE(d->width(), 560);
        // Only the width is fixed. The height must reach 380 and also the height the layout asks
        // for at width 560, so a larger system font can grow the dialog without failing the test.
        QVERIFY(d->height() >= 380 && d->height() >= d->heightForWidth(560));
        QCOMPARE(namedChild<QGroupBox>(d.get(), "infoGroup")->title(), QStringLiteral("Informations"));
        QCOMPARE(namedChild<QLabel>(d.get(), "helpLabel")->text(), helpStart);
        QVERIFY(namedChild<QLabel>(d.get(), "helpLabel")->wordWrap());
        auto *provider = namedChild<QLineEdit>(d.get(), "providerEdit");
        QCOMPARE(provider->text(), QStringLiteral("http://127.0.0.1:9") + path);
        QCOMPARE(provider->placeholderText(), QStringLiteral("URL du provider (utiliser %1 pour le numéro ASN, sans 'AS')"));
        // The provider row is found through rowLabel's fallback search, because its form is not
        // the layout of the field's parent.
        QCOMPARE(rowLabel(provider), QStringLiteral("Provider"));
        auto *timeout = namedChild<QSpinBox>(d.get(), "timeoutSpin");
        QCOMPARE(rowLabel(timeout), QStringLiteral("Timeout (ms)"));
        // The timeout range is 100 to 20000 in steps of 100, with 4000 as the default. The failure
        // runs rely on 100 being accepted as the shortest time-out for a server that never
        // answers.
        QCOMPARE(timeout->minimum(), 100);
        QCOMPARE(timeout->maximum(), 20000);
        QCOMPARE(timeout->singleStep(), 100);
        QCOMPARE(timeout->value(), 4000);
        // The unit is carried by the row caption "Timeout (ms)", so the spin box shows a bare
        // number.
        QVERIFY(timeout->suffix().isEmpty());
        QCOMPARE(namedChild<QGroupBox>(d.get(), "creationGroup")->title(), QStringLiteral("Création automatique"));
        auto *create = namedChild<QCheckBox>(d.get(), "createNodesCheck");
        auto *type = namedChild<QLineEdit>(d.get(), "nodeTypeEdit");
        auto *edge = namedChild<QLineEdit>(d.get(), "edgeLabelEdit");
        auto *color = namedChild<QPushButton>(d.get(), "colorButton");
        QCOMPARE(create->text(), check);
        QCOMPARE(type->text(), QStringLiteral("AS"));
        // Read-only is the inverse of typeEditable. Only the peers dialog lets the user type
        // another node type; the other two keep "AS".
        QCOMPARE(type->isReadOnly(), !typeEditable);
        QCOMPARE(rowLabel(type), QStringLiteral("Type de nœud"));
        QCOMPARE(edge->text(), label);
        QCOMPARE(rowLabel(edge), QStringLiteral("Label de relation"));
        QCOMPARE(color->text(), colorText);
        QCOMPARE(rowLabel(color), QStringLiteral("Couleur"));
        // The default colour #e5ffd1 is shown as the button background. nodeColor() returns the
        // same value further down, and created nodes carry it in the run tests.
        QCOMPARE(color->styleSheet(), QStringLiteral("background-color: #e5ffd1"));

        // Off at first, row labels included; on with the box, the type field only in peers.
        QVERIFY(!create->isChecked());
        QVERIFY(create->isEnabled());
        // All three creation fields start disabled because the box starts unchecked.
        const QList<QWidget *> fields{type, edge, color};
        for (QWidget *w : fields)
            QVERIFY(!w->isEnabled());
        // The row caption is disabled along with the field, so the whole row follows the checkbox
        // and not just the input.
        auto *typeRowLabel = qobject_cast<QFormLayout *>(type->parentWidget()->layout())->labelForField(type);
        QVERIFY(!typeRowLabel->isEnabled());
        // Checking the box enables the edge label and colour fields. The type field follows
        // typeEditable, so downstreams and upstreams keep it disabled even with the box on.
        create->setChecked(true);
        QVERIFY(edge->isEnabled() && color->isEnabled());
        QCOMPARE(type->isEnabled(), typeEditable);
        QVERIFY(qobject_cast<QFormLayout *>(edge->parentWidget()->layout())->labelForField(edge)->isEnabled());
        // Unchecking disables all three again, including the peers type field that had been
        // enabled.
        create->setChecked(false);
        QVERIFY(!edge->isEnabled() && !color->isEnabled() && !type->isEnabled());

        // The accessors return the same defaults the widgets show; createNodes() is false because
        // the box was left unchecked.
        QCOMPARE(d->providerUrl(), QStringLiteral("http://127.0.0.1:9") + path);
        QCOMPARE(d->timeoutMs(), 4000);
        QVERIFY(!d->createNodes());
        QCOMPARE(d->nodeColor(), QColor(QStringLiteral("#e5ffd1")));
        QCOMPARE(d->edgeLabel(), label);
        QCOMPARE(d->nodeType(), QStringLiteral("AS"));
    }

    // The built-in URL is HTTPS; spaces around the URL and the texts are removed; an emptied
    // label reads empty.
    void readBack()
    {
        // No ScopedServiceUrl is set here, so the provider field holds the built-in HTTPS default.
        ComponentAsToPeersDialog d;
        QVERIFY(d.providerUrl().startsWith(QLatin1String("https://")));
        QCOMPARE(d.providerUrl(), QStringLiteral("https://stat.ripe.net/data/asn-neighbours/data.json?resource=AS%1"));
        namedChild<QLineEdit>(&d, "providerEdit")->setText(QStringLiteral("  http://h/asn/%1  "));
        namedChild<QLineEdit>(&d, "edgeLabelEdit")->setText(QStringLiteral("   "));
        namedChild<QLineEdit>(&d, "nodeTypeEdit")->setText(QStringLiteral(" PEER "));
        QCOMPARE(d.providerUrl(), QStringLiteral("http://h/asn/%1"));
        QCOMPARE(d.edgeLabel(), QString());
        QCOMPARE(d.nodeType(), QStringLiteral("PEER"));
    }

    // A chosen colour is shown and kept; a cancelled choice changes nothing.
    void colour()
    {
        // answers records the title and initial colour of each picker request, counts the calls in
        // colorCalls, and returns colorAnswer as the user's choice.
        DialogAnswers answers;
        ComponentAsToDownstreamsDialog d;
        auto *button = namedChild<QPushButton>(&d, "colorButton");
        answers.colorAnswer = QColor(QStringLiteral("#123456"));
        // The box is checked first because the colour button is disabled while creation is off, as
        // options() shows, and a click on a disabled button does nothing.
        namedChild<QCheckBox>(&d, "createNodesCheck")->setChecked(true);
        button->click();
        // The picker is opened with the current colour as its starting value, which here is the
        // default #e5ffd1.
        QCOMPARE(answers.colorTitle, QStringLiteral("Choisir une couleur"));
        QCOMPARE(answers.colorInitial, QColor(QStringLiteral("#e5ffd1")));
        QCOMPARE(d.nodeColor(), QColor(QStringLiteral("#123456")));
        QCOMPARE(button->styleSheet(), QStringLiteral("background-color: #123456"));
        // An invalid QColor is taken as a cancelled picker. The second call starts from #123456,
        // and both the stored colour and the button style keep that value.
        answers.colorAnswer = QColor();
        button->click();
        QCOMPARE(answers.colorCalls, 2);
        QCOMPARE(answers.colorInitial, QColor(QStringLiteral("#123456")));
        QCOMPARE(d.nodeColor(), QColor(QStringLiteral("#123456")));
        QCOMPARE(button->styleSheet(), QStringLiteral("background-color: #123456"));
    }

    // The columns are the factory index, the rich-text message expected with count 3, and the
    // texts of the two checkboxes.
    void confirm_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("addText");
        QTest::addColumn<QString>("createText");
        QTest::newRow("downstreams") << 0
                                     << "Downstreams trouvés pour ce nœud AS : <b>3</b>.<br>Souhaitez-vous appliquer "
                                        "les résultats pour ce nœud ?"
                                     << "Ajouter les attributs 'downstream' (format: \"<nom> -- AS<id>\") au nœud AS"
                                     << "Créer les nœuds AS et les relier avec le label saisi";
        QTest::newRow("upstreams") << 1
                                   << "Upstreams trouvés pour ce nœud AS : <b>3</b>.<br>Souhaitez-vous appliquer les "
                                      "résultats pour ce nœud ?"
                                   << "Ajouter les attributs 'upstream' (format: \"<nom> -- AS<id>\") au nœud AS"
                                   << "Créer les nœuds AS et les relier avec le label saisi";
        // The peers row has its own message wording and names PEER/VOISIN nodes with bidirectional
        // relations, unlike the AS nodes of the other two.
        QTest::newRow("peers")
            << 2
            << "Pairs (peers) trouvés pour ce nœud AS : <b>3</b>.<br>Souhaitez-vous poursuivre pour ce nœud ?"
            << "Ajouter les attributs 'peer' au nœud AS"
            << "Créer les nœuds PEER/VOISIN et les relier (bidirectionnel)";
    }

    // Texts, the count in bold, and the create box only when creation is allowed.
    void confirm()
    {
        QFETCH(int, variant);
        QFETCH(QString, message);
        QFETCH(QString, addText);
        QFETCH(QString, createText);

        // The node label appears after an en dash in the title, the count 3 appears in bold, and
        // allow true makes the create box visible.
        const auto allowed = confirmDialog(variant, QStringLiteral("Orlanet"), 3, true);
        QCOMPARE(allowed->windowTitle(), QStringLiteral("Confirmation – Orlanet"));
        QCOMPARE(allowed->width(), 520);
        QVERIFY(allowed->height() >= 200 && allowed->height() >= allowed->heightForWidth(520));
        auto *label = namedChild<QLabel>(allowed.get(), "messageLabel");
        QCOMPARE(label->text(), message);
        // The message is set as rich text so that <b> and <br> render as markup and are not shown
        // literally.
        QCOMPARE(label->textFormat(), Qt::RichText);
        QVERIFY(label->wordWrap());
        QCOMPARE(namedChild<QCheckBox>(allowed.get(), "addAttributesCheck")->text(), addText);
        QCOMPARE(namedChild<QCheckBox>(allowed.get(), "createNodesCheck")->text(), createText);
        QVERIFY(!namedChild<QCheckBox>(allowed.get(), "createNodesCheck")->isHidden());
        // With creation allowed, both boxes start checked, so accepting at once applies both
        // actions.
        QVERIFY(allowed->addAttributes());
        QVERIFY(allowed->createNodes());

        // An empty label makes the title fall back to "AS". With allow false the create box is
        // hidden and createNodes() reports false even though the box's own state is not changed.
        const auto refused = confirmDialog(variant, QString(), 3, false);
        QCOMPARE(refused->windowTitle(), QStringLiteral("Confirmation – AS"));
        QVERIFY(namedChild<QCheckBox>(refused.get(), "createNodesCheck")->isHidden());
        QVERIFY(refused->addAttributes());
        QVERIFY(!refused->createNodes());

        // pressButton clicks the standard button of the dialog's button box. Ok accepts and Cancel
        // rejects, and result() records which one it was.
        pressButton(refused.get(), QDialogButtonBox::Ok);
        QCOMPARE(refused->result(), int(QDialog::Accepted));
        pressButton(allowed.get(), QDialogButtonBox::Cancel);
        QCOMPARE(allowed->result(), int(QDialog::Rejected));
    }

    // The request rows and the colour button of the other network dialogs, as written.
    void otherNetworkDialogs_data()
    {
        // The index selects a case in the switch of otherNetworkDialogs, and any value of 4 or
        // more builds the DNS dialog. Empty strings mark a row or button the dialog does not have.
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("providerLabel"); // empty: no provider row
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("style");
        QTest::newRow("AS → CIDR") << 0 << "Provider" << "URL du provider (utiliser %1 pour le numéro ASN, sans 'AS')"
                                   << "background-color: #a0d8ef";
        QTest::newRow("CIDR → AS") << 1 << "Provider" << "URL du provider (utiliser %1 pour le CIDR)"
                                   << "background-color: #ffd166";
        QTest::newRow("IP → AS") << 2 << "Provider" << "URL du provider (utiliser %1 pour l'IP)"
                                 << "background-color: #ffd27f";
        // The geolocation dialog has no colour button, so its expected style is empty, and its
        // provider caption reads "Provider URL".
        QTest::newRow("geolocation") << 3 << "Provider URL" << "URL modèle du provider (utiliser %1 pour l’IP)" << "";
        // The DNS dialog has no provider field, so both provider columns are empty, but it does
        // have a white colour button.
        QTest::newRow("DNS") << 4 << "" << "" << "background-color: #ffffff";
    }

    void otherNetworkDialogs()
    {
        QFETCH(int, dialog);
        QFETCH(QString, providerLabel);
        QFETCH(QString, placeholder);
        QFETCH(QString, style);
        std::unique_ptr<ComponentOptionsDialog> d;
        switch (dialog) {
        case 0: d = std::make_unique<ComponentAsToCidrDialog>(); break;
        case 1: d = std::make_unique<ComponentCidrToAsDialog>(); break;
        case 2: d = std::make_unique<ComponentIpToAsDialog>(); break;
        case 3: d = std::make_unique<ComponentIpGeolocalisationDialog>(); break;
        default: d = std::make_unique<ComponentDnsResolutionDialog>(); break;
        }
        QCOMPARE(rowLabel(namedChild<QSpinBox>(d.get(), "timeoutSpin")), QStringLiteral("Timeout (ms)"));
        // findChild is used instead of namedChild because the field may be absent. A null result
        // becomes an empty string and is compared against the empty column.
        auto *provider = d->findChild<QLineEdit *>(QStringLiteral("providerEdit"));
        QCOMPARE(provider ? rowLabel(provider) : QString(), providerLabel);
        QCOMPARE(provider ? provider->placeholderText() : QString(), placeholder);
        auto *color = d->findChild<QPushButton *>(QStringLiteral("colorButton"));
        QCOMPARE(color ? color->styleSheet() : QString(), style);
        // Only the geolocation dialog's help text is checked, and it is compared whole.
        if (dialog == 3)
            QCOMPARE(namedChild<QLabel>(d.get(), "helpLabel")->text(),
                     QStringLiteral("Ce composant cible les nœuds dont le type est \"IP\" (casse ignorée).\nLes coordonnées "
                                    "(latitude/longitude) seront écrites dans le nœud (champs geoLat/geoLon).\nEn option, "
                                    "des attributs (pays, ville, ASN, organisation) peuvent être ajoutés."));
    }
};

// Registers the class with the test registry. The .moc include is needed because a Q_OBJECT class
// is defined in this .cpp file.
KALVIO_TEST(TestAsNeighbourDialogs)
#include "tst_asneighbourdialogs.moc"

#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The options of one map: centre, zoom, block size in tiles, image filters, which nodes to
// place, the tile server, the analyst's contact that its usage policy recommends and an optional
// User-Agent of the analyst's own. Every run
// starts from the defaults; the server and the contact start from the configuration
// ("map_tile_url", "map_contact").
class ComponentOpenStreetMapDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ComponentOpenStreetMapDialog(QWidget *parent = nullptr);

    double latitude() const;
    double longitude() const;
    int zoom() const;
    int tilesWide() const;
    int tilesHigh() const;
    bool desaturate() const;
    // Invalid: no tint.
    QColor tint() const { return tint_; }
    double tintOpacity() const;
    bool placeNodes() const;
    bool ignoreAnchored() const;
    // The tile server's URL template ("{z}", "{x}", "{y}"), trimmed.
    QString tileUrlTemplate() const;
    // The analyst's e-mail address or web page, trimmed; empty when left blank.
    QString contact() const;
    // The User-Agent typed, trimmed; empty: the default one, naming the contact.
    QString userAgent() const;

public slots:
    // The colour dialog on the current tint: a colour becomes the tint, Cancel removes it.
    void chooseTint();

private:
    QDoubleSpinBox *latitudeSpin_ = nullptr;
    QDoubleSpinBox *longitudeSpin_ = nullptr;
    QSpinBox *zoomSpin_ = nullptr;
    QSpinBox *tilesWideSpin_ = nullptr;
    QSpinBox *tilesHighSpin_ = nullptr;
    QCheckBox *desaturateCheck_ = nullptr;
    QPushButton *tintButton_ = nullptr;
    QLabel *tintLabel_ = nullptr;
    QColor tint_;
    QDoubleSpinBox *opacitySpin_ = nullptr;
    QCheckBox *placeNodesCheck_ = nullptr;
    QCheckBox *ignoreAnchoredCheck_ = nullptr;
    QLineEdit *tileServerEdit_ = nullptr;
    QLineEdit *contactEdit_ = nullptr;
    QLineEdit *userAgentEdit_ = nullptr;
};

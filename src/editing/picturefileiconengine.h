#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QString>

// The icon of a picture file that Kalvio did not make (the icon folder's): read by the rule of
// every picture (model/regularfile.h: never a FIFO, never a drawing that names files), and only
// when first drawn, so that a folder of many icons costs what the shown ones cost. A drawing is
// drawn at the size first asked for. GUI thread only.
class PictureFileIconEngine : public QIconEngine
{
public:
    explicit PictureFileIconEngine(const QString &path);

    // An icon on such an engine (the icon owns it).
    static QIcon icon(const QString &path);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    // The picture, read the first time; null when it cannot be read.
    const QImage &picture(const QSize &size);

    QString path_;
    QImage picture_;
    bool read_ = false;
};

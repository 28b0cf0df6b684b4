/*
 * Serves an image file as an icon: the file is read once, at the first size request, then scaled
 * down, never up, to each requested size. Non-normal modes get the style's generated variant of
 * the pixmap, and paint draws it centred at the device pixel ratio.
 */
#include "picturefileiconengine.h"

#include "model/regularfile.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

PictureFileIconEngine::PictureFileIconEngine(const QString &path) : path_(path) {}

QIcon PictureFileIconEngine::icon(const QString &path)
{
    return QIcon(new PictureFileIconEngine(path));
}

const QImage &PictureFileIconEngine::picture(const QSize &size)
{
    // read_ is set before the read, so a file that fails to load stays a null image and is not
    // read again; later sizes reuse the first read.
    if (!read_) {
        read_ = true;
        picture_ = readImageFile(path_, size);
    }
    return picture_;
}

QSize PictureFileIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    const QImage &image = picture(size);
    if (image.isNull())
        return QSize();
    // Never larger than the picture, as Qt's icons of files.
    const QSize own = image.size();
    // A 64x48 picture asked for 32x32 gives 32x24; asked for 128x128 it stays 64x48.
    return own.width() <= size.width() && own.height() <= size.height() ? own
                                                                          : own.scaled(size, Qt::KeepAspectRatio);
}

QPixmap PictureFileIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const QSize shown = actualSize(size, mode, state);
    if (shown.isEmpty())
        return QPixmap();
    QPixmap result = QPixmap::fromImage(picture_.size() == shown
                                            ? picture_
                                            : picture_.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // generatedIconPixmap needs a widget application; under a plain QGuiApplication the unstyled
    // pixmap is returned.
    if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QStyleOption option;
        option.palette = QApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, result, &option);
        if (!generated.isNull())
            result = generated;
    }
    return result;
}

void PictureFileIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The request is in device pixels: a 32x32 rect at ratio 2 asks for 64x64; a 40x30 result is
    // 20x15 logical, drawn 6 and 8.5 in.
    QPixmap shown = pixmap(rect.size() * ratio, mode, state);
    if (shown.isNull())
        return;
    shown.setDevicePixelRatio(ratio);
    const QSizeF logical = shown.deviceIndependentSize();
    const QPointF at(rect.x() + (rect.width() - logical.width()) / 2, rect.y() + (rect.height() - logical.height()) / 2);
    painter->drawPixmap(at, shown);
}

QIconEngine *PictureFileIconEngine::clone() const
{
    return new PictureFileIconEngine(*this);
}

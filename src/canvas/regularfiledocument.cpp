#include "regularfiledocument.h"

#include "model/regularfile.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QUrl>

#include <QtCore/private/qdataurl_p.h>

namespace {

// The picture a "data:" URL holds, decoded as Qt's own documents decode it (a drawing in it
// is read by the rule of every picture: it could name files).
QImage dataPicture(const QUrl &name)
{
    QString mimeType;
    QByteArray payload;
    return qDecodeDataUrl(name, mimeType, payload) ? readImageData(payload) : QImage();
}

QImage pictureNamed(const QUrl &name)
{
    const QString scheme = name.scheme().toLower();
    if (scheme == QLatin1String("data"))
        return dataPicture(name);
    // A host names another computer (a Windows share): nothing is fetched from there.
    if (!name.host().isEmpty())
        return QImage();
    if (scheme == QLatin1String("qrc"))
        return readImageFile(QLatin1Char(':') + name.path());
    if (scheme == QLatin1String("file"))
        return readImageFile(name.toLocalFile());
    if (scheme.isEmpty()) {
        // "plan#2.png" and "a?b.png" read as a URL lose their end: the name as written is a
        // file name too, as Qt's own documents try it.
        const QImage picture = readImageFile(name.path());
        if (!picture.isNull() || !(name.hasQuery() || name.hasFragment()))
            return picture;
        QString written = name.path();
        if (name.hasQuery())
            written += QLatin1Char('?') + name.query(QUrl::FullyDecoded);
        if (name.hasFragment())
            written += QLatin1Char('#') + name.fragment(QUrl::FullyDecoded);
        return readImageFile(written);
    }
    // A drive letter ("C:/plan.png") reads as a scheme of one letter.
    if (scheme.size() == 1)
        return readImageFile(name.toString());
    return QImage();
}

} // namespace

RegularFileDocument::RegularFileDocument(QObject *parent) : QTextDocument(parent) {}

QVariant RegularFileDocument::resourceFor(int type, const QUrl &name)
{
    if (type != ImageResource)
        return QString();
    // An empty picture rather than none: Qt would open the name itself and draw its "missing
    // picture" sign.
    const QImage picture = pictureNamed(name);
    if (!picture.isNull())
        return QPixmap::fromImage(picture);
    QPixmap nothing(1, 1);
    nothing.fill(Qt::transparent);
    return nothing;
}

QVariant RegularFileDocument::loadResource(int type, const QUrl &name)
{
    const QVariant resource = resourceFor(type, name);
    // Read once: the document asks again at every paint.
    addResource(type, name, resource);
    return resource;
}

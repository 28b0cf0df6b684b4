/*
 * Tells a write that ran out of room apart from other failures: first by errno, then by the
 * volume's free space.
 */
#include "storeerrors.h"

#include <QStorageInfo>

#include <cerrno>

bool isDiskFull(int errorNumber, const QString &dir, qint64 needed)
{
    if (errorNumber == ENOSPC || errorNumber == EFBIG)
        return true;
#ifdef EDQUOT
    if (errorNumber == EDQUOT)
        return true;
#endif
    const QStorageInfo volume(dir);
    // An invalid volume, or an unknown (negative) free space, never counts as full.
    return volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < needed;
}

QString diskFullDetail()
{
    return QStringLiteral("disk is full");
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}


#include "storeerrors.h"

#include <QCoreApplication>
#include <QStorageInfo>

#include <cerrno>

namespace {

QString storeErrorsTr(const char *text)
{
    return QCoreApplication::translate("StoreErrors", text);
}

struct Known
{
    const char *driverText; // as SQLite words it (sqlite3_errstr)
    const char *sentence;
};

// The SQLite texts are stable across its versions: they are its result codes' descriptions.
const Known kKnown[] = {
    {"file is not a database",
     QT_TRANSLATE_NOOP("StoreErrors", "Ce fichier n'est pas un projet Kalvio : choisissez le fichier "
                                      "« .kalvio.db » d'un projet.")},
    {"attempt to write a readonly database",
     QT_TRANSLATE_NOOP("StoreErrors", "Le dossier du projet est en lecture seule : Kalvio ne peut pas y "
                                      "écrire. Enregistrez le projet ailleurs avec « Enregistrer sous… ».")},
    {"database disk image is malformed",
     QT_TRANSLATE_NOOP("StoreErrors", "Le fichier du projet est endommagé : ouvrez une copie de sauvegarde "
                                      "du projet.")},
    {"unable to open database file",
     QT_TRANSLATE_NOOP("StoreErrors", "Le fichier du projet ne peut pas être ouvert : vérifiez qu'il existe "
                                      "et que vous avez le droit de le lire et de l'écrire.")},
    // SQLite's words, and those of diskFullDetail().
    {"disk is full", QT_TRANSLATE_NOOP("StoreErrors", "Le disque est plein : libérez de la place puis recommencez.")},
    {"database is locked",
     QT_TRANSLATE_NOOP("StoreErrors", "Le projet est occupé par un autre programme : attendez qu'il ait "
                                      "fini, ou fermez-le, puis recommencez.")},
    {"disk I/O error",
     QT_TRANSLATE_NOOP("StoreErrors", "Le disque n'a pas pu être lu ou écrit : vérifiez le support du "
                                      "projet puis recommencez.")},
};

} // namespace

QString explainStoreError(const QString &detail)
{
    for (const Known &known : kKnown) {
        if (detail.contains(QLatin1String(known.driverText), Qt::CaseInsensitive))
            return storeErrorsTr(known.sentence);
    }
    return QString();
}

bool isDiskFull(int errorNumber, const QString &dir, qint64 needed)
{
    if (errorNumber == ENOSPC || errorNumber == EFBIG)
        return true;
#ifdef EDQUOT
    if (errorNumber == EDQUOT)
        return true;
#endif
    const QStorageInfo volume(dir);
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

QString withStoreExplanation(const QString &detail)
{
    const QString sentence = explainStoreError(detail);
    if (sentence.isEmpty())
        return detail;
    return sentence + QStringLiteral("\n\n") + detail;
}

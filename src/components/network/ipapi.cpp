/*
 * Turns a failure message from the IP-information service into a French sentence for the user. The
 * caller's fallback is used when the message is not recognised, and the service's own message is
 * appended.
 */
#include "ipapi.h"

#include <QCoreApplication>

QString ipApiFailureSentence(const QString &message)
{
    // Compared trimmed and lowercased, so "Private Range " matches.
    const QString m = message.trimmed().toLower();
    if (m == QLatin1String("private range"))
        return QCoreApplication::translate("IpApi", "Adresse d'un réseau privé : le service n'en sait rien");
    if (m == QLatin1String("reserved range"))
        return QCoreApplication::translate("IpApi", "Adresse d'une plage réservée (non routée sur Internet) : le "
                                                    "service n'en sait rien");
    if (m == QLatin1String("invalid query"))
        return QCoreApplication::translate("IpApi", "Adresse refusée par le service (requête invalide)");
    return QString();
}

QString ipApiFailureText(const QString &message, const QString &fallback)
{
    QString text = ipApiFailureSentence(message);
    if (text.isEmpty())
        text = fallback;
    // For example, "private range" gives the private-network sentence, then " — private range"; an
    // empty message leaves only the sentence or the fallback.
    const QString detail = message.simplified();
    if (!detail.isEmpty())
        text += QStringLiteral(" — ") + detail;
    return text;
}

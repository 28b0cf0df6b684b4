/*
 * Reads the AS number of an AS node in two forms. asnFromNode gives the display text from its
 * "asn" attribute, and normaliseAsn reduces an AS text to the digits that are sent; both fall back
 * on firstDigitRun. asAttributes builds the pairs written for an AS.
 */
#include "asnumber.h"

#include "components/nodeattributes.h"

#include <QRegularExpression>

QString firstDigitRun(const QString &text)
{
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    // No match gives an empty string, so callers test isEmpty rather than hasMatch.
    return digits.match(text).captured(0);
}

QString asnFromNode(const QList<Attribute> &attrs)
{
    QString text;
    for (const Attribute &a : attrs) {
        if (equalsTrimmed(a.key, QStringLiteral("asn")) && !a.value.trimmed().isEmpty()) {
            text = a.value.trimmed();
            break;
        }
    }
    if (text.isEmpty())
        return text;
    // Example: " 13335 " becomes "AS13335", while a value without digits such as "x" stays as it
    // is; "as 64500" keeps its digits and only gets its prefix upper-cased below.
    if (!text.startsWith(QLatin1String("AS"), Qt::CaseInsensitive)) {
        const QString digits = firstDigitRun(text);
        if (!digits.isEmpty())
            text = QStringLiteral("AS") + digits;
    }
    if (text.startsWith(QLatin1String("as"), Qt::CaseInsensitive))
        text.replace(0, 2, QStringLiteral("AS"));
    return text;
}

QString normaliseAsn(const QString &asText)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*AS\\s*([0-9]+)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Example: "as 13335" gives "13335"; "ASN 13335" fails the whole pattern and falls back to the
    // first digit run, also "13335".
    const QRegularExpressionMatch m = whole.match(asText);
    if (m.hasMatch())
        return m.captured(1);
    return firstDigitRun(asText);
}

QList<QPair<QString, QString>> asAttributes(const QString &asn, const QString &name, const QString &org)
{
    QList<QPair<QString, QString>> attributes{{QStringLiteral("asn"), asn}};
    if (!name.isEmpty())
        attributes.append({QStringLiteral("asn_name"), name});
    if (!org.isEmpty())
        attributes.append({QStringLiteral("asn_org"), org});
    return attributes;
}

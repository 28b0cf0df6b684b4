/*
 * Checks, normalises and finds the EVM addresses that the components query. A text is first
 * normalised (trimmed, lower-cased, "0x" added to bare hexadecimal) and then kept only when
 * isEvmAddress accepts it. evmAddressFromNode applies this to attribute values under the address
 * keys, and ensureAddressAttribute records an address on a node.
 */
#include "evmaddress.h"

#include "components/nodeattributes.h"
#include "model/node.h"
#include "model/recordids.h"

#include <QRegularExpression>

namespace {

bool isHexDigits(QStringView text)
{
    for (const QChar c : text) {
        // ASCII ranges only: a digit or letter outside ASCII fails.
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

bool isAddressKey(const QString &key)
{
    // The English key and the French key both count.
    const QString k = key.trimmed().toLower();
    return k == QLatin1String("address") || k == QLatin1String("adresse");
}

} // namespace

QString normaliseEvmAddress(const QString &text)
{
    const QString t = text.trimmed();
    // Only the prefix and the length are checked here; queryableEvmAddress then checks the digits.
    if (t.startsWith(QLatin1String("0x")) && t.size() == 42)
        return t.toLower();
    static const QRegularExpression bare(QStringLiteral("^([0-9a-fA-F]{40})$"));
    const QRegularExpressionMatch match = bare.match(t);
    if (match.hasMatch())
        return QStringLiteral("0x") + match.captured(1).toLower();
    return QString();
}

bool isEvmAddress(const QString &text)
{
    // The "0x" is case-sensitive, so "0X" fails.
    return text.size() == 42 && text.startsWith(QLatin1String("0x")) && isHexDigits(QStringView(text).mid(2));
}

QString queryableEvmAddress(const QString &text)
{
    const QString address = normaliseEvmAddress(text);
    return isEvmAddress(address) ? address : QString();
}

QString evmAddressFromNode(const QList<Attribute> &attributes)
{
    for (const Attribute &a : attributes) {
        if (!isAddressKey(a.key))
            continue;
        const QString address = queryableEvmAddress(a.value);
        if (!address.isEmpty())
            return address;
    }
    return QString();
}

void ensureAddressAttribute(Node &node, const QString &address)
{
    appendAttributeOnce(node, QStringLiteral("adresse"), address);
}

/*
 * Converts and checks Solana values. lamportsToSol formats integers as SOL with unsigned
 * arithmetic. jsonInt64 and solToLamports read JSON values into qint64, passing doubles through
 * fromDouble, which refuses any value that a cast to qint64 could not hold. The address and
 * signature checks are anchored regular expressions, each built once.
 */
#include "solanavalues.h"

#include <QJsonValue>
#include <QVariant>
#include <QRegularExpression>

#include <cmath>

namespace {

// 2^63: the first double beyond the qint64 range (its negation is the smallest qint64).
constexpr double kInt64Bound = 9223372036854775808.0;

std::optional<qint64> fromDouble(double d)
{
    // 2^63 itself is out of range, while -2^63 is the smallest qint64; hence ">=" on one side and
    // "<" on the other. NaN and infinities fail isfinite.
    if (!std::isfinite(d) || d >= kInt64Bound || d < -kInt64Bound)
        return std::nullopt;
    return qint64(d);
}

} // namespace

QString lamportsToSol(qint64 lamports, int decimals)
{
    // Unsigned magnitude: the smallest qint64 has no positive counterpart.
    const quint64 magnitude = lamports < 0 ? quint64(0) - quint64(lamports) : quint64(lamports);
    const quint64 perSol = quint64(kLamportsPerSol);
    // The remainder is padded to 9 digits: 1500000000 lamports give a whole part of 1 and a
    // fraction of "500000000", which decimals 1 cuts to "5".
    QString fraction = QStringLiteral("%1").arg(magnitude % perSol, 9, 10, QLatin1Char('0'));
    if (decimals >= 0 && decimals <= 8)
        fraction.truncate(decimals);
    QString text = QString::number(magnitude / perSol);
    // With decimals 0 the fraction is empty, so no point is written.
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return lamports < 0 ? QLatin1Char('-') + text : text;
}

bool isBase58Address(const QString &text)
{
    static const QRegularExpression address(QStringLiteral("^[1-9A-HJ-NP-Za-km-z]{32,48}$"));
    return address.match(text.trimmed()).hasMatch();
}

QString normaliseSolAddress(const QString &text)
{
    return isBase58Address(text) ? text.trimmed() : QString();
}

bool isBase58Signature(const QString &text)
{
    static const QRegularExpression signature(QStringLiteral("^[1-9A-HJ-NP-Za-km-z]+$"));
    return signature.match(text).hasMatch();
}

std::optional<qint64> jsonInt64(const QJsonValue &value)
{
    if (value.isDouble()) {
        // A JSON integer within the range is held exactly: through a double it would lose the
        // digits past 2^53.
        const QVariant exact = value.toVariant();
        // toVariant gives a LongLong for an integer held exactly; any other number goes the double
        // way, which checks for a fraction and for the range.
        if (exact.typeId() == QMetaType::LongLong)
            return exact.toLongLong();
        const double d = value.toDouble();
        if (std::trunc(d) != d)
            return std::nullopt;
        return fromDouble(d);
    }
    if (value.isString()) {
        bool ok = false;
        // Read in base 10 after trimming, so "+5" and "-5" read but "5.0" does not.
        const qint64 n = value.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<qint64> solToLamports(const QJsonValue &value)
{
    double sol = 0;
    if (value.isDouble()) {
        sol = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        sol = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // std::round sends halves away from zero (2.5 lamports become 3, and -2.5 become -3) before
    // fromDouble checks the range.
    return fromDouble(std::round(sol * double(kLamportsPerSol)));
}

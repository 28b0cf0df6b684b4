/*
 * Does decimal-text arithmetic and builds labels for EVM amounts, with no fixed-width integers, so
 * any wei value fits. weiToDecimal moves the decimal point of a digit string 18 places and cuts
 * the result to 8 decimals. multiplyDecimal multiplies digit strings exactly. shortenMiddle,
 * transactionMethod and applyLabelTemplate build the texts of a label.
 */
#include "evmamounts.h"

#include "model/wholecharacters.h"

#include <QList>

namespace {

constexpr int kWeiDecimals = 18;
constexpr int kShownDecimals = 8;

QString withoutLeadingZeros(const QString &digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    // All zeros, or an empty text, gives "0" rather than an empty string.
    return first == digits.size() ? QStringLiteral("0") : digits.mid(first);
}

} // namespace

bool isDecimalDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString weiToDecimal(const QString &wei)
{
    const QString digits = withoutLeadingZeros(wei);
    // 18 digits or fewer is below one ether, so the text is left-padded to 18 and then cut: "5"
    // gives "0.00000000", and "123456789012345678" gives "0.12345678".
    if (digits.size() <= kWeiDecimals) {
        const QString padded = digits.rightJustified(kWeiDecimals, QLatin1Char('0'));
        return QStringLiteral("0.") + padded.left(kShownDecimals);
    }
    // With 20 digits, the first 2 form the whole part and the next 8 follow the point; the rest
    // are dropped.
    const qsizetype whole = digits.size() - kWeiDecimals;
    return digits.left(whole) + QLatin1Char('.') + digits.mid(whole, kShownDecimals);
}

QString multiplyDecimal(const QString &a, const QString &b)
{
    const QString x = a.isEmpty() ? QStringLiteral("0") : a;
    const QString y = b.isEmpty() ? QStringLiteral("0") : b;
    // Schoolbook, least significant digit first.
    QList<int> product(x.size() + y.size(), 0);
    for (qsizetype i = x.size() - 1; i >= 0; --i) {
        const int dx = x.at(i).unicode() - '0';
        int carry = 0;
        qsizetype k = 0;
        for (qsizetype j = y.size() - 1; j >= 0; --j, ++k) {
            // Place of this digit pair, counted from the least significant end.
            const qsizetype at = (x.size() - 1 - i) + k;
            const int sum = product[at] + dx * (y.at(j).unicode() - '0') + carry;
            product[at] = sum % 10;
            carry = sum / 10;
        }
        qsizetype at = (x.size() - 1 - i) + k;
        // A carry left after the row goes into the places above it; it stays in range because of
        // the size bound.
        while (carry > 0) {
            const int sum = product[at] + carry;
            product[at] = sum % 10;
            carry = sum / 10;
            ++at;
        }
    }
    QString text;
    text.reserve(product.size());
    for (qsizetype i = product.size() - 1; i >= 0; --i)
        text += QChar(char16_t(u'0' + product[i]));
    return withoutLeadingZeros(text);
}

QString shortenMiddle(const QString &text)
{
    if (text.size() <= 12)
        return text;
    return firstCharacters(text, 6) + QChar(0x2026) + lastCharacters(text, 6);
}

QString transactionMethod(const QString &input)
{
    if (!input.startsWith(QLatin1String("0x")) || input.size() < 10)
        return QString();
    return firstCharacters(input, 10);
}

QString applyLabelTemplate(const QString &labelTemplate, const QString &amount, const QString &hashShort,
                           const QString &fee, const QString &symbol)
{
    QString label = labelTemplate;
    label.replace(QStringLiteral("%AMOUNT_BNB"), amount);
    label.replace(QStringLiteral("%GAS_FEE_BNB"), fee);
    // The longer "_BNB" names are replaced first; replacing "%AMOUNT" first would leave "_BNB"
    // behind from "%AMOUNT_BNB".
    label.replace(QStringLiteral("%AMOUNT"), amount);
    label.replace(QStringLiteral("%GAS_FEE"), fee);
    label.replace(QStringLiteral("%SYMBOL"), symbol);
    label.replace(QStringLiteral("%TXHASH_SHORT"), hashShort);
    return label;
}

/*
 * Reads the members of REST request bodies: it coerces texts, refuses sizes, coordinates, widths
 * and dates that fail its checks, and turns JSON values into attribute texts and variants. Since
 * QJsonDocument turns every number into a double, a small scanner rereads the raw body and keeps
 * each number's written text by member path. apiNumberText and apiAttributeValue take that text to
 * keep every digit of long integers. apiJsonText works on the raw bytes before parsing, and the
 * scanner expects a text that QJsonDocument accepted.
 */
#include "apibodyrules.h"

#include "model/edge.h"
#include "model/sqlvalues.h"
#include "model/stixvalues.h"
#include "model/validityrange.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The empty text, never a null one: the store writes a null text as SQL NULL, while the window
// stores empty labels and types as empty texts.
QString apiTrimmedText(const QJsonValue &value)
{
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    return text.isNull() ? QStringLiteral("") : text;
}

QString apiText(const QJsonValue &value)
{
    const QString text = value.isString() ? value.toString() : QString();
    return text.isNull() ? QStringLiteral("") : text;
}

QByteArray apiJsonText(const QByteArray &json)
{
    // These three bytes are the UTF-8 form of U+FEFF; only one leading copy is dropped.
    static const QByteArray mark("\xEF\xBB\xBF");
    QByteArray text = json.startsWith(mark) ? json.mid(mark.size()) : json;
    // Anywhere else U+FEFF is inside a string, or the text is no JSON either way.
    return text.contains(mark) ? text.replace(mark, QByteArrayLiteral("\\ufeff")) : text;
}

namespace {

// Walks a JSON text that QJsonDocument accepted; stops quietly at anything else.
class WrittenNumbers
{
public:
    // Only a reference is kept, so the array must outlive the scanner; apiWrittenNumbers scans at
    // once.
    explicit WrittenNumbers(const QByteArray &text) : s_(text) {}

    QMap<QStringList, QString> scan()
    {
        // A document that is an array or a scalar gives an empty map.
        space();
        if (peek() == '{')
            object({});
        return found_;
    }

private:
    // Members of objects down to this depth are looked at; deeper values are passed over.
    static constexpr int kDepth = 2;

    char peek() const { return i_ < s_.size() ? s_.at(i_) : '\0'; }
    void space()
    {
        while (i_ < s_.size() && (s_.at(i_) == ' ' || s_.at(i_) == '\t' || s_.at(i_) == '\n' || s_.at(i_) == '\r'))
            ++i_;
    }
    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    // The string at the cursor, decoded; the cursor after its closing quote.
    QString string()
    {
        QString out;
        ++i_; // opening quote
        qsizetype from = i_;
        while (i_ < s_.size() && s_.at(i_) != '"') {
            if (s_.at(i_) != '\\') {
                ++i_;
                continue;
            }
            // Plain bytes are copied in runs between escapes and decoded as UTF-8, so a multi-byte
            // character is never split.
            out += QString::fromUtf8(s_.constData() + from, i_ - from);
            const char escaped = i_ + 1 < s_.size() ? s_.at(i_ + 1) : '\0';
            i_ += 2;
            switch (escaped) {
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'u': {
                char16_t code = 0;
                for (int k = 0; k < 4 && i_ < s_.size(); ++k, ++i_)
                    code = char16_t(code * 16 + std::max(0, hexDigit(s_.at(i_))));
                out += QChar(code); // a surrogate pair comes as two escapes
                break;
            }
            default: out += QLatin1Char(escaped); break;
            }
            from = i_;
        }
        if (from < s_.size())
            out += QString::fromUtf8(s_.constData() + from, std::min(i_, s_.size()) - from);
        ++i_; // closing quote
        return out;
    }
    // Passes over the value at the cursor, however deep.
    void skip()
    {
        // Strings are passed by string(), so brackets inside them do not count: in [1,{"x":"]"}]
        // the quoted ] leaves the depth at 1.
        int depth = 0;
        do {
            space();
            const char c = peek();
            if (c == '"') {
                string();
            } else if (c == '{' || c == '[') {
                ++depth;
                ++i_;
            } else if (c == '}' || c == ']') {
                --depth;
                ++i_;
            } else if (c == '\0') {
                return;
            } else {
                // At depth 0 a scalar such as true or -12.5 is consumed whole; inside brackets one
                // character goes per round.
                ++i_;
                // Separators and the letters and digits of scalars.
                while (depth == 0 && i_ < s_.size() && !std::strchr(",}] \t\r\n", s_.at(i_)))
                    ++i_;
            }
        } while (depth > 0 && i_ < s_.size());
    }
    void object(const QStringList &path)
    {
        ++i_; // '{'
        for (;;) {
            space();
            if (peek() != '"')
                break; // '}' of an empty object, or not JSON
            // Each member's path is the parent's path plus its decoded name, as {"attrs", "asn"}.
            QStringList member = path;
            member.append(string());
            space();
            // The ':' is assumed, since the text was already accepted as JSON.
            ++i_; // ':'
            space();
            value(member);
            space();
            if (peek() != ',')
                break;
            ++i_;
        }
        ++i_; // '}'
    }
    void value(const QStringList &path)
    {
        const char c = peek();
        if (c == '-' || (c >= '0' && c <= '9')) {
            const qsizetype from = i_;
            // The number's text is kept exactly, as "-1.5e3" or all 19 digits of a long
            // identifier.
            while (i_ < s_.size() && std::strchr("+-.eE0123456789", s_.at(i_)))
                ++i_;
            found_.insert(path, QString::fromLatin1(s_.constData() + from, i_ - from));
        } else if (c == '{' && path.size() < kDepth) {
            // Objects are entered only at paths of size 0 and 1, so in {"a":{"b":{"c":1}}} the
            // value of "b" is skipped and "c" is never recorded. Removing first drops a number
            // that an earlier member of the same name left, since the last member counts.
            found_.remove(path);
            object(path);
        } else {
            found_.remove(path); // a repeated name whose last value is no number
            skip();
        }
    }

    const QByteArray &s_;
    qsizetype i_ = 0;
    QMap<QStringList, QString> found_;
};

// An optional minus and then at least one digit: "-42" passes, while "-", "1.0" and "1e3" do not.
bool isWholeLiteral(const QString &written)
{
    const qsizetype from = written.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (written.size() <= from)
        return false;
    return std::all_of(written.cbegin() + from, written.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whole numbers that a double holds exactly, and so every digit of.
constexpr double kExactWhole = 9007199254740992.0; // 2^53

bool isExactWhole(double value)
{
    // 2^53 itself fails the test and goes to the general format, like 1.5 or 1e300.
    return std::isfinite(value) && std::trunc(value) == value && std::abs(value) < kExactWhole;
}

} // namespace

bool apiPointRefused(const QJsonObject &body, const char *key)
{
    const QJsonValue point = body.value(QLatin1String(key));
    if (!point.isObject())
        return false;
    const QJsonObject xy = point.toObject();
    for (const char *axis : {"x", "y"}) {
        const QJsonValue v = xy.value(QLatin1String(axis));
        // A missing or non-number axis passes; only numbers are checked.
        if (v.isDouble() && !(std::abs(v.toDouble()) <= kApiMaxCoordinate))
            return true;
    }
    return false;
}

bool apiGeometryRefused(const QJsonObject &body)
{
    const QJsonValue size = body.value(QLatin1String("size"));
    // 0 and -5 are refused, 100 passes, and 100.5 is refused.
    if (size.isDouble() && !(size.toDouble() > 0 && size.toDouble() <= kApiMaxNodeSize))
        return true;
    return apiPointRefused(body, "pos");
}

bool apiTextRefused(const QJsonObject &body, const char *key)
{
    // A present null counts as refused, so {"label":null} is refused while an absent label is not.
    return body.contains(QLatin1String(key)) && !body.value(QLatin1String(key)).isString();
}

bool apiTextsRefused(const QJsonObject &body, std::initializer_list<const char *> keys)
{
    return std::any_of(keys.begin(), keys.end(), [&body](const char *key) { return apiTextRefused(body, key); });
}

bool apiLabelAndTypeRefused(const QJsonObject &body)
{
    return apiTextsRefused(body, {"label", "type"});
}

bool apiWidthRefused(const QJsonObject &body)
{
    const QJsonValue width = body.value(QLatin1String("width"));
    return width.isDouble() && !(width.toDouble() > 0 && width.toDouble() <= kMaxEdgeWidth);
}

bool apiEdgeFieldsRefused(const QJsonObject &body)
{
    return apiLabelAndTypeRefused(body) || apiWidthRefused(body);
}

bool apiValidityRefused(const QJsonObject &body)
{
    const QJsonValue validity = body.value(QLatin1String("validity"));
    if (!validity.isObject())
        return false;
    const QJsonObject range = validity.toObject();
    for (const char *end : {"start", "end"}) {
        // An absent end is allowed, like null or the empty text.
        if (!range.contains(QLatin1String(end)))
            continue;
        const QJsonValue value = range.value(QLatin1String(end));
        if (!(value.isNull() || (value.isString() && (value.toString().isEmpty() || apiDate(value)))))
            return true;
    }
    return false;
}

QMap<QStringList, QString> apiWrittenNumbers(const QByteArray &body)
{
    return WrittenNumbers(body).scan();
}

QString apiNumberText(double value, const QString &written)
{
    // A whole literal is returned as written, so "12345678901234567890" keeps all 20 digits.
    if (isWholeLiteral(written))
        return written;
    // A whole value written otherwise, as "1e3" or "2.0", comes out as "1000" or "2".
    if (isExactWhole(value))
        return QString::number(qint64(value));
    // Otherwise the shortest round-trip text is used: 0.1 gives "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString apiAttributeText(const QJsonValue &value, const QString &written)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return apiNumberText(value.toDouble(), written);
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
    case QJsonValue::Object: return compactJson(value);
    // Null and absence give the null text, not the "" of apiText.
    default: return QString();
    }
}

QVariant apiAttributeValue(const QJsonValue &value, const QString &written)
{
    if (value.isArray() || value.isObject())
        return compactJson(value);
    if (value.isUndefined())
        return QVariant();
    if (value.isDouble()) {
        if (isWholeLiteral(written)) {
            bool fits = false;
            // toLongLong fails on overflow, so "99999999999999999999" stays text instead of losing
            // digits.
            const qlonglong whole = written.toLongLong(&fits);
            return fits ? QVariant(whole) : QVariant(written);
        }
        // A whole value not written as a whole literal, as "1e3", becomes the integer 1000.
        if (isExactWhole(value.toDouble()))
            return QVariant(qlonglong(value.toDouble()));
    }
    return value.toVariant();
}

std::optional<QDateTime> apiDate(const QJsonValue &value)
{
    const QDateTime date = readIsoInstant(apiText(value));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QColor apiColor(const QJsonValue &value)
{
    // A non-string value reaches colorFromText as the empty text.
    return colorFromText(apiText(value));
}

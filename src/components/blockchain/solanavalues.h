#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QJsonValue;

// Formats and checks of the Solana component: addresses, signatures and amounts.

// One SOL in lamports.
constexpr qint64 kLamportsPerSol = 1000000000;

// `lamports` as SOL: integer part, "." and the 9-digit fraction cut (not rounded) to `decimals`
// digits when 0 to 8 (no "." for 0), all 9 otherwise; "-" in front of a negative amount, even
// one that shows as zero. Covers the whole qint64 range.
QString lamportsToSol(qint64 lamports, int decimals);

// The trimmed text is 32 to 48 characters of the Base58 alphabet (no 0, O, I, l).
bool isBase58Address(const QString &text);
// The trimmed text when it is an address, else empty.
QString normaliseSolAddress(const QString &text);
// A transaction signature as the component sends it in a path: Base58 characters only, at
// least one (nothing that could change the path or the query).
bool isBase58Signature(const QString &text);

// A JSON value read as a 64-bit integer, every digit kept: a whole number (a JSON number
// without fraction, or a text of decimal digits with an optional sign) within the qint64 range;
// anything else, a fraction, infinity or a value beyond the range, gives nothing.
std::optional<qint64> jsonInt64(const QJsonValue &value);
// An amount of SOL (a JSON number, or a text holding a number) in lamports, rounded to the
// nearest with halves away from zero; nothing when it does not read, is not finite or falls
// outside the qint64 range.
std::optional<qint64> solToLamports(const QJsonValue &value);

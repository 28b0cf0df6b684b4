#pragma once

#include <QString>

// Amounts and labels of EVM transactions, computed on decimal text without width limit: wei
// values beyond 64 bits convert exactly.

// True when `text` is one or more ASCII decimal digits.
bool isDecimalDigits(const QString &text);

// A whole number of wei as ether with 8 decimals, cut (never rounded): "1234567890123456789"
// gives "1.23456789", "" and "000" give "0.00000000". The digits are not checked: callers do.
QString weiToDecimal(const QString &wei);

// The exact product of two decimal digit strings, without leading zeros ("0" when nothing is
// left); an empty factor counts as "0".
QString multiplyDecimal(const QString &a, const QString &b);

// A text longer than 12 characters as its first 6, "…" and its last 6; shorter ones unchanged.
// A character beyond U+FFFF cut by either end is left out whole (firstCharacters).
QString shortenMiddle(const QString &text);

// The method of a transaction from its trimmed "input": its first 10 characters (the function
// selector) when it begins with "0x" and has at least 10, else empty; never half a character.
QString transactionMethod(const QString &input);

// `labelTemplate` with "%AMOUNT_BNB", "%GAS_FEE_BNB", "%AMOUNT", "%GAS_FEE", "%SYMBOL" and
// "%TXHASH_SHORT" replaced in this order, everywhere, case-sensitively.
QString applyLabelTemplate(const QString &labelTemplate, const QString &amount, const QString &hashShort,
                           const QString &fee, const QString &symbol);

#pragma once

#include <QString>

// What the IP-information service (ip-api.com by default) means by the messages of its
// "status": "fail" answers.

// The French sentence for one of its documented messages ("private range", "reserved range",
// "invalid query"), case ignored; empty for any other message.
QString ipApiFailureSentence(const QString &message);

// `fallback` unless the message is one of those, then " — " and the service's message when it
// has one.
QString ipApiFailureText(const QString &message, const QString &fallback);

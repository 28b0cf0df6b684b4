#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

enum class ApiKeyRole : std::int32_t {
    Read = 0,
    Write = 1,
    Admin = 2,
};

// "read", "write" or "admin"; "read" for any other value.
QString apiRoleName(ApiKeyRole role);
// Trimmed, lower-cased; anything but "write" and "admin" reads as Read.
ApiKeyRole apiRoleFromName(const QString &name);

struct ApiKey
{
    QString key;
    ApiKeyRole role = ApiKeyRole::Read;
    QDateTime createdAt;
    std::optional<QDateTime> lastUsed;
};

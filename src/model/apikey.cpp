/*
 * Converts API key roles to and from lowercase names, so " ADMIN " reads as Admin; unknown roles
 * and names fall back to read.
 */
#include "apikey.h"

QString apiRoleName(ApiKeyRole role)
{
    switch (role) {
    case ApiKeyRole::Write: return QStringLiteral("write");
    case ApiKeyRole::Admin: return QStringLiteral("admin");
    default: return QStringLiteral("read");
    }
}

ApiKeyRole apiRoleFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("write"))
        return ApiKeyRole::Write;
    if (n == QLatin1String("admin"))
        return ApiKeyRole::Admin;
    return ApiKeyRole::Read;
}

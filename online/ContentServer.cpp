/*
 * Joins list addresses as plain text, taking the file name exactly as given.
 */
#include "online/ContentServer.h"

namespace ContentServer {

QString defaultBase()
{
    return QStringLiteral(SORVAND_CONTENT_SERVER);
}

QString listAddress(const QString &base, const QString &fileName)
{
    QString root = base;
    // Base "a//" is cut to "a", so file "f" gives "a/Sorvand/f".
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root + QLatin1String("/Sorvand/") + fileName;
}

} // namespace ContentServer

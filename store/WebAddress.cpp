#include "store/WebAddress.h"

namespace WebAddress {

bool isWeb(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace WebAddress

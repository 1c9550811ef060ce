/*
 * Hands out a string fixed at compile time; changing it takes a rebuild.
 */
#include "store/ContentKey.h"

namespace ContentKey {

QString builtIn()
{
    return QStringLiteral(SORVAND_CONTENT_KEY);
}

} // namespace ContentKey

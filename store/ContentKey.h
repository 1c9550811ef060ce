#pragma once

#include <QString>

// The publisher's public key the program was built with (SORVAND_CONTENT_KEY),
// the base64 line of a minisign public key. Empty in a build for a trusted
// local server: lists are then taken unsigned, as they come.
namespace ContentKey {

QString builtIn();
inline bool isConfigured()
{
    return !builtIn().isEmpty();
}

} // namespace ContentKey

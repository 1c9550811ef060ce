#pragma once

#include <QUrl>

// Addresses from list files, user records and redirects are outside input:
// only plain web addresses may be fetched or handed to the browser.
namespace WebAddress {

// True for an http or https address that names a host.
bool isWeb(const QUrl &address);

} // namespace WebAddress

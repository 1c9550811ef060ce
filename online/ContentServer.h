#pragma once

#include <QString>

// Where the weblog and update lists are fetched from.
namespace ContentServer {

// The base address the program was built with (SORVAND_CONTENT_SERVER).
QString defaultBase();
// The address of the list file `fileName` ("update.xml", "weblogs.xml")
// below `base`.
QString listAddress(const QString &base, const QString &fileName);

} // namespace ContentServer

#pragma once

#include <QString>

// The check of a received list file before it may replace the one in use:
// the list reader keeps what it read before an error, so a cut or broken
// body would otherwise be taken for a shorter list.
namespace ListBody {

// Why the file at `path` is not one well-formed list document, up to its
// end and without a document type declaration; empty when it is.
QString refusal(const QString &path);

} // namespace ListBody

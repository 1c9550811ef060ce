#pragma once

#include <QString>

// SHA-256 digests of files, as the lists give them: 64 lower-case hex digits.
namespace FileDigest {

// The digest of the file `path`, read in pieces; empty when it cannot be read.
QString sha256(const QString &path);

// Whether `text` is a SHA-256 digest in hex (either case).
bool isDigest(const QString &text);

// Whether the file `path` has the digest `expected` (either case). A file
// that cannot be read, or an `expected` that is no digest, never matches.
bool matches(const QString &path, const QString &expected);

} // namespace FileDigest

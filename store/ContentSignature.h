#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Checks that content was signed by its publisher: minisign's key and
// signature files (Ed25519 through libsodium), in both of the forms the
// tool writes, the plain one over the file and the prehashed one over its
// BLAKE2b-512 digest. Both inputs come from outside and are only parsed.
namespace ContentSignature {

inline constexpr int KeyIdBytes = 8;

// A publisher's public key: the line "RW..." of a minisign public key file.
struct PublicKey
{
    QByteArray id;
    QByteArray key;
};

// The key of `line` (surrounding blanks allowed), or nothing when it is not
// a minisign Ed25519 public key.
std::optional<PublicKey> parseKey(const QString &line);

enum class Status {
    Ok,
    Malformed, // not the four lines of a minisign signature
    UnknownAlgorithm, // neither "Ed" nor "ED"
    OtherKey, // made with another key than the one given
    BadSignature, // the content is not what was signed
    BadTrustedComment // the trusted comment is not what was signed
};

struct Verdict
{
    Status status = Status::Malformed;
    // The trusted comment's text, set once its global signature verified.
    QString trustedComment;
    bool ok() const { return status == Status::Ok; }
};

// Whether `signature` (the bytes of a .minisig file) signs `content` with `key`.
Verdict verify(const QByteArray &content, const QByteArray &signature, const PublicKey &key);

// The trusted comment of the signature file `signature`, read but not
// verified: for a signature that was verified when it was kept.
std::optional<QString> unverifiedTrustedComment(const QByteArray &signature);

// The signing time a trusted comment carries ("timestamp:<unix seconds>",
// minisign's own field, separated from the others by tabs), if it has one.
std::optional<qint64> timestamp(const QString &trustedComment);

// What `status` means, for a log or debug line.
QString describe(Status status);

} // namespace ContentSignature

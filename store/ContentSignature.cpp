/*
 * Parses minisign keys and signature files and checks content against them with libsodium.
 * verify() splits the file into its four lines, decodes the two base64 ones to exact sizes,
 * compares algorithm and key id, then checks two signatures: one over the content, one over that
 * signature plus the trusted comment. Each failed step returns at once with its own status, and
 * the comment is handed out only after both checks pass. timestamp() then reads the signing time
 * from that comment.
 */
#include "store/ContentSignature.h"

#include <QList>
#include <QStringList>

#include <sodium.h>

#include <algorithm>

namespace {

constexpr int SignatureBytes = crypto_sign_BYTES;
constexpr int AlgorithmBytes = 2;
// With Ed25519 sizes a key line decodes to 2 + 8 + 32 = 42 bytes and a signature line to 2 + 8 +
// 64 = 74.
constexpr int KeyLineBytes = AlgorithmBytes + ContentSignature::KeyIdBytes + crypto_sign_PUBLICKEYBYTES;
constexpr int SignatureLineBytes = AlgorithmBytes + ContentSignature::KeyIdBytes + SignatureBytes;
// Four short lines; anything much larger is not a signature file.
constexpr int MaxSignatureFileBytes = 4096;

const QByteArray UntrustedPrefix = QByteArrayLiteral("untrusted comment: ");
const QByteArray TrustedPrefix = QByteArrayLiteral("trusted comment: ");

// Refuses stray characters as well as a wrong length, so callers can slice the result at fixed
// offsets without further bounds checks.
std::optional<QByteArray> decode(const QByteArray &base64, int expectedBytes)
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedBytes)
        return std::nullopt;
    return decoded.decoded;
}

bool sodiumReady()
{
    // Safe to call again and from several threads; -1 only when the library
    // cannot start at all.
    return sodium_init() >= 0;
}

// The library is told neither the signature's nor the key's length, so both must already have
// their full size; decode() and the test in verify() see to that.
bool verifyDetached(const QByteArray &signature, const QByteArray &message, const QByteArray &key)
{
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData()))
        == 0;
}

// The null key of length 0 selects plain, unkeyed hashing, and the digest is 64 bytes long.
QByteArray blake2b512(const QByteArray &content)
{
    QByteArray digest(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(content.constData()),
                              static_cast<unsigned long long>(content.size()));
    crypto_generichash_final(&state, reinterpret_cast<unsigned char *>(digest.data()), digest.size());
    return digest;
}

// Accepts LF and CRLF endings. Just one empty part is dropped at the end, so four lines followed
// by an extra blank line count as five and verify() calls the file malformed.
QList<QByteArray> lines(const QByteArray &file)
{
    QList<QByteArray> result = file.split('\n');
    for (QByteArray &line : result) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // The final line break leaves one empty part.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

} // namespace

namespace ContentSignature {

std::optional<PublicKey> parseKey(const QString &line)
{
    const std::optional<QByteArray> bytes = decode(line.trimmed().toLatin1(), KeyLineBytes);
    if (!bytes || !bytes->startsWith("Ed"))
        return std::nullopt;
    // Bytes 0 and 1 are the algorithm, 2 to 9 the key id and 10 to 41 the key.
    return PublicKey{bytes->mid(AlgorithmBytes, KeyIdBytes), bytes->mid(AlgorithmBytes + KeyIdBytes)};
}

Verdict verify(const QByteArray &content, const QByteArray &signature, const PublicKey &key)
{
    Verdict verdict;
    // The status starts as Malformed, so these returns report it also for a key of the wrong size
    // or a library that fails to start.
    if (signature.size() > MaxSignatureFileBytes || key.id.size() != KeyIdBytes
        || key.key.size() != crypto_sign_PUBLICKEYBYTES || !sodiumReady())
        return verdict;
    const QList<QByteArray> parts = lines(signature);
    if (parts.size() != 4 || !parts.at(0).startsWith(UntrustedPrefix) || !parts.at(2).startsWith(TrustedPrefix))
        return verdict;
    const std::optional<QByteArray> signatureLine = decode(parts.at(1), SignatureLineBytes);
    const std::optional<QByteArray> globalSignature = decode(parts.at(3), SignatureBytes);
    if (!signatureLine || !globalSignature)
        return verdict;

    const QByteArray algorithm = signatureLine->left(AlgorithmBytes);
    const bool prehashed = algorithm == "ED";
    if (!prehashed && algorithm != "Ed") {
        verdict.status = Status::UnknownAlgorithm;
        return verdict;
    }
    // Compared before any cryptography, so that a signature made with another key is reported as
    // such and not as changed content.
    if (signatureLine->mid(AlgorithmBytes, KeyIdBytes) != key.id) {
        verdict.status = Status::OtherKey;
        return verdict;
    }
    const QByteArray contentSignature = signatureLine->mid(AlgorithmBytes + KeyIdBytes);
    if (!verifyDetached(contentSignature, prehashed ? blake2b512(content) : content, key.key)) {
        verdict.status = Status::BadSignature;
        return verdict;
    }
    // The trusted comment is signed together with the content's signature,
    // so it cannot be moved onto another file's signature.
    const QByteArray trusted = parts.at(2).mid(TrustedPrefix.size());
    // The signed message is the 64 signature bytes followed by the comment text without its prefix
    // or line ending.
    if (!verifyDetached(*globalSignature, contentSignature + trusted, key.key)) {
        verdict.status = Status::BadTrustedComment;
        return verdict;
    }
    verdict.status = Status::Ok;
    verdict.trustedComment = QString::fromUtf8(trusted);
    return verdict;
}

// Uses the same size limit and line splitting as verify(), so a file that passed there gives the
// same text here.
std::optional<QString> unverifiedTrustedComment(const QByteArray &signature)
{
    if (signature.size() > MaxSignatureFileBytes)
        return std::nullopt;
    const QList<QByteArray> parts = lines(signature);
    if (parts.size() != 4 || !parts.at(2).startsWith(TrustedPrefix))
        return std::nullopt;
    return QString::fromUtf8(parts.at(2).mid(TrustedPrefix.size()));
}

// The first field with the prefix decides: "timestamp:120" gives 120, while "timestamp:+5" or a
// number too large for qint64 gives nothing, even if another such field follows.
std::optional<qint64> timestamp(const QString &trustedComment)
{
    const QLatin1String field("timestamp:");
    const QStringList fields = trustedComment.split(QLatin1Char('\t'));
    for (const QString &each : fields) {
        if (!each.startsWith(field))
            continue;
        const QString digits = each.mid(field.size());
        bool isNumber = false;
        const qint64 seconds = digits.toLongLong(&isNumber);
        // Digits only: no sign, no blanks, no other base.
        const bool plain = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (isNumber && plain)
            return seconds;
        return std::nullopt;
    }
    return std::nullopt;
}

QString describe(Status status)
{
    // There is no default label, so a compiler can warn about a status without a text.
    switch (status) {
    case Status::Ok: return QStringLiteral("signature verified");
    case Status::Malformed: return QStringLiteral("not a minisign signature");
    case Status::UnknownAlgorithm: return QStringLiteral("unknown signature algorithm");
    case Status::OtherKey: return QStringLiteral("signed with another key");
    case Status::BadSignature: return QStringLiteral("the signature does not match the content");
    case Status::BadTrustedComment: return QStringLiteral("the trusted comment does not match its signature");
    }
    return QString();
}

} // namespace ContentSignature

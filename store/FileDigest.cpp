#include "store/FileDigest.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace FileDigest {

QString sha256(const QString &path)
{
    // A FIFO or device would never end.
    if (!QFileInfo(path).isFile())
        return QString();
    QFile file(path);
    // sodium_init() may be called again, from any thread; -1 only when the
    // library cannot start at all.
    if (!file.open(QIODevice::ReadOnly) || sodium_init() < 0)
        return QString();
    // libsodium's SHA-256 takes about half the time of the toolkit's, and a
    // received library of hundreds of megabytes is read whole.
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    QByteArray piece(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(piece.data(), piece.size());
        if (read < 0)
            return QString();
        if (read == 0)
            break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(piece.constData()),
                                  static_cast<unsigned long long>(read));
    }
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char *>(digest.data()));
    return QString::fromLatin1(digest.toHex());
}

bool isDigest(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        // Plain ASCII ranges, because QChar::isDigit() would also accept the digits of other
        // scripts.
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return false;
    }
    return true;
}

bool matches(const QString &path, const QString &expected)
{
    if (!isDigest(expected))
        return false;
    const QString actual = sha256(path);
    return !actual.isEmpty() && actual.compare(expected, Qt::CaseInsensitive) == 0;
}

} // namespace FileDigest

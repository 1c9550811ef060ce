#include "store/FileDigest.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <memory>

namespace FileDigest {

QString sha256(const QString &path)
{
    // A FIFO or device would never end.
    if (!QFileInfo(path).isFile())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // OpenSSL's SHA-256 uses the processor's own SHA instructions where it
    // has them, four times as fast as a portable one: a received library of
    // hundreds of megabytes, or a download of gigabytes, is read whole.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return QString();
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(piece.data(), piece.size());
        if (read < 0)
            return QString();
        if (read == 0)
            break;
        if (EVP_DigestUpdate(context.get(), piece.constData(), size_t(read)) != 1)
            return QString();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

bool isDigest(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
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

/*
 * Hashes a file's content with SHA-256 and compares the result with a digest given as hex text.
 * matches() tests the expected text first, so a malformed digest costs no file read.
 */
#include "store/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace FileDigest {

QString sha256(const QString &path)
{
    // A FIFO or device would never end.
    if (!QFileInfo(path).isFile())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read that fails partway must give no digest, rather than the digest of the bytes read so
    // far.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return QString();
    return QString::fromLatin1(hash.result().toHex());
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

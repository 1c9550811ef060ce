#include "store/PictureFiles.h"

#include <QFile>

#include <algorithm>

namespace PictureFiles {

QStringList nameFilters()
{
    return {QStringLiteral("*.png"), QStringLiteral("*.jpeg"), QStringLiteral("*.jpg")};
}

bool isShown(const QString &fileName)
{
    for (const char *ending : {".png", ".jpg", ".jpeg"}) {
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString cutShort(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the picture cannot be read");
    const QByteArray head = file.read(8);
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The last chunk: its length (0), "IEND" and its check sum.
    const qint64 size = file.size();
    if (head == png) {
        if (size < 20 || !file.seek(size - 12) || file.read(8) != QByteArray("\0\0\0\0IEND", 8))
            return QStringLiteral("the PNG picture ends before its last chunk");
        return QString();
    }
    if (head.startsWith("\xff\xd8")) {
        // The end marker, where a camera may leave a few bytes after it.
        const qint64 tail = std::min<qint64>(size, 4096);
        if (!file.seek(size - tail) || !file.read(tail).contains("\xff\xd9"))
            return QStringLiteral("the JPEG picture ends before its end marker");
        return QString();
    }
    return QString();
}

} // namespace PictureFiles

#include "online/ListBody.h"

#include "store/ListReader.h"

#include <QFile>
#include <QXmlStreamReader>

namespace ListBody {

QString refusal(const QString &path)
{
    const QString broken = QString::fromUtf8("فهرست دریافتی یک سند XML درست و کامل نیست");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > ListReader::MaxFileBytes)
        return broken;
    QXmlStreamReader reader(&file);
    bool element = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A list has no use for declarations, and entities are how a small
        // file grows huge when it is read.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return QString::fromUtf8(
                "فهرست دریافتی تعریف نوع سند یا موجودیت دارد و پذیرفته نمی‌شود");
        element = element || token == QXmlStreamReader::StartElement;
    }
    if (reader.hasError() || !element)
        return broken;
    return QString();
}

} // namespace ListBody

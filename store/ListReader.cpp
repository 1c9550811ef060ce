#include "store/ListReader.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>

namespace ListReader {

QList<ListGroup> parse(const QByteArray &xml)
{
    QList<ListGroup> groups;
    QXmlStreamReader reader(xml);
    int entries = 0;
    bool skippedOrphan = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = reader.name();
        if (element != QLatin1String("root") && element != QLatin1String("Item"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!attributes.hasAttribute(QLatin1String("Name")))
            continue;
        const QString name = attributes.value(QLatin1String("Name")).toString();
        if (element == QLatin1String("root")) {
            groups.append(ListGroup{name, attributes.value(QLatin1String("type")).toString(), {}});
            continue;
        }
        // An item before any group has nowhere to go.
        if (groups.isEmpty()) {
            skippedOrphan = true;
            continue;
        }
        if (++entries > MaxEntries) {
            qDebug() << "list holds more than" << MaxEntries << "entries; the rest is not read";
            return groups;
        }
        groups.last().entries.append(ListEntry{
            name, attributes.value(QLatin1String("url")).toString(),
            attributes.value(QLatin1String("typep")).toString(), attributes.value(QLatin1String("text")).toString(),
            attributes.value(QLatin1String("size")).toString(), attributes.value(QLatin1String("sha256")).toString()});
    }
    if (skippedOrphan)
        qDebug() << "list items before any group were skipped";
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        qDebug() << "list reading stopped at line" << reader.lineNumber() << ":" << reader.errorString();
    return groups;
}

QList<ListGroup> read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray xml = file.read(MaxFileBytes);
    if (!file.atEnd())
        qDebug() << fileName << "is larger than" << MaxFileBytes << "bytes; only its start is read";
    return parse(xml);
}

} // namespace ListReader

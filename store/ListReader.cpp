#include "store/ListReader.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// Every character a token hands over, so that references expanded past the
// input's own size still count.
qint64 charactersOf(const QXmlStreamReader &reader)
{
    qint64 count = reader.text().size();
    if (reader.tokenType() == QXmlStreamReader::StartElement) {
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            count += attribute.qualifiedName().size() + attribute.value().size();
    }
    return count;
}

} // namespace

namespace ListReader {

Reading examine(const QByteArray &xml)
{
    Reading reading;
    QList<ListGroup> &groups = reading.groups;
    QXmlStreamReader reader(xml);
    int entries = 0;
    int elements = 0;
    int depth = 0;
    qint64 characters = 0;
    bool skippedOrphan = false;
    // The depth of the "Item" whose "Patch" elements are read, while it is open.
    int itemDepth = -1;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            reading.problem = QStringLiteral("the list carries a DTD");
            break;
        }
        // A reference the reader left unexpanded names an entity the list
        // does not declare; a list uses none but the predefined ones.
        if (token == QXmlStreamReader::EntityReference) {
            reading.problem = QStringLiteral("the list refers to the entity %1").arg(reader.name());
            break;
        }
        characters += charactersOf(reader);
        if (characters > MaxCharacters) {
            reading.problem = QStringLiteral("more than %1 characters").arg(MaxCharacters);
            break;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (depth == itemDepth)
                itemDepth = -1;
            --depth;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++elements > MaxElements) {
            reading.problem = QStringLiteral("more than %1 elements").arg(MaxElements);
            break;
        }
        // The reader keeps every open tag: a file of unclosed tags is a deep one.
        if (++depth > MaxDepth) {
            reading.problem = QStringLiteral("elements nested deeper than %1").arg(MaxDepth);
            break;
        }
        const QStringView element = reader.name();
        if (element == QLatin1String("Patch")) {
            if (itemDepth >= 0 && depth == itemDepth + 1
                && groups.last().entries.last().patches.size() < MaxPatchesPerEntry) {
                const QXmlStreamAttributes attributes = reader.attributes();
                groups.last().entries.last().patches.append({attributes.value(QLatin1String("url")).toString(),
                                                             attributes.value(QLatin1String("size")).toString(),
                                                             attributes.value(QLatin1String("sha256")).toString(),
                                                             attributes.value(QLatin1String("from")).toString(),
                                                             attributes.value(QLatin1String("to")).toString()});
            }
            continue;
        }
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
            reading.problem = QStringLiteral("more than %1 entries").arg(MaxEntries);
            break;
        }
        const QStringView typep = attributes.value(QLatin1String("typep"));
        groups.last().entries.append(ListEntry{
            name, attributes.value(QLatin1String("url")).toString(), EntryKinds::fromText(typep),
            attributes.value(QLatin1String("text")).toString(), attributes.value(QLatin1String("size")).toString(),
            attributes.value(QLatin1String("sha256")).toString(), typep.toString(),
            attributes.value(QLatin1String("rows")).toString()});
        itemDepth = depth;
    }
    if (skippedOrphan)
        qDebug() << "list items before any group were skipped";
    if (reading.problem.isEmpty() && reader.hasError())
        reading.problem = QStringLiteral("not a well-formed list at line %1: %2")
                              .arg(reader.lineNumber())
                              .arg(reader.errorString());
    // A body of nothing but a declaration or comments is no list either.
    if (reading.problem.isEmpty() && elements == 0)
        reading.problem = QStringLiteral("the document holds no element");
    return reading;
}

QList<ListGroup> parse(const QByteArray &xml)
{
    Reading reading = examine(xml);
    if (!reading.whole())
        qDebug() << "list reading stopped:" << reading.problem;
    return std::move(reading.groups);
}

namespace {

// The file's bytes up to the size bound; `larger` tells whether it holds more.
bool readStart(const QString &fileName, QByteArray *xml, bool *larger)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *xml = file.read(MaxFileBytes);
    // A device without a size (a pipe) says more by giving another byte.
    *larger = !file.atEnd() && !file.read(1).isEmpty();
    return true;
}

} // namespace

QList<ListGroup> read(const QString &fileName)
{
    QByteArray xml;
    bool larger = false;
    if (!readStart(fileName, &xml, &larger))
        return {};
    if (larger)
        qDebug() << fileName << "is larger than" << MaxFileBytes << "bytes; only its start is read";
    return parse(xml);
}

QString refusal(const QString &fileName)
{
    QByteArray xml;
    bool larger = false;
    if (!readStart(fileName, &xml, &larger))
        return QStringLiteral("cannot be read");
    if (larger)
        return QStringLiteral("larger than %1 bytes").arg(MaxFileBytes);
    return examine(xml).problem;
}

} // namespace ListReader

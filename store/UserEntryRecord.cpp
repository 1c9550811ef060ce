#include "store/UserEntryRecord.h"

#include "store/Statement.h"
#include "store/TableCodes.h"

#include <QStringList>

namespace UserEntryRecord {

namespace {

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

QString record(const QString &first, const QString &second, const QString &third, const QString &itemTemplate)
{
    // One multi-argument arg() call, so a "%2" typed into the first text is not replaced again.
    return first + separator + second + separator + third + separator
        + itemTemplate.arg(attributeValue(first), attributeValue(second), attributeValue(third));
}

} // namespace

QString attributeValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const char32_t c : value.toUcs4()) {
        switch (c) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        case '\'': escaped += QLatin1String("&apos;"); break;
        // A reader turns raw tabs and line breaks inside an attribute into blanks.
        case '\t': escaped += QLatin1String("&#9;"); break;
        case '\n': escaped += QLatin1String("&#10;"); break;
        case '\r': escaped += QLatin1String("&#13;"); break;
        default:
            if (allowedInXml(c))
                escaped += QString::fromUcs4(&c, 1);
        }
    }
    return escaped;
}

QString weblog(const QString &name, const QString &description, const QString &address)
{
    return record(name, description, address,
                  QStringLiteral("<Item Name=\"%1\" type=\"item\" text=\"%2\" typep=\"weblog\"  url=\"%3\" /> "));
}

QString picture(const QString &title, const QString &fileName, const QString &address)
{
    return record(
        title, fileName, address,
        QStringLiteral("<Item Name=\"%1\" type=\"item\" text=\"%2\" typep=\"pic\" size=\"0\" url=\"%3\" /> "));
}

Entry entry(const QString &record)
{
    const QStringList fields = record.split(separator);
    const auto field = [&fields](int index) { return index < fields.size() ? fields.at(index) : QString(); };
    return {field(0), field(1), field(2)};
}

bool store(DBConnection *db, const QString &record, const QString &entryCode)
{
    Statement insert(db,
                     QLatin1String("INSERT INTO ") + TableCodes::TreeTable + TableCodes::TextTableSuffix
                         + QLatin1String(" (Text, BookId) VALUES (?1, ?2);"));
    insert.bind(1, record);
    insert.bind(2, entryCode);
    return insert.run();
}

QList<Entry> read(DBConnection *db, const QString &entryCode)
{
    return read(db, QStringList{entryCode}).constFirst();
}

QList<QList<Entry>> read(DBConnection *db, const QStringList &entryCodes)
{
    QList<QList<Entry>> entries(entryCodes.size());
    if (entryCodes.isEmpty())
        return entries;
    // The engine compares each code with BookId as a one-code query would,
    // and names the code a row matched by its place in the list.
    QString which = QStringLiteral("CASE");
    QStringList matches;
    for (int code = 0; code < entryCodes.size(); ++code) {
        const QString match = QLatin1String("BookId = ?") + QString::number(code + 1);
        which += QLatin1String(" WHEN ") + match + QLatin1String(" THEN ") + QString::number(code);
        matches.append(match);
    }
    Statement rows(db,
                   QLatin1String("SELECT ") + which + QLatin1String(" END, rowid, Text FROM ") + TableCodes::TreeTable
                       + TableCodes::TextTableSuffix + QLatin1String(" WHERE ") + matches.join(QLatin1String(" OR "))
                       + QLatin1String(" ORDER BY rowid;"));
    for (int code = 0; code < entryCodes.size(); ++code)
        rows.bind(code + 1, entryCodes.at(code));
    QList<QList<Entry>> found(entryCodes.size());
    while (rows.next()) {
        Entry stored = entry(rows.text(2));
        stored.rowid = rows.integer(1);
        found[int(rows.integer(0))].append(stored);
    }
    // Like a failed whole read: none rather than some of them.
    return rows.failed() || !rows.prepared() ? entries : found;
}

bool remove(DBConnection *db, qint64 rowid, const QString &entryCode)
{
    Statement remove(db,
                     QLatin1String("DELETE FROM ") + TableCodes::TreeTable + TableCodes::TextTableSuffix
                         + QLatin1String(" WHERE rowid = ?1 AND BookId = ?2;"));
    remove.bind(1, rowid);
    remove.bind(2, entryCode);
    return remove.run();
}

} // namespace UserEntryRecord

#include "store/BookText.h"

#include <QStringList>

namespace {

const QString sectionMark = QStringLiteral("<s>");

} // namespace

BookText BookText::parse(const QString &plainText)
{
    BookText book;
    const QStringList parts = plainText.split(sectionMark, Qt::KeepEmptyParts, Qt::CaseSensitive);
    book.name = parts.first().trimmed();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Nothing at all between two marks is no section; blanks alone still are one.
        if (parts.at(i).isEmpty())
            continue;
        const QString section = parts.at(i).trimmed();
        const qsizetype lineEnd = section.indexOf(QLatin1Char('\n'));
        BookSection entry;
        if (lineEnd < 0) {
            entry.title = section;
        } else {
            entry.title = section.left(lineEnd).trimmed();
            entry.text = section.mid(lineEnd + 1).trimmed();
        }
        book.sections.append(entry);
    }
    return book;
}

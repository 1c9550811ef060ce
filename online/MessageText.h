#pragma once

#include <QString>

// Texts put together for the user's boxes.
namespace MessageText {

// `text` as one directional island: a file name, an address or an error text
// inside a Persian sentence keeps its own order, and the punctuation around
// it stays where the sentence puts it.
inline QString isolated(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

} // namespace MessageText

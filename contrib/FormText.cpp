/*
 * Filters a text in one pass over its UTF-16 units.
 */
#include "contrib/FormText.h"

namespace FormText {

QString storable(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const QChar c = text.at(at);
        if (c.isHighSurrogate() && at + 1 < size && text.at(at + 1).isLowSurrogate()) {
            kept += c;
            // Moves past the low half as well; otherwise the next round would drop it as a stray.
            kept += text.at(++at);
        } else if (!c.isNull() && !c.isSurrogate()) {
            kept += c;
        }
    }
    return kept;
}

} // namespace FormText

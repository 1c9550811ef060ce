#include "store/DisplayText.h"

namespace DisplayText {

QString shortLabel(const QString &name)
{
    if (name.size() <= MaxLabelLength)
        return name;
    int cut = MaxLabelLength - 1;
    // Never split a surrogate pair.
    if (name.at(cut - 1).isHighSurrogate())
        --cut;
    return name.left(cut) + QChar(0x2026);
}

} // namespace DisplayText

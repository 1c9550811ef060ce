#include "store/DisplayText.h"

namespace {

QString cutTo(const QString &name, int length)
{
    if (name.size() <= length)
        return name;
    int cut = length - 1;
    // Never split a surrogate pair.
    if (name.at(cut - 1).isHighSurrogate())
        --cut;
    return name.left(cut) + QChar(0x2026);
}

} // namespace

namespace DisplayText {

QString shortLabel(const QString &name)
{
    return cutTo(name, MaxLabelLength);
}

QString rowLabel(const QString &name)
{
    return cutTo(name, MaxRowLength);
}

} // namespace DisplayText

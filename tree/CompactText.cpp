#include "tree/CompactText.h"

#include <QHashFunctions>

namespace {

// Digits only, no sign and no leading zero: exactly the texts that
// QString::number gives back unchanged, and few enough digits to fit.
bool isPlainNumber(const QString &text, quint64 *value)
{
    const qsizetype size = text.size();
    if (size == 0 || size > 18 || (size > 1 && text.front() == QLatin1Char('0')))
        return false;
    quint64 number = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        number = number * 10 + (c.unicode() - u'0');
    }
    *value = number;
    return true;
}

} // namespace

static_assert(sizeof(quintptr) == 8, "numbers of 18 digits need a word of 64 bits");
static_assert(alignof(QString) > 1, "a pointer to a kept text must be even");

CompactText::CompactText(const QString &text)
{
    quint64 number = 0;
    if (isPlainNumber(text, &number))
        bits = quintptr(number << 1) | 1;
    else if (!text.isEmpty())
        bits = reinterpret_cast<quintptr>(new QString(text));
}

CompactText::CompactText(const CompactText &other)
    : bits(other.bits)
{
    if (bits && !isNumber())
        bits = reinterpret_cast<quintptr>(new QString(*other.whole()));
}

CompactText::CompactText(CompactText &&other) noexcept
    : bits(other.bits)
{
    other.bits = 0;
}

CompactText &CompactText::operator=(const CompactText &other)
{
    if (this != &other)
        *this = CompactText(other);
    return *this;
}

CompactText &CompactText::operator=(CompactText &&other) noexcept
{
    std::swap(bits, other.bits);
    return *this;
}

CompactText::~CompactText()
{
    if (bits && !isNumber())
        delete whole();
}

QString CompactText::text() const
{
    if (bits == 0)
        return QString();
    if (isNumber())
        return QString::number(quint64(bits >> 1));
    return *whole();
}

bool CompactText::operator==(const CompactText &other) const
{
    if (bits == other.bits)
        return true;
    // Numbers and the empty text are equal only when their bits are.
    if (!bits || !other.bits || isNumber() || other.isNumber())
        return false;
    return *whole() == *other.whole();
}

size_t qHash(const CompactText &value, size_t seed) noexcept
{
    if (value.bits && !value.isNumber())
        return qHash(*value.whole(), seed);
    return qHash(quint64(value.bits), seed);
}

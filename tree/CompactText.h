#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

// A cell's text in one word when it is a plain whole number, as ids, codes
// and types nearly always are; any other text is kept whole beside it. The
// same text always gives the same value, so values compare and hash as
// their texts do.
class CompactText
{
public:
    CompactText() = default;
    explicit CompactText(const QString &text);
    CompactText(const CompactText &other);
    CompactText(CompactText &&other) noexcept;
    CompactText &operator=(const CompactText &other);
    CompactText &operator=(CompactText &&other) noexcept;
    ~CompactText();

    QString text() const;
    bool isEmpty() const { return bits == 0; }

    bool operator==(const CompactText &other) const;
    bool operator!=(const CompactText &other) const { return !(*this == other); }
    bool operator==(const QString &text) const { return *this == CompactText(text); }
    bool operator!=(const QString &text) const { return !(*this == text); }

    friend size_t qHash(const CompactText &value, size_t seed) noexcept;

private:
    // 0 is the empty text; an odd value is a number shifted left by one; any
    // other value points to the text kept whole.
    quintptr bits = 0;

    bool isNumber() const { return bits & 1; }
    const QString *whole() const { return reinterpret_cast<const QString *>(bits); }
};

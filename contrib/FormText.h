#pragma once

#include <QString>

// What the contribution forms can store of a typed or pasted text.
namespace FormText {

// `text` without what the library cannot keep: NULs (the engine ends a text
// at one) and halves of a surrogate pair without their other half (they
// would be written as "?").
QString storable(const QString &text);

// Told when storable() took something out of a text.
inline const QString RemovedTitle = QStringLiteral("توجه");
inline const QString RemovedNote = QStringLiteral(
    "متن نویسه‌هایی داشت که ذخیره نمی‌شوند (نویسه تهی، یا نیمه تنهای یک نویسه) و آنها برداشته شدند. "
    "متن را ببینید و دوباره تأیید کنید.");

} // namespace FormText

#pragma once

#include <QLatin1String>

// The codes and special identifiers stored in the library's two tables.
// Numeric columns read codes back as plain digits: the trash code written
// as "0101010101" comes back as "101010101".
namespace TableCodes {

inline constexpr QLatin1String TreeTable{"table1"};
// The text table's name is always the tree table's name with this suffix.
inline constexpr QLatin1String TextTableSuffix{"Value"};
inline constexpr QLatin1String OrderColumn{"ordering"};

inline constexpr QLatin1String TopLevel{"0"};
inline constexpr QLatin1String Trash{"0101010101"};
inline constexpr QLatin1String TrashReadBack{"101010101"};
inline constexpr QLatin1String UserBooks{"12"};

inline constexpr QLatin1String FolderType{"0"};
inline constexpr QLatin1String TextType{"1"};
// The user-books node is neither folder nor text.
inline constexpr QLatin1String UserBooksType{"4"};

inline constexpr QLatin1String UserPictureEntry{"123"};
inline constexpr QLatin1String UserWeblogEntry{"124"};

inline constexpr QLatin1String AboutFolderId{"522442372"};
inline constexpr QLatin1String AboutTextId{"522442373"};

// Rows whose stored name a rename never changes.
inline constexpr QLatin1String FixedNameIds[] = {QLatin1String("1288"), QLatin1String("1289")};

} // namespace TableCodes

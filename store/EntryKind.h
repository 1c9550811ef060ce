#pragma once

#include <QString>
#include <QStringView>

#include <array>

// What an entry of the update or weblog list is. The lists say it in their
// "typep" text, read into this once where the lists are read; every rule
// after that works on the kind.
enum class EntryKind {
    Picture, // saved below images/ and shown in the gallery
    Data, // a library, merged by the updater
    Program, // a newer program: announced, never fetched
    Weblog, // a row of the weblog list
    Other, // any other file, offered while it is missing
    Unknown, // a text the program does not know: listed, never offered
};

namespace EntryKinds {

struct Spelling
{
    EntryKind kind;
    const char *text;
};

// The one table of the list files' spellings.
inline constexpr std::array<Spelling, 5> Spellings{{
    {EntryKind::Picture, "pic"},
    {EntryKind::Data, "data"},
    {EntryKind::Program, "app"},
    {EntryKind::Weblog, "weblog"},
    {EntryKind::Other, "other"},
}};

// The kind a "typep" text names; the spelling is exact, as in the lists.
inline EntryKind fromText(QStringView typep)
{
    for (const Spelling &spelling : Spellings) {
        if (typep == QLatin1String(spelling.text))
            return spelling.kind;
    }
    return EntryKind::Unknown;
}

// The lists' spelling of `kind`; empty for an unknown one.
inline QString text(EntryKind kind)
{
    for (const Spelling &spelling : Spellings) {
        if (spelling.kind == kind)
            return QLatin1String(spelling.text);
    }
    return QString();
}

} // namespace EntryKinds

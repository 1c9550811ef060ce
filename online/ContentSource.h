#pragma once

#include <QString>

#include <optional>

// One place the content comes from: a web server's base address, below
// which the lists lie at /Sorvand/, or a folder laid out like the server's
// (a copy of its folder, on a USB stick). Every source holds the same signed
// lists and files at the same paths, so any of them is as good as another.
struct ContentSource
{
    enum class Kind {
        Web,
        // A copy of the server's folder: the lists are in Sorvand/.
        Folder,
        // A copy of the server's Sorvand/ folder itself: the lists are at its top.
        ListsFolder,
    };
    Kind kind = Kind::Web;
    // The base address, or the folder's absolute path; empty for none.
    QString location;

    // `address` as a base (see normalizedBase); none when it is no web address.
    static ContentSource web(const QString &address);
    // The folder `path`, as a copy of the server's folder or of its Sorvand/.
    static ContentSource folder(const QString &path);

    bool isValid() const { return !location.isEmpty(); }
    bool isFolder() const { return kind != Kind::Web; }
    bool operator==(const ContentSource &other) const { return kind == other.kind && location == other.location; }
    bool operator!=(const ContentSource &other) const { return !(*this == other); }

    // How the state file keeps it: the address, or "folder:"/"lists-folder:"
    // and the path. fromText() gives an invalid source for anything else.
    QString toText() const;
    static ContentSource fromText(const QString &text);

    // The path of the list file `name` below a source ("Sorvand/update.xml").
    static QString listPath(const QString &name);
    // Where the path `path` below a source (as an address writes it, with
    // its query: "Sorvand/pictures/x.jpg") lies at this one: the address of
    // a web source, the file below a folder ('/'-separated and decoded;
    // empty when this folder cannot hold it).
    QString addressOf(const QString &path) const;
    QString fileOf(const QString &path) const;
};

namespace ContentAddress {

// The longest base address taken.
inline constexpr int MaxLength = 2000;

// `address` written the one way a base is compared: an http or https
// address with a host and no user, query or fragment, its path without dot
// steps and trailing slashes. Empty when it is none.
QString normalizedBase(const QString &address);

// The path of the web address `address` below the base `base`, with its
// query ("Sorvand/pictures/x.jpg?v=2"), once dot steps are taken; nothing
// when it does not lie below it.
std::optional<QString> pathBelow(const QString &base, const QString &address);

} // namespace ContentAddress

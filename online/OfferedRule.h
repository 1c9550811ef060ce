#pragma once

#include "store/EntryKind.h"

#include <QString>

struct ListEntry;

// Whether an update-list entry is missing or outdated here, and where it is
// saved. Every local name of an entry comes from outside and is checked.
class OfferedRule
{
public:
    enum class Offer {
        Offered, // shown with a check box
        Present, // a picture already in images/: shown with the picture icon
        NotOffered,
        // a newer program: shown without a check box, never downloaded, since
        // the program is updated by the system's packages or a new build
        Announced,
        Refused, // its file name is unsafe: never offered or written
        // a file the list gives no digest for, while a key is built in:
        // shown without a check box, since nothing would vouch for the file
        Undigested,
    };

    struct Decision
    {
        Offer offer = Offer::NotOffered;
        QString reason = {}; // why a name was refused
    };

    // Reads the size of the library file once. With `digestRequired` (a
    // key built in) an entry is offered only with a digest.
    OfferedRule(int appVersion, const QString &dbFileName, bool digestRequired);

    Decision decide(const ListEntry &entry) const;
    // A picture the user added is always offered, unless its name is unsafe.
    Decision decideUserPicture(const QString &fileName) const;

    // The file an entry of `kind` named `text` is saved as.
    static QString targetPath(EntryKind kind, const QString &text);
    // Why an entry of `kind` named `text` may not be written, or empty: an
    // unsafe name, a file of the program's own, or a target that links in
    // the working directory lead outside it.
    static QString refusal(EntryKind kind, const QString &text, const QString &dbFileName);

private:
    int appVersion;
    QString dbFileName;
    qint64 dbSize;
    bool digestRequired;
};

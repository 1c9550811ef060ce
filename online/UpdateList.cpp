#include "online/UpdateList.h"

#include "online/OfferedRule.h"
#include "store/ListReader.h"

namespace {

const QString UserPicturesCaption = QString::fromUtf8("عکسهای افزودن شده توسط کابر");

} // namespace

UpdateList UpdateList::read(const QString &listFile, const QList<UserEntryRecord::Entry> &pictures,
                            const OfferedRule &rule)
{
    UpdateList list;
    const QList<ListGroup> groups = ListReader::read(listFile);
    list.groups.reserve(groups.size() + 1);
    qsizetype entries = pictures.size();
    for (const ListGroup &group : groups)
        entries += group.entries.size();
    list.entries.reserve(entries);
    for (const ListGroup &group : groups) {
        const int index = int(list.groups.size());
        list.groups.append({group.name, group.type});
        for (const ListEntry &entry : group.entries)
            list.entries.append({entry.kind, entry.name, entry.url, entry.text, entry.size, entry.sha256,
                                 rule.decide(entry), -1, index, entry.rows, entry.patches});
    }
    const int user = int(list.groups.size());
    list.groups.append({UserPicturesCaption, QString(), true});
    for (const UserEntryRecord::Entry &picture : pictures)
        list.entries.append({EntryKind::Picture, picture.name, picture.address, picture.text, QString(), QString(),
                             rule.decideUserPicture(picture.text), picture.rowid, user});
    return list;
}

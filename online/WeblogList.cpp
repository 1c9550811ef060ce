#include "online/WeblogList.h"

#include "store/ListReader.h"

namespace {

const QString UserWeblogsCaption = QString::fromUtf8("وبلاگ های افزودن شده توسط کابر");

} // namespace

WeblogList WeblogList::read(const QString &listFile, const QList<UserEntryRecord::Entry> &userWeblogs)
{
    WeblogList list;
    const QList<ListGroup> groups = ListReader::read(listFile);
    list.groups.reserve(groups.size() + 1);
    for (const ListGroup &group : groups) {
        const int index = int(list.groups.size());
        list.groups.append({group.name, group.type});
        for (const ListEntry &entry : group.entries) {
            if (entry.kind == EntryKind::Weblog)
                list.weblogs.append({entry.name, entry.url, entry.text, -1, index});
        }
    }
    const int user = int(list.groups.size());
    list.groups.append({UserWeblogsCaption, QString(), true});
    for (const UserEntryRecord::Entry &weblog : userWeblogs)
        list.weblogs.append({weblog.name, weblog.address, weblog.text, weblog.rowid, user});
    return list;
}

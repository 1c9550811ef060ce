#pragma once

#include <QtGlobal>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The context menu of the update and weblog lists. An entry's row offers
// the list's own actions; a row of the user's own entries also offers
// "حذف", which asks first and is left out while a flow holds the list. The
// lists' other rows come from the content server and are not the user's to
// delete; a group row offers nothing.
namespace UserEntryMenu {

// `recordOf(row)` is the rowid of the user's record a row shows, or -1;
// `mayDelete()` whether a record may be deleted now; `remove(rowid)`
// deletes it once the user agreed.
void install(QTreeWidget *list, std::function<qint64(const QTreeWidgetItem *row)> recordOf,
             std::function<bool()> mayDelete, std::function<void(qint64 rowid)> remove);

} // namespace UserEntryMenu

#pragma once

class QString;
class QTreeWidget;
class QTreeWidgetItem;

// What a screen reader says about a row of the update or weblog list beside
// its caption: whether an entry is offered and ticked, or where a weblog is.
namespace RowDescription {

QString updateRow(const QTreeWidgetItem *row);
QString weblogGroup(int weblogs);
QString weblog(const QString &address);

// Keeps every row of `list` described by `describe`, through rebuilds and ticks.
void follow(QTreeWidget *list, QString (*describe)(const QTreeWidgetItem *row));

} // namespace RowDescription

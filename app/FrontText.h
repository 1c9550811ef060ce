#pragma once

#include <QString>

class QTextBrowser;

// The text in front of the reader: the reading tab's, or the open hit's
// when the search tab is in front. No pane when there is none.
struct FrontText
{
    QString id;
    QString title;
    QTextBrowser *pane = nullptr;
};

#include "app/ReaderSession.h"

#include "app/BookmarkList.h"
#include "app/InterfaceSizeActions.h"
#include "app/MainTab.h"
#include "app/ReaderPage.h"
#include "app/ReaderState.h"
#include "app/ReadingStyleActions.h"
#include "app/ThemeActions.h"
#include "online/ContentSources.h"
#include "resources/Theme.h"
#include "search/ReadingPane.h"
#include "search/SearchHistory.h"
#include "search/SearchPage.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"

#include <QDebug>
#include <QEvent>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// Calls `then` once, after the first paint of `widget` is done, and goes.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *widget, std::function<void()> then)
        : QObject(widget)
        , then(std::move(then))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                then();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> then;
};

} // namespace

ReaderSession::ReaderSession(const Parts &parts, LibraryAccess *library)
    : parts(parts)
    , library(library)
{
    pending.setSingleShot(true);
    pending.setInterval(0);
    QObject::connect(&pending, &QTimer::timeout, &pending, [this] { save(); });
}

void ReaderSession::restore(const QString &stateFile)
{
    file = stateFile;
    const ReaderState state = ReaderState::load(file);
    // A reader who never chose a theme gets the one that suits the desktop.
    ThemeId theme = Theme::instance()->suitingDesktop();
    ThemeId day;
    if (ThemeColours::fromKey(state.dayTheme, &day))
        parts.themes->rememberDay(day);
    ThemeColours::fromKey(state.theme, &theme);
    parts.themes->setTheme(theme);
    parts.readingStyle->setStyle(state.reading);
    parts.interfaceSize->setSize(state.interfaceSize);
    ReadingPane *reading = parts.reader->pane();
    reading->zoomBy((state.readingZoom - reading->pixelSize()) / ReadingPane::ZoomStep);
    ReadingPane *hits = parts.search->hitPane();
    hits->zoomBy((state.hitZoom - hits->pixelSize()) / ReadingPane::ZoomStep);
    parts.search->setOrder(state.bestMatchFirst ? SearchOutcome::Order::BestMatch : SearchOutcome::Order::Library);
    parts.bookmarks->setBookmarks(state.bookmarks);
    parts.search->history()->setEntries(state.searches);
    parts.contentSources->restore(state.contentSources);
    if (!state.geometry.isEmpty())
        parts.window->restoreGeometry(state.geometry);
    if (!state.windowState.isEmpty())
        parts.window->restoreState(state.windowState);
    if (!state.opening.isEmpty()) {
        qDebug() << "the text" << state.opening << "did not finish opening last time; it is not opened again";
    } else if (library->isText(state.textId)) {
        // Noted before it is opened: should it hang, the next start does not
        // open it again by itself. The next save drops the note.
        ReaderState opening = state;
        opening.opening = state.textId;
        opening.save(file);
        parts.reader->showStoredText(state.textId);
        if (!state.place.isEmpty())
            parts.reader->placeAt(state.place);
        else if (state.scroll > 0)
            parts.reader->scrollTo(state.scroll);
        // Once the pane has shown it, it did finish opening.
        new FirstPaint(parts.reader->pane()->viewport(), [this] { save(); });
    }
    parts.tabs->setCurrentIndex(state.tab);
}

void ReaderSession::saveSoon()
{
    pending.start();
}

void ReaderSession::savePending()
{
    if (pending.isActive())
        save();
}

void ReaderSession::save()
{
    pending.stop();
    if (file.isEmpty())
        return;
    ReaderState state;
    if (parts.reader->shownTextId() != TableCodes::AboutTextId)
        state.textId = parts.reader->shownTextId();
    state.place = parts.reader->place();
    state.scroll = std::max(parts.reader->pendingPixels(), 0);
    // Only the fixed tabs are kept; a picture's tab is not there next time.
    const int tab = parts.tabs->currentIndex();
    state.tab = tab >= 0 && tab < FixedTabCount ? tab : tabIndex(MainTab::Gallery);
    state.readingZoom = parts.reader->pane()->pixelSize();
    state.hitZoom = parts.search->hitPane()->pixelSize();
    state.bestMatchFirst = parts.search->order() == SearchOutcome::Order::BestMatch;
    state.interfaceSize = parts.interfaceSize->size();
    state.geometry = parts.window->saveGeometry();
    state.windowState = parts.window->saveState();
    state.bookmarks = parts.bookmarks->bookmarks();
    state.contentSources = parts.contentSources->memory();
    state.theme = ThemeColours::key(parts.themes->theme());
    state.dayTheme = ThemeColours::key(parts.themes->dayTheme());
    state.reading = parts.readingStyle->style();
    state.searches = parts.search->history()->entries();
    state.save(file);
}

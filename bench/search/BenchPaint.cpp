// From Enter in the search box to the list of hits painted, in the window on
// a library of 100,000 texts, against a plain line edit, label and table over
// a lazy model that runs the same search and shows its titles. Each Enter
// alternates between two queries, so every one changes the list and puts a
// new search first in the history, which the window writes to its state
// file. "painted" ends when the last repaint after Enter is done; "settled"
// once the events Enter caused are all handled, the write included.
// Run it pinned (taskset -c 3), under QT_QPA_PLATFORM=offscreen or on a
// display of two windows' width (Xvfb :N -screen 0 2800x800x24).

#include "bench/BenchTiming.h"
#include "support/SyntheticCorpus.h"

#include "app/MainTab.h"
#include "app/MainWindow.h"
#include "search/DBSearch.h"
#include "search/SearchHistory.h"
#include "search/SearchPage.h"
#include "store/DBConnection.h"
#include "store/Seeding.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr int Texts = 100000;
constexpr int Runs = 31;
const QSize WindowSize(1366, 800);

// The titles of the last search's hits, read when a row is drawn.
class LazyHits : public QAbstractTableModel
{
public:
    void show(SearchHits found)
    {
        beginResetModel();
        hits = std::move(found);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : hits.count(); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return hits.cell(index.row(), DBSearch::TitleColumn);
    }

private:
    SearchHits hits;
};

// The peer: a box, a count and a table, nothing else.
class PlainPage : public QWidget
{
public:
    explicit PlainPage(DBSearch *search)
    {
        auto *layout = new QVBoxLayout(this);
        box = new QLineEdit(this);
        count = new QLabel(this);
        table = new QTableView(this);
        table->setModel(&model);
        layout->addWidget(box);
        layout->addWidget(count);
        layout->addWidget(table);
        connect(box, &QLineEdit::returnPressed, this, [this, search] {
            const SearchOutcome outcome = search->search(box->text());
            model.show(outcome.hits);
            count->setText(outcome.countText());
        });
    }

    QLineEdit *box;
    QLabel *count;
    QTableView *table;
    LazyHits model;
};

// Notes when the first repaint that drew the list of hits is done.
class PaintClock : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint && receiver == list)
            listPainted = true;
        const bool handled = QApplication::notify(receiver, event);
        if (type == QEvent::UpdateRequest && listPainted && painted == 0)
            painted = clock.nsecsElapsed();
        return handled;
    }

    // Starts watching `viewport`, the list's.
    void watch(QObject *viewport)
    {
        list = viewport;
        listPainted = false;
        painted = 0;
    }

    QElapsedTimer clock;
    QObject *list = nullptr;
    bool listPainted = false;
    qint64 painted = 0;
};

PaintClock *paintClock()
{
    return static_cast<PaintClock *>(QCoreApplication::instance());
}

struct Times
{
    double painted;
    double settled;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Types `query` into `box`, untimed, then times Enter and every layout and
// paint that follows it.
Times enterMs(QLineEdit *box, QAbstractItemView *list, const QString &query)
{
    box->setText(query);
    settle();
    PaintClock *app = paintClock();
    app->watch(list->viewport());
    const qint64 start = app->clock.nsecsElapsed();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
    settle();
    const qint64 end = app->clock.nsecsElapsed();
    if (app->painted == 0)
        qFatal("the list was not painted after Enter");
    return {(app->painted - start) / 1e6, (end - start) / 1e6};
}

double median(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

struct Medians
{
    Times ours;
    Times peer;
};

// The medians of `Runs` Enters of `query` in our box and in the peer's,
// taken in turn; before each, an untimed Enter of `other` changes the list.
Medians medianEnters(QLineEdit *ourBox, QAbstractItemView *ourList, QLineEdit *peerBox, QAbstractItemView *peerList,
                     const QString &query, const QString &other)
{
    QList<double> ourPainted, ourSettled, peerPainted, peerSettled;
    for (int run = 0; run < Runs; ++run) {
        enterMs(ourBox, ourList, other);
        const Times ours = enterMs(ourBox, ourList, query);
        ourPainted.append(ours.painted);
        ourSettled.append(ours.settled);
        enterMs(peerBox, peerList, other);
        const Times peer = enterMs(peerBox, peerList, query);
        peerPainted.append(peer.painted);
        peerSettled.append(peer.settled);
    }
    return {{median(ourPainted), median(ourSettled)}, {median(peerPainted), median(peerSettled)}};
}

} // namespace

int main(int argc, char *argv[])
{
    PaintClock app(argc, argv);
    app.clock.start();
    app.setLayoutDirection(Qt::RightToLeft);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    {
        DBConnection db(folder.filePath(QStringLiteral("db")));
        SyntheticCorpus::store(&db, SyntheticCorpus::make(Texts, 4242));
        Seeding::addIndexes(&db);
    }

    MainWindow window;
    window.resize(WindowSize);
    window.move(0, 0);
    window.show();
    window.search()->waitForIndex();
    window.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(tabIndex(MainTab::Search));
    auto *box = window.searchPage()->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    auto *list = window.searchPage()->findChild<QTableView *>(QStringLiteral("tableView"));
    SearchHistory *history = window.searchPage()->history();
    // What the history's change costs the window: its state file written.
    int written = 0;
    const double savingMs = medianMs(Runs, [&] {
        history->add(QStringLiteral("واژه %1").arg(written++));
        settle();
    });

    // Beside the window, not over it: both are on the screen throughout.
    PlainPage plain(window.search());
    plain.resize(WindowSize);
    plain.move(WindowSize.width() + 20, 0);
    plain.show();
    settle();

    const QStringList words = SyntheticCorpus::vocabulary();
    const struct
    {
        const char *kind;
        QString query;
    } queries[] = {
        {"common", words.at(0)},
        {"middling", words.at(40)},
        {"rare", words.at(words.size() - 1)},
        {"no hits", QStringLiteral("زمردنگار")},
    };
    const QString other = words.at(5);
    std::printf("platform %s, %d texts, window %dx%d; median of %d Enters, ms\n",
                qPrintable(QApplication::platformName()), Texts, WindowSize.width(), WindowSize.height(), Runs);
    std::printf("%-9s %-12s %7s %15s %15s %7s\n", "kind", "query", "hits", "window", "plain", "ratio");
    std::printf("%-9s %-12s %7s %7s %7s %7s %7s %7s\n", "", "", "", "painted", "settled", "painted", "settled",
                "painted");
    for (const auto &query : queries) {
        const auto [ours, peer] = medianEnters(box, list, plain.box, plain.table, query.query, other);
        std::printf("%-9s %-12s %7d %7.2f %7.2f %7.2f %7.2f %6.2fx\n", query.kind, qPrintable(query.query),
                    window.search()->search(query.query).hitCount(), ours.painted, ours.settled, peer.painted,
                    peer.settled, ours.painted / peer.painted);
    }
    std::printf("a new search first in the history: the state file written in %.2f ms (median of %d)\n", savingMs,
                Runs);
    return 0;
}

// A book of two sections pasted into the real window on the seed library
// copied 1000 times: from the form's OK to the book shown in the library
// tree and found by search, when the window has just started and after a
// search on the search tab. The time is split into reading the form and
// storing (with the window's other followers of a change), the search
// following the change and the tree following it; then a search for a word
// of the new book. Median of several pastes, each a new book; pin the
// benchmark with taskset for figures comparable with others.
//
//   bench_paste [copies]     the library size (default: 1000)

#include "bench/BenchTiming.h"
#include "bench/SeedLibrary.h"

#include "app/MainWindow.h"
#include "contrib/ContribPage.h"
#include "resources/AppFonts.h"
#include "resources/MessageBox.h"
#include "search/DBSearch.h"
#include "search/SearchPage.h"
#include "store/LibraryAccess.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

const int runs = 7;

struct Paste
{
    double storeMs = 0;
    double searchMs = 0;
    double treeMs = 0;
    double totalMs = 0;
    double findMs = 0;
    bool shown = false;
    bool found = false;
};

// A word of letters alone that no other paste and no seed text holds.
QString wordOf(int paste)
{
    QString word = QStringLiteral("zq");
    for (int n = paste + 1; n > 0; n /= 26)
        word += QChar(u'a' + n % 26);
    return word + QStringLiteral("xv");
}

bool inUserBooks(const DBModel &model, const QString &title)
{
    const QModelIndex books = model.userBooksRow();
    for (int row = 0; row < model.rowCount(books); ++row) {
        const QModelIndex book = model.index(row, 0, books);
        if (book.data().toString() == title)
            return model.rowCount(book) == 2;
    }
    return false;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

class Bench
{
public:
    explicit Bench(MainWindow &window)
        : window(window)
        , library(window.treeView()->library)
    {
        // The search and the tree follow a change with a stamp before,
        // between and after them; the window's other followers (the notes,
        // the search page's scope) stay where they are, before the first.
        QObject::disconnect(library, &LibraryAccess::itemsChanged, window.search(), &DBSearch::textsChanged);
        QObject::disconnect(library, &LibraryAccess::itemsChanged, window.treeModel(), &DBModel::showStored);
        QObject::connect(library, &LibraryAccess::itemsChanged, [this] { stored = clock.nsecsElapsed(); });
        QObject::connect(library, &LibraryAccess::itemsChanged, window.search(), &DBSearch::textsChanged);
        QObject::connect(library, &LibraryAccess::itemsChanged, [this] { searched = clock.nsecsElapsed(); });
        QObject::connect(library, &LibraryAccess::itemsChanged, window.treeModel(), &DBModel::showStored);
        QObject::connect(library, &LibraryAccess::itemsChanged, [this] { followed = clock.nsecsElapsed(); });
        MessageBox::setAnswerer([this](const Question &, QWidget *, MessageBox::Buttons) {
            told = clock.nsecsElapsed();
            return true;
        });
    }

    Paste paste(int number)
    {
        const QString title = QStringLiteral("دفتر تازه %1").arg(number);
        const QString word = wordOf(number);
        const QString text = title + QStringLiteral("\n<s>یکم\nمتن نخست ") + word + QStringLiteral("\n<s>دوم\nمتن دوم ")
            + word + QLatin1Char('\n');
        // Fills the form once it shows and presses its OK.
        QTimer fill;
        fill.setInterval(0);
        QObject::connect(&fill, &QTimer::timeout, [&] {
            QWidget *form = QApplication::activeModalWidget();
            auto *edit = form ? form->findChild<QTextEdit *>(QStringLiteral("plainTextEdit")) : nullptr;
            auto *ok = form ? form->findChild<QPushButton *>(QStringLiteral("pushButton")) : nullptr;
            if (!edit || !ok)
                return;
            fill.stop();
            edit->setPlainText(text);
            clock.start();
            ok->click();
        });
        fill.start();
        window.contribPage()->on_pushButtonAdd_clicked();

        Paste result;
        result.storeMs = stored / 1e6;
        result.searchMs = (searched - stored) / 1e6;
        result.treeMs = (followed - searched) / 1e6;
        result.totalMs = told / 1e6;
        result.shown = inUserBooks(*window.treeModel(), title);
        QElapsedTimer find;
        find.start();
        const SearchOutcome outcome = window.search()->search(word);
        result.findMs = find.nsecsElapsed() / 1e6;
        result.found = outcome.hitCount() == 2;
        return result;
    }

private:
    MainWindow &window;
    LibraryAccess *library;
    QElapsedTimer clock;
    qint64 stored = 0;
    qint64 searched = 0;
    qint64 followed = 0;
    qint64 told = 0;
};

void report(const char *when, const QList<Paste> &pastes)
{
    QList<double> store, search, tree, total, find;
    bool shown = true;
    bool found = true;
    for (const Paste &paste : pastes) {
        store.append(paste.storeMs);
        search.append(paste.searchMs);
        tree.append(paste.treeMs);
        total.append(paste.totalMs);
        find.append(paste.findMs);
        shown = shown && paste.shown;
        found = found && paste.found;
    }
    std::printf("%s: OK to the book in the tree and in search %.1f ms (median of %d): form read, stored and the "
                "other followers %.1f ms, "
                "search followed %.1f ms, tree followed %.1f ms; then a search for its word %.2f ms "
                "(in the tree: %s; both sections found: %s)\n",
                when, median(total), int(pastes.size()), median(store), median(search), median(tree), median(find),
                shown ? "yes" : "NO", found ? "yes" : "NO");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int copies = argc > 1 ? qMax(1, atoi(argv[1])) : 1000;
    QTemporaryDir folder;
    if (!writeSeedLibrary(folder.filePath(QStringLiteral("db")), copies) || chdir(qPrintable(folder.path())) != 0) {
        std::printf("could not write the library x%d\n", copies);
        return 1;
    }
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    AppFonts::registerFonts();
    MainWindow window;
    window.show();
    // Every paste is measured once start-up has finished its work.
    while (!window.search()->indexReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    std::printf("seed library x%d, window started\n", copies);

    Bench bench(window);
    int number = 0;
    QList<Paste> first;
    for (int run = 0; run < runs; ++run)
        first.append(bench.paste(++number));
    report("just started", first);

    SearchPage *page = window.searchPage();
    auto *box = page->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    QList<Paste> afterSearch;
    for (int run = 0; run < runs; ++run) {
        box->setText(QStringLiteral("کتاب"));
        page->on_pushButton_clicked();
        afterSearch.append(bench.paste(++number));
    }
    report("after a search", afterSearch);
    return 0;
}

// Builds the real main window in the current directory and hands over to the
// updater the way a received library does, with something of the process
// still at work on a stream of its own. The first argument says what:
//   lock     a thread that holds the lock of a stream it reads from, as a
//            speech client's reader thread does on its socket;
//   engine   the desktop's speech service has read a text aloud and was
//            stopped (exits 77 where the service cannot read);
//   waiting  nothing; the window is shown and asked about a received
//            library left from an earlier run, and "Yes" is answered;
//   searched a search has just joined the history, not yet written.
// Exits 2 through the hand-over; 4 when the hand-over came back, 3 on a box
// nobody expected.

#include "app/MainWindow.h"
#include "app/ReadAloud.h"
#include "app/ReaderPage.h"
#include "search/ReadingPane.h"
#include "search/SearchHistory.h"
#include "search/SearchPage.h"
#include "support/ModalAnswerer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    ModalAnswerer boxes;
    boxes.failed = [](const QString &why) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        std::_Exit(3);
    };
    if (mode == QLatin1String("waiting"))
        boxes.press(QMessageBox::Yes, QString::fromUtf8("به روز رسانی کتابخانه"));

    MainWindow window;
    if (mode == QLatin1String("lock")) {
        int ends[2];
        if (::pipe(ends) != 0)
            return 5;
        FILE *stream = ::fdopen(ends[0], "r");
        // Blocks in the read for ever, holding the stream's lock.
        std::thread([stream] { std::fgetc(stream); }).detach();
        QTest::qWait(100);
    } else if (mode == QLatin1String("engine")) {
        ReadAloud *reader = window.findChild<ReadAloud *>();
        ReadingPane *pane = window.readerPage()->pane();
        pane->setPlainText(QString::fromUtf8("سلام. این یک آزمون است."));
        if (!reader->read(pane))
            return 77;
        QElapsedTimer waited;
        waited.start();
        while (reader->state() != ReadAloud::State::Speaking && waited.elapsed() < 15000)
            QTest::qWait(50);
        if (reader->state() != ReadAloud::State::Speaking)
            return 77;
        QTest::qWait(500);
        reader->stop();
        QTest::qWait(200);
    } else if (mode == QLatin1String("waiting")) {
        window.show();
        QElapsedTimer waited;
        waited.start();
        while (!boxes.done() && waited.elapsed() < 15000)
            QTest::qWait(50);
        return boxes.done() ? 4 : 3;
    } else if (mode == QLatin1String("searched")) {
        window.searchPage()->history()->add(QString::fromUtf8("واژه"));
    } else {
        return 5;
    }
    window.runUpdator();
    return 4;
}

// Showing very long stored texts in a reading pane: the time from setting
// the text to the whole document laid out, the time to make a PDF of what
// the pane shows, and the memory the process holds at its peak. For comparison, the toolkit's own text browser is given
// the same text where it finishes in minutes at most.
#include "../BenchTiming.h"
#include "app/TextPrinter.h"
#include "search/ReadingPane.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <cstdio>

namespace {

double showMs(QTextBrowser &pane, const std::function<void()> &show)
{
    return medianMs(1, [&] {
        show();
        QCoreApplication::processEvents();
        pane.document()->documentLayout()->blockBoundingRect(pane.document()->lastBlock());
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ReadingPane pane;
    pane.resize(900, 700);
    pane.show();
    QTextBrowser plain;
    plain.resize(900, 700);
    plain.show();

    const QString word = QString::fromUtf8("سلام ");
    struct Case
    {
        const char *name;
        QString text;
        // Whether the unbounded browser is timed too.
        bool compare;
    };
    QString lines;
    for (int line = 0; lines.size() < 2000000; ++line)
        lines += word.repeated(40) + QString::number(line) + QLatin1Char('\n');
    const QList<Case> cases{
        {"one paragraph, no blank, 200,000 letters", QString(200000, QChar(0x0628)), true},
        {"one paragraph, no blank, 25,000,000 letters (50 MB)", QString(25000000, QChar(0x0628)), false},
        {"one paragraph with blanks, 2,000,000 letters (4 MB)", word.repeated(400000), true},
        {"short lines, 2,000,000 letters (4 MB)", lines, true},
        {"a book chapter, 20,000 letters", word.repeated(4000), true},
    };
    std::printf("%-55s %12s %10s %14s\n", "text", "pane ms", "PDF ms", "unbounded ms");
    for (const Case &each : cases) {
        const double bounded = showMs(pane, [&] { pane.setText(each.text); });
        const double pdf = medianMs(1,
                                    [&] { TextPrinter::pdf(QStringLiteral("عنوان"), pane.document(), pane.font()); });
        double unbounded = -1;
        if (each.compare)
            unbounded = showMs(plain, [&] { plain.setPlainText(each.text); });
        std::printf("%-55s %12.0f %10.0f %14s\n", each.name, bounded, pdf,
                    each.compare ? QByteArray::number(unbounded, 'f', 0).constData() : "(hours)");
        pane.clear();
        plain.clear();
    }
    std::printf("peak memory: %lld MB\n", statusKb("VmHWM") / 1024);
    return 0;
}

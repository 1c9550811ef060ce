// A library update by patch instead of the whole library: the seed library
// copied 100 times, one book of it rewritten (every section's text and the
// book's name). Prints the sizes of the library file and of the patch, what
// the loopback server sent for the download by the program's own flow, the
// publisher's time to make and check the patch, and the program's time to
// install it (median of several runs over fresh copies of a reader's
// library holding user books), step by step: the digest of the library
// before the download, the copy, the patch applied with the user's rows
// carried and the digests checked, the library check, and the rename.
//
//   bench_patch [copies]     (default: 100)
#include "bench/BenchTiming.h"
#include "bench/SeedLibrary.h"
#include "online/DownloadFlow.h"
#include "online/OfferedRule.h"
#include "online/UpdateList.h"
#include "store/DBConnection.h"
#include "store/FileDigest.h"
#include "store/LibraryAccess.h"
#include "store/PatchInstall.h"
#include "store/PatchMaker.h"
#include "store/PublisherRows.h"
#include "store/Questions.h"
#include "store/Utility.h"
#include "store/WorkingFiles.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int runs = 10;

// Agrees to every question, takes every notice.
class Agreeing : public Questions
{
public:
    bool ask(const Question &) override { return true; }
    void tell(const Question &notice) override { told = notice.text; }
    QString told;
};

// One book of the seed's, in copy `copy`: its texts and its name rewritten.
QString rewriteOneBook(qint64 spread, int copy)
{
    const QString book = QString::number(521072886LL * spread + copy);
    return QStringLiteral("BEGIN;"
                          "UPDATE table1 SET Name = Name || ' (ویراسته)' WHERE id = %1;"
                          "UPDATE table1Value SET Text = Text || ' و سطری که ویراستار افزود.' "
                          "WHERE idText IN (SELECT id FROM table1 WHERE Parent_ID = %1);"
                          "COMMIT;")
        .arg(book);
}

// The user's books below the user-books node, three sections each, and a record.
bool addUserBooks(const QString &path, int books)
{
    DBConnection db(path);
    QString sql = QStringLiteral("BEGIN;");
    const QString text = QString(QStringLiteral("متن کتاب کاربر ")).repeated(120);
    for (int i = 0; i < books; ++i) {
        const qint64 book = 2000000000LL + 10 * i;
        sql += QStringLiteral("INSERT INTO table1 VALUES(%1,'کتاب %2',12,0,'',%2,DATETIME('NOW'),'');")
                   .arg(book)
                   .arg(i);
        for (int k = 1; k <= 3; ++k) {
            sql += QStringLiteral("INSERT INTO table1 VALUES(%1,'بخش',%2,1,'',%3,DATETIME('NOW'),%2);")
                       .arg(book + k)
                       .arg(book)
                       .arg(k);
            sql += QStringLiteral("INSERT INTO table1Value (id, idText, Text, BookId) VALUES(%1,%1,%2,%3);")
                       .arg(book + k)
                       .arg(DBConnection::quote(text))
                       .arg(book);
        }
    }
    sql += QStringLiteral(
        "INSERT INTO table1Value (Text, BookId) VALUES('وبلاگ من<?\?>توضیح<?\?>http://example.invalid/<?\?>', 124);");
    return db.run(sql + QStringLiteral("COMMIT;"));
}

double mb(qint64 bytes)
{
    return bytes / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int copies = argc > 1 ? std::atoi(argv[1]) : 100;
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QDir().mkpath(QStringLiteral("server/Sorvand/data"));
    QDir().mkpath(QStringLiteral("server/Sorvand/patches"));
    const QString older = QStringLiteral("older");
    const QString newer = QStringLiteral("server/Sorvand/data/db");
    const QString patchFile = QStringLiteral("server/Sorvand/patches/p.patch");
    if (!writeSeedLibrary(older, copies) || !QFile::copy(older, newer)) {
        std::printf("the libraries could not be written\n");
        return 1;
    }
    qint64 spread = 1000;
    while (spread < copies)
        spread *= 10;
    {
        DBConnection db(newer);
        if (!db.run(rewriteOneBook(spread, copies / 2))) {
            std::printf("the book could not be rewritten: %s\n", qPrintable(db.lastError()));
            return 1;
        }
    }
    const QString reader = QStringLiteral("reader");
    if (!QFile::copy(older, reader) || !addUserBooks(reader, 50)) {
        std::printf("the reader's library could not be written\n");
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    const PatchMaker::Made made = PatchMaker::make(older, newer, patchFile);
    const double makeMs = timer.nsecsElapsed() / 1e6;
    if (!made.problem.isEmpty()) {
        std::printf("no patch: %s\n", qPrintable(made.problem));
        return 1;
    }
    const qint64 librarySize = QFileInfo(newer).size();
    const qint64 patchSize = QFileInfo(patchFile).size();
    std::printf("seed library x%d: library file %.1f MB, reader's library (50 user books) %.1f MB\n", copies,
                mb(librarySize), mb(QFileInfo(reader).size()));
    std::printf("one book rewritten: patch %.1f kB (%d rows removed, %d changed, %d added) = %.2f %% of the library "
                "file\n",
                patchSize / 1e3, made.removedRows, made.changedRows, made.addedRows, 100.0 * patchSize / librarySize);
    std::printf("publisher: patch made and checked in %.0f ms\n", makeMs);

    // The program's own flow, from a real server on loopback.
    TestHttpServer server(folder.filePath(QStringLiteral("server")));
    if (!server.start()) {
        std::printf("test server did not start\n");
        return 1;
    }
    const QString list
        = QStringLiteral("<l><root Name=\"G\"><Item Name=\"Lib\" typep=\"data\" text=\"db\" url=\"%1\" size=\"%2\" "
                         "sha256=\"%3\" rows=\"%4\"><Patch url=\"%5\" size=\"%6\" sha256=\"%7\" from=\"%8\" to=\"%4\"/>"
                         "</Item></root></l>")
              .arg(server.url(QStringLiteral("/Sorvand/data/db")))
              .arg(librarySize * 2)
              .arg(FileDigest::sha256(newer), made.about.to, server.url(QStringLiteral("/Sorvand/patches/p.patch")))
              .arg(patchSize)
              .arg(FileDigest::sha256(patchFile), made.about.from);
    QFile listFile(WorkingFiles::UpdateList);
    listFile.open(QIODevice::WriteOnly);
    listFile.write(list.toUtf8());
    listFile.close();

    QList<double> digestTimes, flowTimes, installTimes, copyTimes, applyTimes, checkTimes, replaceTimes;
    qint64 sent = 0;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(WorkingFiles::Library);
        for (const QString &backup : QDir().entryList({QStringLiteral("db.backup-*")}, QDir::Files))
            QFile::remove(backup);
        QFile::copy(reader, WorkingFiles::Library);
        DBConnection db(WorkingFiles::Library);
        LibraryAccess access(&db);
        timer.restart();
        const QString own = PublisherRows::digest(&db);
        digestTimes.append(timer.nsecsElapsed() / 1e6);
        if (own != made.about.from) {
            std::printf("the reader's library has another digest\n");
            return 1;
        }
        if (run % 2 == 0) {
            // Through the download flow, as the update page runs it.
            const qint64 sentBefore = server.sentBytes();
            const UpdateList entries = UpdateList::read(WorkingFiles::UpdateList, {},
                                                        OfferedRule(2, WorkingFiles::Library, true));
            Agreeing user;
            DownloadFlow flow(user, WorkingFiles::Library, nullptr);
            flow.setLibrary(&access);
            timer.restart();
            const DownloadFlow::Outcome outcome = flow.run(entries.entries, [](int) { return true; });
            flowTimes.append(timer.nsecsElapsed() / 1e6);
            sent = server.sentBytes() - sentBefore;
            if (!outcome.libraryPatched) {
                std::printf("the flow did not install the patch: %s\n", qPrintable(user.told));
                return 1;
            }
            continue;
        }
        // The install alone, step by step.
        QFile::copy(patchFile, WorkingFiles::receivedPatch(WorkingFiles::Library));
        Utility utility;
        PatchInstall install(&db, utility, nullptr);
        QElapsedTimer step;
        QList<double> marks;
        install.stepReached = [&](PatchInstall::Step) { marks.append(step.nsecsElapsed() / 1e6); };
        step.start();
        const LibraryPatch::Result result = install.run(WorkingFiles::receivedPatch(WorkingFiles::Library), made.about);
        const double total = step.nsecsElapsed() / 1e6;
        if (result.outcome != LibraryPatch::Outcome::Applied || marks.size() != 5) {
            std::printf("the patch was not installed: %s\n", qPrintable(result.problem));
            return 1;
        }
        installTimes.append(total);
        copyTimes.append(marks.at(0));
        applyTimes.append(marks.at(1) - marks.at(0));
        checkTimes.append(marks.at(2) - marks.at(1));
        replaceTimes.append(total - marks.at(2));
    }
    const auto median = [](QList<double> times) {
        std::sort(times.begin(), times.end());
        return times.isEmpty() ? 0.0 : times.at(times.size() / 2);
    };
    std::printf("download by the flow: the server sent %.1f kB = %.2f %% of the library file (%.1f MB)\n", sent / 1e3,
                100.0 * sent / librarySize, mb(librarySize));
    std::printf("program (median of %d and %d runs):\n", int(flowTimes.size()), int(installTimes.size()));
    std::printf("  digest of the library before the download   %7.0f ms\n", median(digestTimes));
    std::printf("  install of the received patch               %7.0f ms\n", median(installTimes));
    std::printf("    copy of the library                       %7.0f ms\n", median(copyTimes));
    std::printf("    patch applied, user's rows carried, digests checked %4.0f ms\n", median(applyTimes));
    std::printf("    library check and sync                    %7.0f ms\n", median(checkTimes));
    std::printf("    backup link, rename, connection reopened  %7.0f ms\n", median(replaceTimes));
    std::printf("  whole flow: digest, download, install       %7.0f ms\n", median(flowTimes));
    return 0;
}

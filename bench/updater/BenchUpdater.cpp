// Time to finish a received library update: copy the received library, check
// it, carry the user's books (five sections each) and records over in one
// transaction, check the result and rename it into place. Median of several
// runs over fresh files (their copying not timed), for growing numbers of
// user books; the library itself is 130 folders holding 3,900 texts of 2,000
// characters. Beside it, in the same runs, the plain peer: PlainMerge.sql,
// an ATTACH and INSERT ... SELECT script with the integrity checks, run by
// the engine on a copy of the received library, synced and renamed into
// place the same way.
//
//   bench_updater [user books...]     (default: 0 100 1000 5000)
#include "store/DBConnection.h"
#include "store/LibraryHandOver.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "store/Utility.h"
#include "store/WorkingFiles.h"
#include "updater/LibraryUpdate.h"
#include "updater/UpdateLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// An odd count gives the sorted times a true middle element: index 5 / 2 = 2 is the third of five.
const int runs = 5;
const QString schema = QStringLiteral(
    "CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, ordering "
    "NUMERIC, Date DATE, BookId NUMERIC);"
    "CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);");

QString q(const QString &value)
{
    return DBConnection::quote(value);
}

// The INSERT names no columns, so its eight values must keep the column order of the schema above;
// rating is left empty and the date is the moment of insertion.
void addRow(DBConnection &db, qint64 id, const QString &name, const QString &parent, const QString &type, int order,
            const QString &book)
{
    db.exec("INSERT INTO table1 VALUES(" + q(QString::number(id)) + ',' + q(name) + ',' + q(parent) + ',' + q(type)
                + ",''," + q(QString::number(order)) + ",DATETIME('NOW')," + q(book) + ");",
            "ok");
}

// The same number goes into id and idText, which ties the text to the tree row that addRow stored
// under that id. Page is left NULL.
void addText(DBConnection &db, qint64 id, const QString &text, const QString &book)
{
    const QString key = q(QString::number(id));
    db.exec("INSERT INTO table1Value (id, idText, Text, BookId) VALUES(" + key + ',' + key + ',' + q(text) + ','
                + q(book) + ");",
            "ok");
}

void writeLibrary(const QString &file, int userBooks)
{
    DBConnection db(file);
    db.exec(schema, "ok");
    // One transaction spans all the inserts; otherwise SQLite would commit each of them
    // separately, which is far slower for thousands of rows.
    db.exec("BEGIN;", "ok");
    // The phrase has 31 characters, so 65 repeats give 2,015.
    const QString text = QString::fromUtf8("متن کتابخانه با واژه های بسیار ").repeated(65);
    qint64 id = 500000000;
    for (int f = 0; f < 130; ++f) {
        const qint64 folder = id++;
        addRow(db, folder, "کتاب " + QString::number(f), TableCodes::TopLevel, TableCodes::FolderType, f + 1, "");
        for (int t = 0; t < 30; ++t) {
            addRow(db, id, "مطلب " + QString::number(t), QString::number(folder), TableCodes::TextType, t + 1,
                   QString::number(folder));
            // The id advances only here, after addRow has used it, so a tree row and its text
            // share one number. Each folder takes 31 ids, so the 130 folders end at 500004029,
            // well below the user books.
            addText(db, id++, text, QString::number(folder));
        }
    }
    const QString userText = QString::fromUtf8("متن کاربر ").repeated(300);
    for (int b = 0; b < userBooks; ++b) {
        // Books are spaced ten ids apart to leave room for their five sections: book 3 is
        // 2000000030 and its sections are 2000000031 to 2000000035.
        const qint64 book = 2000000000LL + 10 * b;
        addRow(db, book, "کتاب کاربر " + QString::number(b), TableCodes::UserBooks, TableCodes::FolderType, b + 1, "");
        for (int k = 1; k <= 5; ++k) {
            addRow(db, book + k, "فصل " + QString::number(k), QString::number(book), TableCodes::TextType, k,
                   QString::number(book));
            addText(db, book + k, userText, QString::number(book));
        }
    }
    // One record for every five books, with no id or idText, only a BookId. The backslash in the
    // separator keeps the compiler from reading two question marks and a bracket as a trigraph;
    // the stored text has none.
    for (int r = 0; r < userBooks / 5; ++r)
        db.exec("INSERT INTO table1Value (Text, BookId) VALUES("
                    + q("وبلاگ " + QString::number(r) + "<?\?>d<?\?>a<?\?>") + ",'124');",
                "ok");
    db.exec("COMMIT;", "ok");
}

QByteArray plainScript()
{
    QFile file(QStringLiteral(SORVAND_PLAIN_MERGE_SQL));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool synced(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    const bool done = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return done;
}

// Every row an integrity check returns must say "ok".
int onlyOk(void *bad, int columns, char **values, char **names)
{
    for (int c = 0; c < columns; ++c)
        if (qstrcmp(names[c], "integrity_check") == 0 && qstrcmp(values[c], "ok") != 0)
            *static_cast<bool *>(bad) = true;
    return 0;
}

// The plain peer in the working directory: the received library copied,
// the script run on the copy, the copy synced and put in place of "db", the
// user's library kept aside. False when any of it failed.
bool plainMerge(const QByteArray &script)
{
    const char *merging = "db.plain-merging";
    QFile::remove(merging);
    if (!QFile::copy(WorkingFiles::Received, merging))
        return false;
    sqlite3 *db = nullptr;
    bool bad = false;
    const bool ran = sqlite3_open(merging, &db) == SQLITE_OK
        && sqlite3_exec(db, script.constData(), onlyOk, &bad, nullptr) == SQLITE_OK;
    if (!ran)
        std::printf("plain script: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return ran && !bad && synced(merging) && ::rename("db", "db.plain-backup") == 0 && ::rename(merging, "db") == 0
        && synced(".");
}

QString rowCounts(const QString &file)
{
    DBConnection db(file);
    return db.selectValue(
        QStringLiteral("SELECT (SELECT count(*) FROM table1) || ' ' || (SELECT count(*) FROM table1Value);"));
}

double median(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    writeLibrary("received.template", 0);
    const QByteArray script = plainScript();
    if (script.isEmpty()) {
        std::printf("cannot read %s\n", SORVAND_PLAIN_MERGE_SQL);
        return 1;
    }
    std::printf("%10s %12s %12s %12s %12s %8s\n", "user books", "previous MB", "median ms", "rows/s", "plain ms",
                "ratio");
    QList<int> sizes;
    for (int a = 1; a < argc; ++a)
        sizes.append(QByteArray(argv[a]).toInt());
    if (sizes.isEmpty())
        sizes = {0, 100, 1000, 5000};
    for (const int books : sizes) {
        QFile::remove("previous.template");
        writeLibrary("previous.template", books);
        {
            // The user's library is one the program has opened, which gives
            // it its lookup indexes; the received one is left as it came.
            DBConnection previous("previous.template");
            Seeding::addIndexes(&previous);
        }
        // Each run starts from fresh files; copying them is not timed: a
        // copy of the user's 150 MB library is no part of the update.
        const auto freshFiles = [] {
            for (const QString &name : QDir().entryList({"db*"}, QDir::Files))
                QFile::remove(name);
            QFile::copy("previous.template", WorkingFiles::Library);
            QFile::copy("received.template", WorkingFiles::Received);
        };
        QList<double> times;
        QList<double> plainTimes;
        QString merged;
        QString plainMerged;
        for (int run = 0; run < runs; ++run) {
            freshFiles();
            // As the program does once the received file is verified.
            LibraryHandOver::passDigest(WorkingFiles::Received, QString());
            UpdateLog log("bench.log");
            Utility utility;
            QElapsedTimer timer;
            timer.start();
            const LibraryUpdate::Outcome outcome = LibraryUpdate(log, utility).run();
            times.append(timer.nsecsElapsed() / 1e6);
            if (outcome != LibraryUpdate::Outcome::Installed) {
                std::printf("the update was not installed: see bench.log\n");
                return 1;
            }
            merged = rowCounts(WorkingFiles::Library);

            freshFiles();
            timer.restart();
            const bool plainDone = plainMerge(script);
            plainTimes.append(timer.nsecsElapsed() / 1e6);
            if (!plainDone) {
                std::printf("the plain script failed\n");
                return 1;
            }
            plainMerged = rowCounts(WorkingFiles::Library);
        }
        const double ms = median(times);
        const double plainMs = median(plainTimes);
        const int rows = books * 6 + books * 5 + books / 5;
        std::printf("%10d %12.1f %12.1f %12.0f %12.1f %8.2f%s\n", books, QFileInfo("previous.template").size() / 1e6,
                    ms, ms > 0 ? rows / (ms / 1000) : 0.0, plainMs, plainMs > 0 ? ms / plainMs : 0.0,
                    merged == plainMerged ? "" : "  (the plain script left other row counts)");
    }
    std::printf("target: at most 1.5 x the plain script\n");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}

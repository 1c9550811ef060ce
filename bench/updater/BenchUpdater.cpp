// Time to finish a received library update: copy the received library, check
// it, carry the user's books (five sections each) and records over in one
// transaction, check the result and rename it into place. Median of several
// runs over fresh files (their copying not timed), for growing numbers of
// user books; the library itself is 130 folders holding 3,900 texts of 2,000
// characters.
#include "store/DBConnection.h"
#include "store/LibraryHandOver.h"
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

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Every file name below is relative, including the db* pattern that gets deleted, so this must
    // come before any file is written or removed.
    QDir::setCurrent(dir.path());
    writeLibrary("received.template", 0);
    std::printf("%10s %12s %12s %12s\n", "user books", "previous MB", "median ms", "rows/s");
    for (int books : {0, 100, 1000, 5000}) {
        // writeLibrary creates its tables anew, so it needs a file that does not hold them yet.
        QFile::remove("previous.template");
        writeLibrary("previous.template", books);
        // Each run starts from fresh files; copying them is not timed: a
        // copy of the user's 150 MB library is no part of the update.
        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            // QFile::copy refuses to overwrite, so leftovers of the last run go first. The
            // templates and bench.log do not match the pattern and stay.
            for (const QString &name : QDir().entryList({"db*"}, QDir::Files))
                QFile::remove(name);
            QFile::copy("previous.template", WorkingFiles::Library);
            QFile::copy("received.template", WorkingFiles::Received);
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
        }
        std::sort(times.begin(), times.end());
        const double ms = times.at(times.size() / 2);
        // Counts only what belongs to the user: six tree rows and five texts per book, plus the
        // records. For 100 books that is 600 + 500 + 20 = 1,120.
        const int rows = books * 6 + books * 5 + books / 5;
        std::printf("%10d %12.1f %12.1f %12.0f\n", books, QFileInfo("previous.template").size() / 1e6, ms,
                    ms > 0 ? rows / (ms / 1000) : 0.0);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. The peak covers the whole process, including the
    // writing of the templates.
    std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}

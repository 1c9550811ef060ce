// Time to turn a pasted book of about 2 MB with 1,000 sections into stored
// rows in a seeded library on disk: parsing, then storing in one transaction
// (median of several runs, each on a fresh library), and for comparison the
// same statements run one by one in autocommit mode (one run). Then a book
// of 50,000 short sections, where any work per section that grows with the
// sections already stored shows (target: at most 2 s to store), against the
// same rows written by a plain C program (bench_contrib_plain: one prepared
// statement per table, values bound, one transaction) on the same library.
//
//   bench_contrib [folder]     the libraries are made below `folder`
//                              (default: the current directory)
#include "bench/BenchTiming.h"
#include "store/BookStore.h"
#include "store/BookText.h"
#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/Utility.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// medianMs() takes the element at size / 2 of the sorted times, so with 5 runs it is the third, a
// time really measured.
const int runs = 5;
const int sectionCount = 1000;
// Counted in QString characters, 2,097,152 in all. Persian letters take two bytes each in UTF-8,
// so the byte count printed later is higher.
const int targetChars = 2 * 1024 * 1024;
const int manySections = 50000;
const int manyRuns = 3;

// Builds a paste: the book's name on the first line, then for each section a title line starting
// with <s> and a body of a fixed length. The whole division drops the remainder: 2,097,152
// characters over 1,000 sections give bodies of 2,097.
QString pastedBook(int sectionCount, int targetChars)
{
    // Holds both kinds of quotation mark, so the stored texts contain characters that SQL quoting
    // has to deal with.
    const QString line = QString::fromUtf8("در این بخش از کتاب سخن از 'راه' و \"روش\" است، ");
    const int sectionChars = targetChars / sectionCount;
    QString text = QString::fromUtf8("کتاب آزمایشی\n");
    for (int k = 1; k <= sectionCount; ++k) {
        text += QString::fromUtf8("<s>عنوان بخش %1\n").arg(k);
        QString body;
        // A line break follows a copy of the line when the length before adding it divides by 7.
        // The empty body counts as 0, so the first copy is always followed by one.
        while (body.size() < sectionChars)
            body += line + (body.size() % 7 == 0 ? QStringLiteral("\n") : QString());
        // The loop stops at or past the wanted length; the surplus is cut off here.
        text += body.left(sectionChars) + QLatin1Char('\n');
    }
    return text;
}

// Makes a seeded library in the file db<run>, deleting any file of that name first. Each number
// must therefore be used once only while the connections are open.
std::unique_ptr<DBConnection> freshLibrary(const QString &folder, int run)
{
    const QString name = QDir(folder).filePath(QStringLiteral("db%1").arg(run));
    QFile::remove(name);
    auto db = std::make_unique<DBConnection>(name);
    Seeding::seedIfNeeded(db.get(), Utility());
    return db;
}

// The statements of a store, each committed on its own.
void storeWithoutTransaction(DBConnection *db, const BookText &book)
{
    const QString q = QStringLiteral("ok");
    // Reserves one id for the book and one per section: 1,000 sections need 1,001 ids. The book
    // takes the first, section k takes first + k.
    const qint64 first = Utility().newIdRun(db, QStringLiteral("table1"), int(book.sections.size()) + 1).toLongLong();
    const QString bookId = QString::number(first);
    db->exec("INSERT INTO table1 (id,Name,Parent_ID,Type,rating,ordering,Date,BookId) VALUES ("
                 + DBConnection::quote(bookId) + "," + DBConnection::quote(book.name)
                 + ",'12','0','','1',DATETIME('NOW'),'');",
             q);
    for (qsizetype k = 1; k <= book.sections.size(); ++k) {
        const QString id = DBConnection::quote(QString::number(first + k));
        // The cast makes the comparison numeric; as text, "9" would rank above "10". Before the
        // first section there is no maximum, and text that is no number converts to 0, so the
        // ordering begins at 1.
        const QString order = db->selectValue(
            "SELECT max(CAST(ordering AS INTEGER)) FROM table1 WHERE Parent_ID =" + DBConnection::quote(bookId) + ";");
        db->exec("INSERT INTO table1 (id,Name,Parent_ID,Type,rating,ordering,Date,BookId) VALUES (" + id + ","
                     + DBConnection::quote(book.sections.at(k - 1).title) + "," + DBConnection::quote(bookId)
                     + ",'1',''," + DBConnection::quote(QString::number(order.toLongLong() + 1)) + ",DATETIME('NOW'),"
                     + DBConnection::quote(bookId) + ");",
                 q);
        // The text row takes its item's number both as its own id and as idText, the link to the
        // item.
        db->exec("INSERT INTO table1Value (id,idText,Text,BookId) VALUES (" + id + "," + id + ","
                     + DBConnection::quote(book.sections.at(k - 1).text) + "," + DBConnection::quote(bookId) + ");",
                 q);
    }
}

// The book as the plain program reads it: the name, then every section's
// title and text, each ended by a zero byte.
bool writeForPlain(const QString &path, const BookText &book)
{
    QByteArray data = book.name.toUtf8() + '\0';
    for (const BookSection &section : book.sections)
        data += section.title.toUtf8() + '\0' + section.text.toUtf8() + '\0';
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The milliseconds the plain program took to store the book in `library`,
// or -1.
double plainStoreMs(const QString &library, const QString &bookFile, const QString &firstId)
{
    QProcess plain;
    plain.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    plain.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_contrib_plain"),
                {library, bookFile, firstId});
    if (!plain.waitForFinished(-1) || plain.exitCode() != 0)
        return -1;
    bool number = false;
    const double ms = plain.readAllStandardOutput().trimmed().toDouble(&number);
    return number ? ms : -1;
}

// What a stored book left in the library, the same whoever wrote it: the
// rows below the user-books node and the texts, relative to the book's id.
QString storedShape(DBConnection *db)
{
    return db->selectValue(QStringLiteral(
        "SELECT count(*) || ' ' || total(length(t.Name)) || ' ' || total(t.ordering) || ' ' || "
        "total(length(v.Text)) || ' ' || total(t.id - b.id) FROM table1 b JOIN table1 t ON t.Parent_ID = b.id "
        "JOIN table1Value v ON v.idText = t.id WHERE b.Parent_ID = 12 AND b.Type = 0;"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir dir(QDir(base).filePath(QStringLiteral("bench_contrib-XXXXXX")));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder below %s\n", qPrintable(base));
        return 1;
    }

    const QString pasted = pastedBook(sectionCount, targetChars);
    BookText book;
    const double parseMs = medianMs(runs, [&] { book = BookText::parse(pasted); });
    std::printf("pasted text: %lld characters, %lld bytes as UTF-8, %lld sections\n",
                static_cast<long long>(pasted.size()), static_cast<long long>(pasted.toUtf8().size()),
                static_cast<long long>(book.sections.size()));
    std::printf("parse:                         %8.1f ms (median of %d)\n", parseMs, runs);

    // The libraries are seeded before the clock starts.
    std::vector<std::unique_ptr<DBConnection>> libraries;
    for (int i = 0; i <= runs; ++i)
        libraries.push_back(freshLibrary(dir.path(), i));
    int run = 0;
    bool allStored = true;
    const double storeMs = medianMs(runs, [&] {
        const BookStore::Result result = BookStore::store(libraries.at(run++).get(), Utility(), book);
        allStored = allStored && result.stored;
    });
    std::printf("store, one transaction:        %8.1f ms (median of %d, fresh seeded library each)%s\n", storeMs, runs,
                allStored ? "" : "  FAILED");

    const double looseMs = medianMs(1, [&] { storeWithoutTransaction(libraries.at(runs).get(), book); });
    std::printf("store, statement by statement: %8.1f ms (one run, each statement committed alone)\n", looseMs);

    const BookText many = BookText::parse(pastedBook(manySections, manySections * 200));
    std::vector<std::unique_ptr<DBConnection>> manyLibraries;
    for (int i = 0; i < 2 * manyRuns; ++i)
        manyLibraries.push_back(freshLibrary(dir.path(), runs + 1 + i));
    run = 0;
    const double manyMs = medianMs(manyRuns, [&] {
        const BookStore::Result result = BookStore::store(manyLibraries.at(run++).get(), Utility(), many);
        allStored = allStored && result.stored;
    });
    const QString shape = storedShape(manyLibraries.at(0).get());
    std::printf("store, %lld sections:        %8.1f ms (median of %d, fresh seeded library each; target 2000 ms)%s\n",
                static_cast<long long>(many.sections.size()), manyMs, manyRuns, allStored ? "" : "  FAILED");

    // The plain program on libraries seeded the same way, with an id chosen
    // the same way before its clock starts.
    const QString bookFile = dir.filePath(QStringLiteral("book.bin"));
    bool plainStored = writeForPlain(bookFile, many);
    QString plainShape;
    QList<double> plainTimes;
    for (int i = 0; i < manyRuns; ++i) {
        DBConnection *db = manyLibraries.at(run++).get();
        const QString first = Utility().newIdRun(db, QStringLiteral("table1"), int(many.sections.size()) + 1);
        const QString file = QString::fromUtf8(sqlite3_db_filename(db->handle, "main"));
        plainTimes.append(plainStoreMs(file, bookFile, first));
        plainStored = plainStored && plainTimes.last() >= 0;
        plainShape = storedShape(db);
    }
    std::sort(plainTimes.begin(), plainTimes.end());
    const double plainMs = plainTimes.at(plainTimes.size() / 2);
    std::printf("plain C, the same rows:        %8.1f ms (median of %d, one prepared statement per table)%s\n", plainMs,
                manyRuns, plainStored ? "" : "  FAILED");
    std::printf("store / plain C:               %8.2f x (target 1.3 x); the same rows stored: %s\n",
                plainMs > 0 ? manyMs / plainMs : 0.0, shape == plainShape ? "yes" : "NO");
    allStored = allStored && plainStored && shape == plainShape;
    return allStored ? 0 : 1;
}

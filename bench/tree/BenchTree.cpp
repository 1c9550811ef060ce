// Time to build the library tree model over the seed, over a generated
// library of the seed's shape and over one a hundred times larger (500
// top-level folders holding 12,900 texts), median of several runs; then
// chains of nested folders up to a hundred thousand levels deep.
#include "bench/BenchTiming.h"
#include "store/DBConnection.h"
#include "store/LibraryAccess.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "store/Utility.h"
#include "tree/DBModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int runs = 7;
// Texts in each of the seed's five top-level folders.
const int seedTexts[] = {13, 40, 24, 48, 4};

QString q(const QString &value)
{
    return DBConnection::quote(value);
}

// The seed's shape repeated `factor` times: 5 × factor top-level folders,
// each holding the texts of its seed counterpart, rows stored in shuffled
// order and some equal orderings among siblings.
int writeLibrary(DBConnection &db, int factor)
{
    QStringList rows;
    int nextId = 1000;
    for (int copy = 0; copy < factor; ++copy) {
        for (int f = 0; f < 5; ++f) {
            const QString folder = QString::number(nextId++);
            const int folderOrder = copy * 5 + f + 1;
            rows.append("(" + q(folder) + "," + q(QString::fromUtf8("کتاب %1 / جلد %2").arg(copy).arg(f)) + ","
                        + q(TableCodes::TopLevel) + "," + q(TableCodes::FolderType) + ",'',"
                        + q(QString::number(folderOrder)) + ",'2012-05-19 03:18:01','')");
            for (int t = 1; t <= seedTexts[f]; ++t) {
                const int order = t % 10 == 0 ? t - 1 : t;
                rows.append("(" + q(QString::number(nextId++)) + ","
                            + q(QString::fromUtf8("مطلب %1 از فصل {%2} کتاب").arg(t).arg(f)) + "," + q(folder) + ","
                            + q(TableCodes::TextType) + ",''," + q(QString::number(order)) + ",'2012-05-19 03:18:01',"
                            + q(folder) + ")");
            }
        }
    }
    QRandomGenerator random(20120519);
    std::shuffle(rows.begin(), rows.end(), random);
    QString sql = "BEGIN;CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, "
                  "ordering NUMERIC, Date DATE, BookId NUMERIC);"
                  "CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);";
    for (const QString &row : rows)
        sql += "INSERT INTO table1 VALUES" + row + ";";
    db.exec(sql + "COMMIT;", "ok");
    return rows.size();
}

// Ids of the model in depth-first order.
void modelIds(const QAbstractItemModel &model, const QModelIndex &parent, QStringList &ids)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        ids.append(model.index(row, 1, parent).data().toString());
        modelIds(model, model.index(row, 0, parent), ids);
    }
}

// What loading costs when every folder runs its own query: the queries
// alone, no items built. Collects the ids in depth-first order.
void perFolderQueries(DBConnection &db, const QString &parent, QStringList &ids)
{
    const QList<QStringList> rows = db.select(
        "Select Name,id,Parent_ID,Type,BookID From table1 Where Parent_ID =" + q(parent) + " ORDER BY ordering ASC;");
    for (int row = 0; row < rows.value(1).size(); ++row) {
        ids.append(rows[1][row]);
        if (rows[3][row] == TableCodes::FolderType)
            perFolderQueries(db, rows[1][row], ids);
    }
}

// factor 0: the compiled-in seed itself.
void measure(int factor)
{
    QTemporaryDir dir;
    DBConnection db(dir.filePath("db"));
    int stored = 0;
    if (factor == 0) {
        Seeding::seedIfNeeded(&db, Utility());
        stored = db.selectValue("SELECT count(*) FROM table1;").toInt();
    } else {
        stored = writeLibrary(db, factor);
    }
    LibraryAccess library(&db);
    QStringList loaded;
    const double model = medianMs(runs, [&] {
        DBModel tree(&library, nullptr, DBModel::Root::Library);
        loaded.clear();
        modelIds(tree, QModelIndex(), loaded);
    });
    QStringList expected;
    const double queries = medianMs(runs, [&] {
        expected.clear();
        perFolderQueries(db, TableCodes::TopLevel, expected);
        expected.append(TableCodes::UserBooks);
        perFolderQueries(db, TableCodes::UserBooks, expected);
    });
    const QString name = factor == 0 ? QStringLiteral("seed") : "x" + QString::number(factor);
    std::printf("library %-5s %6d tree rows: DBModel built in %7.1f ms (median of %d runs, %lld rows, "
                "same rows and order as per-folder queries: %s); per-folder queries alone %7.1f ms\n",
                qPrintable(name), stored, model, runs, qlonglong(loaded.size()), loaded == expected ? "yes" : "NO",
                queries);
    if (!db.errors.isEmpty())
        std::printf("  errors: %s\n", qPrintable(db.errors.join(" | ")));
}

// A chain of nested folders `depth` deep with a text at its end: building
// the model, reloading it in place and destroying it.
void measureChain(int depth)
{
    QTemporaryDir dir;
    DBConnection db(dir.filePath("db"));
    db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, "
            "ordering NUMERIC, Date DATE, BookId NUMERIC);"
            "CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);"
                + QStringLiteral(
                      "WITH RECURSIVE chain(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM chain WHERE n < %1) "
                      "INSERT INTO table1 (id, Name, Parent_ID, Type, ordering) "
                      "SELECT n, 'level ' || n, n - 1, 0, 1 FROM chain;"
                      "INSERT INTO table1 (id, Name, Parent_ID, Type, ordering) VALUES ('leaf', 'leaf', %1, 1, 1);")
                      .arg(depth),
            "ok");
    LibraryAccess library(&db);
    double build = 0, reload = 0, destroy = 0;
    int reached = 0;
    const double total = medianMs(runs, [&] {
        QElapsedTimer timer;
        timer.start();
        auto *tree = new DBModel(&library, nullptr, DBModel::Root::Library);
        build = timer.nsecsElapsed() / 1e6;
        timer.restart();
        tree->reload();
        reload = timer.nsecsElapsed() / 1e6;
        reached = 0;
        for (QModelIndex item = tree->index(0, 0); item.isValid(); item = tree->index(0, 0, item))
            ++reached;
        timer.restart();
        delete tree;
        destroy = timer.nsecsElapsed() / 1e6;
    });
    std::printf("chain of %5d folders: built %7.1f ms, reloaded %7.1f ms, destroyed %7.1f ms (last run; median "
                "total %7.1f ms of %d runs; %d levels reached)\n",
                depth, build, reload, destroy, total, runs, reached);
    if (!db.errors.isEmpty())
        std::printf("  errors: %s\n", qPrintable(db.errors.join(" | ")));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    measure(0);
    measure(1);
    measure(100);
    measureChain(3000);
    measureChain(10500);
    measureChain(100000);
    return 0;
}

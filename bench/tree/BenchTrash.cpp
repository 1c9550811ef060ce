// Time to empty a trash that holds one folder with 10,000 descendants, in
// three shapes (flat, folders of texts, one deep chain of folders), beside
// a library of 5,000 rows that must stay. Median of several runs; each run
// starts from a fresh copy of the database. For reference, the same purge
// run as one statement per id with the descendants collected by one query
// per folder, once.
#include "resources/MessageBox.h"
#include "store/DBConnection.h"
#include "store/LibraryAccess.h"
#include "store/TableCodes.h"
#include "store/Transaction.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const int runs = 5;
const int descendants = 10000;
const int keptFolders = 100;
const int keptTextsPerFolder = 49;
const QString trashedRoot = QStringLiteral("500000000");

QString q(const QString &value)
{
    return DBConnection::quote(value);
}

enum class Shape { Flat, Folders, Chain };

struct Writer
{
    QString sql;
    int rows = 0;
    int texts = 0;
    void add(const QString &id, const QString &parent, bool folder, int ordering)
    {
        sql += "INSERT INTO table1 VALUES(" + q(id) + "," + q("name " + id) + "," + q(parent) + ","
            + q(folder ? TableCodes::FolderType : TableCodes::TextType) + ",''," + q(QString::number(ordering))
            + ",'2012-05-19 03:18:01','');";
        ++rows;
        if (!folder) {
            sql += "INSERT INTO table1Value VALUES(" + q(id) + "," + q(id) + "," + q("text of " + id) + ",'','');";
            ++texts;
        }
    }
};

// Returns the rows and text rows that must survive.
QPair<int, int> writeLibrary(const QString &file, Shape shape)
{
    DBConnection db(file);
    Writer w;
    w.sql = "BEGIN;CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, "
            "ordering NUMERIC, Date DATE, BookId NUMERIC);"
            "CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);";
    int next = 100000000;
    for (int f = 0; f < keptFolders; ++f) {
        const QString folder = QString::number(next++);
        w.add(folder, TableCodes::TopLevel, true, f + 1);
        for (int t = 0; t < keptTextsPerFolder; ++t)
            w.add(QString::number(next++), folder, false, t + 1);
    }
    const QPair<int, int> kept{w.rows, w.texts};

    w.add(trashedRoot, TableCodes::Trash, true, 1);
    int id = 500000001;
    if (shape == Shape::Flat) {
        for (int t = 0; t < descendants; ++t)
            w.add(QString::number(id++), trashedRoot, false, t + 1);
    } else if (shape == Shape::Folders) {
        for (int f = 0; f < 100; ++f) {
            const QString folder = QString::number(id++);
            w.add(folder, trashedRoot, true, f + 1);
            for (int t = 0; t < 99; ++t)
                w.add(QString::number(id++), folder, false, t + 1);
        }
    } else {
        QString parent = trashedRoot;
        for (int depth = 0; depth < descendants; ++depth) {
            const QString folder = QString::number(id++);
            w.add(folder, parent, depth % 2 == 0, 1);
            // Every other level a text, every other a folder going deeper.
            if (depth % 2 == 0)
                parent = folder;
        }
    }
    db.exec(w.sql + "COMMIT;", "ok");
    return kept;
}

// The statements as first written: one per id, descendants found with one
// query per folder.
double perIdReference(const QString &file)
{
    DBConnection db(file);
    LibraryAccess library(&db);
    DBModel none(&library, nullptr, DBModel::Root::Library);
    QElapsedTimer timer;
    timer.start();
    const QStringList direct = db.select("Select id From table1 Where Parent_ID='0101010101' ;").value(0);
    QStringList batch{"DELETE FROM table1  WHERE Parent_ID='0101010101' ;"};
    for (const QString &id : direct) {
        batch.append("DELETE FROM table1Value  WHERE idText=" + q(id) + ";");
        none.childsId.clear();
        none.getChildsId(id);
        for (const QString &d : none.childsId)
            batch.append("DELETE FROM table1  WHERE id=" + q(d) + ";" + "DELETE FROM table1Value  WHERE idText=" + q(d)
                         + ";");
    }
    Transaction transaction(&db);
    for (const QString &statement : batch)
        db.run(statement);
    transaction.commit();
    return timer.nsecsElapsed() / 1e6;
}

void measure(const char *name, Shape shape, bool reference)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.db");
    const QPair<int, int> kept = writeLibrary(source, shape);
    bool sound = true;
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        const QString file = dir.filePath("db");
        QFile::remove(file);
        QFile::copy(source, file);
        DBConnection db(file);
        // The trash window is opened while the folder is hidden, so that only
        // the purge and the reload of the emptied trash are timed, not the
        // loading of 10,000 rows into the window.
        db.exec("UPDATE table1 SET Parent_ID='7' WHERE id=" + q(trashedRoot) + ";", "ok");
        QWidget window;
        LibraryAccess library(&db);
        DBModel model(&library, &window, DBModel::Root::Trash);
        DbTreeView view(&library, &window, &model, true, true);
        db.exec("UPDATE table1 SET Parent_ID='0101010101' WHERE id=" + q(trashedRoot) + ";", "ok");
        QElapsedTimer timer;
        timer.start();
        view.emptyTrashAct->trigger();
        times.append(timer.nsecsElapsed() / 1e6);
        sound = sound && db.selectValue("SELECT count(*) FROM table1;").toInt() == kept.first
            && db.selectValue("SELECT count(*) FROM table1Value;").toInt() == kept.second && db.errors.isEmpty();
    }
    std::sort(times.begin(), times.end());
    const double ms = times.at(times.size() / 2);
    std::printf("%-8s trash of 1 folder + %d descendants beside %d kept rows: emptied in %7.1f ms "
                "(median of %d runs; exactly the kept rows and texts left: %s)",
                name, descendants, kept.first, ms, runs, sound ? "yes" : "NO");
    if (reference) {
        const QString file = dir.filePath("reference.db");
        QFile::copy(source, file);
        std::printf("; one statement per id: %8.1f ms", perIdReference(file));
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Emptying asks first; the purge is what is measured.
    MessageBox::setAnswerer([](const Question &, QWidget *, MessageBox::Buttons) { return true; });
    const bool reference = !app.arguments().contains("--no-reference");
    measure("flat", Shape::Flat, reference);
    measure("folders", Shape::Folders, reference);
    measure("chain", Shape::Chain, reference);
    return 0;
}

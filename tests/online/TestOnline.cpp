#include "app/MainWindow.h"
#include "online/Downloader.h"
#include "online/ListColumns.h"
#include "online/OfferedRule.h"
#include "store/ContentKey.h"
#include "store/DBConnection.h"
#include "store/EntryPath.h"
#include "store/FileDigest.h"
#include "store/LibraryCheck.h"
#include "store/ListReader.h"
#include "store/Seeding.h"
#include "store/Utility.h"
#include "support/DownloaderFixture.h"
#include "support/ModalAnswerer.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "support/UrlCatcher.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QNetworkReply>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <csignal>
#include <sys/resource.h>

#include <functional>

// The flows' tests sign their lists with the build tree's demo key, the
// program's built-in key unless the build was given another.
#define REQUIRE_DEMO_KEY()                                                                                             \
    do {                                                                                                               \
        if (ContentKey::builtIn() != QStringLiteral(SORVAND_DEMO_KEY))                                                 \
            QSKIP("built with another key than the demo key the tests sign with");                                     \
    } while (false)

namespace {

// Expected wording of the program's message boxes. The tests compare title and text as one line
// joined by a bar, so a change of a single character in the program has to be repeated here.
// Attention is the title of the refresh results and also of the nothing-ticked and cancelled
// notes.
const QString Attention = QString::fromUtf8("به روز رسانی");
const QString RefreshDone = QString::fromUtf8("به روز رسانی موفقیت آمیز بود");
const QString RefreshFailed = QString::fromUtf8("به روز رسانی موفق نبود");
// Captions of the groups that hold the user's own records. They follow the groups of the list file
// in each tree, and the picture group is there even when no list file exists, so expected group
// counts are one higher than the number of groups in the file.
const QString UserPictures = QString::fromUtf8("عکسهای افزودن شده توسط کابر");
const QString UserWeblogs = QString::fromUtf8("وبلاگ های افزودن شده توسط کابر");
// Joins the fields of one user record. The mark is two pieces because its last three characters,
// written in one literal, form the trigraph for a closing brace where trigraphs are enabled, and
// the stored record would then no longer split into fields.
const QString Separator = QStringLiteral("<?") + QStringLiteral("?>");
const QString LibraryTitle = QString::fromUtf8("توجه");
// The start of the question a library entry asks before it is fetched.
const QString LibraryQuestion = QString::fromUtf8("کتابخانه‌ی دریافتی");
const QString NothingTicked = QString::fromUtf8(
    "هیچ موردی انتخاب نشده است. کنار موردهایی که می‌خواهید دریافت شوند تیک بزنید و دوباره دکمه‌ی دانلود را بزنید.");
// The start of the note a cancelled download ends with.
const QString Cancelled = QString::fromUtf8("دریافت لغو شد.");
// This text and the next are reasons, not whole boxes. The downloader puts a reason between
// "Download failed: " and a full stop, wrapped in isolating characters, so the tests build the
// full text with isolated().
const QString NotLibrary = QString::fromUtf8("فایل دریافتی کتابخانه‌ای خوانا نیست");
const QString DigestMismatch = QString::fromUtf8(
    "فایل دریافتی همان فایلی نیست که فهرست امضاشده نشان می‌دهد (چکیده‌ی SHA-256 آن نمی‌خواند)");
// The placeholder takes the list's file name wrapped by isolated(). Six of the seven faults in
// signedRefreshRefused expect this text; only a correctly signed but older list expects the next
// one, so the user can tell a signature that does not hold from a list that is out of date.
const QString UnverifiedList = QString::fromUtf8(
    "درستی محتوای دریافتی تأیید نشد: امضای فهرست %1 با کلید ناشر برنامه نمی‌خواند. "
    "فهرست‌های پیشین همان‌طور که بودند ماندند.");
const QString OlderList = QString::fromUtf8(
    "درستی محتوای دریافتی تأیید نشد: فهرست %1 پیش از فهرستی که اکنون دارید امضا شده است. "
    "فهرست‌های پیشین همان‌طور که بودند ماندند.");
// Tool tip of the update button right after a refresh with lists signed at the current time. For
// older signatures the program shows a number of days instead, which signedRefreshRefused and
// newerSignedListReplaces check.
const QString SignedToday = QString::fromUtf8("فهرست‌ها امروز امضا شده‌اند");
// Only a part of the tool tip, so entryKinds searches for it with contains() and does not compare
// the whole text.
const QString UndigestedTip = QString::fromUtf8("چکیده‌ی SHA-256 این کتابخانه");

// A text inserted into a message, as its own directional island.
QString isolated(const QString &text)
{
    // U+2068 opens an isolate whose direction follows its first strong character and U+2069 closes
    // it. A Latin file name or address inside a Persian sentence then keeps its own order. Both
    // characters are invisible, so an expected text written without them looks right and still
    // fails the comparison.
    return QChar(0x2068) + text + QChar(0x2069);
}

// Every name in `folder`, hidden ones too: a failed transfer must leave
// nothing behind.
QStringList allFiles(const QString &folder)
{
    // Only files are listed, not folders, and QDir sorts the names, so expected lists are written
    // in alphabetical order. A folder that does not exist gives an empty list, which lets a test
    // ask about a folder that may never have been made.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Tells whether the user could tick this row now: it has a box, may be changed and is not ticked
// yet. A row that is already ticked therefore counts as not offered, so tests ask before they
// tick.
bool isOffered(const QTreeWidgetItem *row)
{
    // An absent check state is an invalid variant whose toInt() gives 0, the same number as
    // Qt::Unchecked. Without the isValid() test a row that has the checkable flag but no box would
    // pass as offered.
    const QVariant state = row->data(0, Qt::CheckStateRole);
    return (row->flags() & Qt::ItemIsUserCheckable) && state.isValid() && state.toInt() == Qt::Unchecked;
}

// A row shows a check box exactly when it carries a check state.
bool hasCheckBox(const QTreeWidgetItem *row)
{
    return row->data(0, Qt::CheckStateRole).isValid();
}

// Stores a record of the user's own: book 123 shows up among the pictures and book 124 among the
// weblogs, as userGroups checks. The book number goes into the statement unquoted, so it must be
// plain digits, while the record is quoted. Call it before the window is built, since that is when
// the trees are filled.
void addUserRecord(const QString &bookId, const QString &record)
{
    DBConnection db(QStringLiteral("db"));
    db.exec(QLatin1String("INSERT INTO table1Value (Text, BookId) VALUES (") + DBConnection::quote(record)
                + QLatin1String(", ") + bookId + QLatin1String(");"),
            QStringLiteral("ok"));
}

// A library a little larger than the seeded one, as the content server offers.
QByteArray largerLibrary(const QString &folder)
{
    // The library is built as a real file because its bytes have to come from the database engine.
    // The file sits in the caller's folder, usually the server's, and is removed after reading;
    // otherwise the server would offer it under a name no test expects.
    const QString path = folder + QStringLiteral("/larger-library");
    seedLibrary(path);
    {
        // The inner block ends the connection before the file is read as raw bytes and removed.
        // The row of 20000 letters makes the result larger than a plain seeded library, and the
        // offer rule offers a library only when it is larger than the user's.
        DBConnection db(path);
        db.exec(QLatin1String("INSERT INTO table1Value (idText, Text, BookId) VALUES (1, ")
                    + DBConnection::quote(QString(20000, QLatin1Char('x'))) + QLatin1String(", 0);"),
                QStringLiteral("ok"));
    }
    const QByteArray content = readFile(path);
    QFile::remove(path);
    return content;
}

// Builds one list entry as XML text. Values are inserted as they are, without escaping, so callers
// must not pass quotes, ampersands or angle brackets. The multi-argument arg() fills all places in
// one pass, so a percent sign inside a value is not taken for another place.
QString item(const QString &name, const QString &kind, const QString &text, const QString &url,
             const QString &size = QString(), const QString &sha256 = QString())
{
    // Without a digest the whole attribute is left out instead of being written empty, so an entry
    // can stand for a list that gives no digest at all. The leading space separates it from the
    // size attribute before it.
    const QString digest = sha256.isEmpty() ? QString() : QStringLiteral(" sha256=\"%1\"").arg(sha256);
    return QStringLiteral("<Item Name=\"%1\" type=\"item\" typep=\"%2\" text=\"%3\" url=\"%4\" size=\"%5\"%6/>")
        .arg(name, kind, text, url, size, digest);
}

// A digest in the right form that no file of the tests has.
const QString NoFilesDigest(64, QLatin1Char('0'));

// Gives 64 lower-case hex digits. handOver compares the same form plus a line feed with the
// contents of db.received.sha256, so the letter case matters there.
QString digestOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool runMinisign(const QStringList &arguments)
{
    // Runs the signing tool and waits for it. Both output channels are merged so that a failure
    // prints everything the tool said, and closing its input turns a password prompt into end of
    // input instead of a wait. A tool that cannot start, crashes, returns non-zero or needs over a
    // minute all give false.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(SORVAND_MINISIGN), arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "minisign" << arguments << process.readAll();
        return false;
    }
    return true;
}

// Signs the list file `path` as the list `name` signed at `seconds`, with
// the secret key `secretKey` (the build tree's demo key, which the program
// has built in, unless another is given), into `path`.minisig.
bool signList(const QString &path, qint64 seconds, const QString &secretKey = QStringLiteral(SORVAND_DEMO_SECRET_KEY))
{
    // The time and the file name travel in the trusted comment, which minisign signs together with
    // the file. The refresh reads both from there: the "older list" fault changes only the time
    // and "signed as the other list" only the name. The name is written without its folder, and
    // the signature lands beside the file.
    return runMinisign({"-S", "-s", secretKey, "-m", path, "-t",
                        QStringLiteral("timestamp:%1\tfile:%2").arg(seconds).arg(QFileInfo(path).fileName())});
}

// Puts `update` and `weblogs` on the server as its two lists, both signed
// at `seconds`.
bool serveSigned(const ServedFolder &server, const QByteArray &update, const QByteArray &weblogs, qint64 seconds)
{
    // Both lists must be on disk before they are signed, because the tool reads the file it signs.
    // Any later change to a served list makes its signature stop matching, which the "altered
    // list" fault uses on purpose.
    server.put("Sorvand/update.xml", update);
    server.put("Sorvand/weblogs.xml", weblogs);
    return signList(server.filePath("Sorvand/update.xml"), seconds)
        && signList(server.filePath("Sorvand/weblogs.xml"), seconds);
}

// Every file below `folder`, hidden ones too, with its bytes: a failure
// must leave them exactly as they were.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Keys are paths relative to the folder, so two snapshots of one folder compare with a plain
    // ==. A file that was added, removed or changed makes them differ. Empty folders leave no
    // trace here, and linked folders are not entered.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// A one-answer HTTP server in this process, for bodies that lie about
// themselves: every connection gets `response` as written, then is closed.
class RawServer : public QObject
{
public:
    // Listens on a free port that the system picks, and url() reports it. Everything runs in the
    // event loop of this process, so an answer goes out only while the code under test runs its
    // own loop.
    explicit RawServer(const QByteArray &response)
        : response(response)
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so they are
            // taken until nextPendingConnection() returns null.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // The member is named through this because the constructor's parameter has the
                    // same name and is gone by the time a request arrives. Nothing is sent before
                    // the blank line that ends the request headers has been read.
                    socket->write(this->response);
                    // disconnectFromHost() first sends what is still buffered and then closes. For
                    // an answer without a Content-Length the close is the only mark of where the
                    // body ends.
                    socket->disconnectFromHost();
                });
                // Each socket is a child of the server and would stay until the server goes, so it
                // is deleted once its connection is closed.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/list.xml").arg(server.serverPort()); }

private:
    // The complete answer, status line and headers included, sent byte for byte. Nothing corrects
    // a length that does not fit the body, which is what lyingListBodies needs.
    QByteArray response;
    QTcpServer server;
};

// Files written by this process may grow to `bytes` only, as on a full disk;
// the signal a larger write raises is ignored so that the write just fails.
class FileSizeLimit
{
public:
    // The limit applies to the whole process, not to one file, so tests hold the object in a small
    // block around the single call that is meant to fail. The code that sets a test up or reads
    // its results stays outside that block.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal is ignored before the limit is lowered. In the other order a write in between
        // could raise SIGXFSZ with its default action, which ends the process. Once it is ignored,
        // the write simply returns an error.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Only the soft limit is lowered and the hard one keeps its value. An ordinary process may
        // raise its soft limit again up to the hard one, but could not raise a lowered hard limit,
        // so the destructor would be unable to restore it.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the limit goes first and the signal handler second, so that
        // there is no moment with a low limit and a signal that ends the process.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// Renders `row` of `tree` as it is drawn on screen.
QImage rowImage(QTreeWidget *tree, QTreeWidgetItem *row)
{
    // The rectangle is in viewport coordinates, so the viewport is grabbed and not the tree with
    // its header and frame. Converting to RGB32 gives both pictures one pixel format, and their
    // pixels can be compared as plain numbers.
    return tree->viewport()->grab(tree->visualItemRect(row)).toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel in which `a` and `b` differ.
QRect differingArea(const QImage &a, const QImage &b)
{
    // Starts as a null rectangle and grows by one pixel at a time. If only the pixels (3, 4) and
    // (7, 6) differ, the result starts at (3, 4) and is 5 wide and 3 high. Equal images leave it
    // empty, which the caller reads as "nothing changed".
    QRect area;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

// Counts the distinct colours inside a rectangle; one colour means a solid patch. The area must
// lie within the image, so checkBoxesVisible clips it first.
int colours(const QImage &image, const QRect &area)
{
    QSet<QRgb> seen;
    // bottom() and right() name the last row and column inside the rectangle, which is why the
    // loops use <= here.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

// The update list of a window whose list holds `entries`, each ticked
// when its name is in `ticked`.
QTreeWidgetItem *entryRow(QTreeWidget *tree, const QString &caption)
{
    // Walks the tree depth first, group rows included, and returns the first row with this
    // caption. The pointer belongs to the tree and is dead once the list is rebuilt, which every
    // finished download flow does, so look the row up again afterwards.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) == caption)
            return *it;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to get its rows. The tests share no members: each builds its own server, folder and window, so
// they can run alone or in another order. Relative names such as "db" in the tests refer to the
// current working folder of that test.
class TestOnline : public QObject
{
    Q_OBJECT

private slots:
    void entryPath_data();
    void entryPath();
    void listReader_data();
    void listReader();
    void hostileLists_data();
    void hostileLists();
    void offeredRule_data();
    void offeredRule();
    void undigestedLibrary_data();
    void undigestedLibrary();
    void libraryCheck_data();
    void libraryCheck();

    void updateListRows();
    void userGroups();
    void weblogListRows();
    void weblogClick_data();
    void weblogClick();

    void progressLabel_data();
    void progressLabel();
    void fetchOutcomes_data();
    void fetchOutcomes();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void redirectChain_data();
    void redirectChain();
    void failureKeepsOldFile();
    void twoFetchesOnOneObject();
    void stalledTransferEnds();
    void slowTransferCompletes();
    void noLengthBody();

    void refreshReplacesBothLists();
    void refreshFailureKeepsLists_data();
    void refreshFailureKeepsLists();
    void signedRefreshRefused_data();
    void signedRefreshRefused();
    void secondListNotReplaced();
    void newerSignedListReplaces();
    void digestRefused_data();
    void digestRefused();
    void linkedFolderRefused();
    void downloadTickedPictures();
    void downloadSkipsUnsafeNames();
    void downloadNothingTicked();
    void dataEntryNotALibrary();
    void handOver_data();
    void handOver();
    void killDuringTransfer();
    void demoContent();
    void demoContentServed();

    void checkBoxesVisible_data();
    void checkBoxesVisible();
    void entryKinds_data();
    void entryKinds();
    void libraryQuestionDeclined();
    void longRedirectChain();
    void cancelSlowBody();
    void cancelDownloadFlow();
    void downloadLimits_data();
    void downloadLimits();
    void lyingListBodies_data();
    void lyingListBodies();
    void shortWriteKeepsOldFile();
    void shortWriteKeepsOldLists();
    void listsKeepTheirShape();
    void weblogRowsHelp();
};

// --- the entry name check ---------------------------------------------------

void TestOnline::entryPath_data()
{
    // Each row gives a name as a list could write it and whether it may become a path below the
    // working folder. Folders below that one are allowed, while absolute paths, steps to a parent,
    // and names that end in a folder are not.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "photo.jpg" << true;
    QTest::newRow("below a folder") << "sub/photo.jpg" << true;
    QTest::newRow("persian") << QString::fromUtf8("عکس.jpg") << true;
    // Two dots inside a longer name are no step upwards, so a search for ".." anywhere in the text
    // would be too strict. Only a whole path part made of two dots is refused.
    QTest::newRow("dot inside") << "a..b.jpg" << true;
    // The library's own name passes this check, because the data entry needs it. Keeping other
    // kinds of entry away from it is left to OfferedRule, where the "other onto the library" row
    // is refused.
    QTest::newRow("library") << "db" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("parent") << "../x.jpg" << false;
    QTest::newRow("parent inside") << "a/../../x" << false;
    QTest::newRow("parent at end") << "a/.." << false;
    // A backslash is an ordinary character in a Linux file name but separates folders on Windows.
    // It is refused everywhere, and so is the drive letter, so a list gets the same answer on both
    // systems.
    QTest::newRow("backslash") << "a\\b.jpg" << false;
    QTest::newRow("windows parent") << "..\\x.jpg" << false;
    QTest::newRow("drive letter") << "C:x.jpg" << false;
    QTest::newRow("scheme") << "file:///etc/passwd" << false;
    // The null character is added as a QChar, since a C string literal would end there and the
    // test would only see the letter before it. System calls on paths stop at this character too,
    // so the file written would not be the one that was checked.
    QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
    // The names of the updater and of the program are refused in any letter case and, for the
    // updater, in any folder, so no entry can put a file where the next start would run it.
    QTest::newRow("updater") << "Updator.exe" << false;
    QTest::newRow("updater other case") << "updator.EXE" << false;
    QTest::newRow("updater below a folder") << "x/Updator.exe" << false;
    QTest::newRow("program") << "sorvand" << false;
    QTest::newRow("program exe") << "Sorvand.exe" << false;
    QTest::newRow("folder") << "images/" << false;
    QTest::newRow("dot") << "." << false;
}

void TestOnline::entryPath()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(EntryPath::isSafe(name), safe);
    // The two functions have to agree on every row: a refused name carries a reason to show, an
    // accepted one an empty text.
    QCOMPARE(EntryPath::refusal(name).isEmpty(), safe);
}

// --- the list reader --------------------------------------------------------

void TestOnline::listReader_data()
{
    // Expected rows are text, so that a whole tree compares as one list. "group:G/t" is a group
    // with its name and type; "  A|u||" is an entry with name A, address u and neither kind nor
    // file name.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected"); // "group:" rows and "  entry" rows
    QTest::newRow("plain") << QByteArray("<x><root Name=\"G\" type=\"t\"><Item Name=\"A\" url=\"u\"/></root></x>")
                           << QStringList{"group:G/t", "  A|u||"};
    // Groups and entries count at any depth, and unknown elements around them are passed through.
    // H starts after G is closed and becomes the second group; nesting is not kept in the result.
    QTest::newRow("any depth") << QByteArray("<a><b><root Name=\"G\"><c><Item Name=\"A\" typep=\"pic\" text=\"f\"/>"
                                             "</c></root></b><root Name=\"H\"/></a>")
                               << QStringList{"group:G/", "  A||pic|f", "group:H/"};
    // An entry belongs to the group that was started last, even if that group is already closed. A
    // reader that went by the XML nesting would lose entry A here.
    QTest::newRow("item follows last root")
        << QByteArray("<x><root Name=\"G\"/><Item Name=\"A\"/></x>") << QStringList{"group:G/", "  A|||"};
    // A group or entry without a Name gives no row. The next two rows add that element names are
    // compared with their letter case and that an entry before the first group has nowhere to go
    // and is dropped.
    QTest::newRow("no name, no row") << QByteArray("<x><root type=\"t\"/><root Name=\"G\"><Item url=\"u\"/></root></x>")
                                     << QStringList{"group:G/"};
    QTest::newRow("case matters") << QByteArray("<x><Root Name=\"G\"/><root Name=\"H\"><item Name=\"A\"/></root></x>")
                                  << QStringList{"group:H/"};
    QTest::newRow("item before any root")
        << QByteArray("<x><Item Name=\"A\"/><root Name=\"G\"/></x>") << QStringList{"group:G/"};
    // The second entry never closes its tag, so parsing stops there. Group G and entry A were
    // complete and stay; B and the group H behind the error do not appear.
    QTest::newRow("malformed keeps rows so far")
        << QByteArray("<x><root Name=\"G\"><Item Name=\"A\"/><Item Name=\"B\" </root><root Name=\"H\"/></x>")
        << QStringList{"group:G/", "  A|||"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("escaped attributes") << QByteArray("<x><root Name=\"&lt;G&amp;&quot;\"/></x>")
                                        << QStringList{"group:<G&\"/"};
}

void TestOnline::listReader()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);
    QStringList rows;
    for (const ListGroup &group : ListReader::parse(xml)) {
        // Flattens the parsed groups into the text form of the data rows. The entry's fields are
        // joined in the fixed order name, url, kind, text, and an empty field still leaves its
        // bar, so a value that lands in the wrong field shows up.
        rows.append(QStringLiteral("group:") + group.name + QLatin1Char('/') + group.type);
        for (const ListEntry &entry : group.entries)
            rows.append(QStringLiteral("  ") + QStringList{entry.name, entry.url, entry.kind, entry.text}.join('|'));
    }
    QCOMPARE(rows, expected);
}

void TestOnline::hostileLists_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("maxEntries");

    // A hundred thousand open elements that are never closed, with a group at the bottom. The
    // reader has to stop by a bound of its own instead of going one level deeper for each element.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    deep += "<root Name=\"deep\"/>";
    // Read only as deep as the bound: the group lies beyond it.
    QTest::newRow("deep nesting") << deep << 0 << 0;

    // A single attribute of 8 MiB, that is 8388608 letters. It is valid XML and is read as one
    // group with one entry, so what is tested is that size alone does not break the reader.
    QTest::newRow("huge attribute") << (QByteArray("<x><root Name=\"G\"><Item Name=\"") + QByteArray(8 << 20, 'n')
                                        + "\"/></root></x>")
                                    << 1 << 1;

    // Entity a is ten letters, and each entity from b to j repeats the one before it ten times.
    // Expanding j would give 10 to the power of 10 letters from a file of about a kilobyte, so the
    // row could hardly finish if entities were expanded.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">";
    for (int level = 1; level < 10; ++level)
        laughs += QStringLiteral("<!ENTITY %1 \"%2\">")
                      .arg(QChar('a' + level))
                      .arg(QStringLiteral("&%1;").arg(QChar('a' + level - 1)).repeated(10))
                      .toLatin1();
    laughs += "]><x><root Name=\"G\"><Item Name=\"&j;\"/></root></x>";
    // A list carries no DTD: reading stops at it.
    QTest::newRow("entity expansion") << laughs << 0 << 0;

    QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                          "<x><root Name=\"G\"><Item Name=\"&e;\"/></root></x>";
    QTest::newRow("external entity") << external << 0 << 0;

    QByteArray million = "<x><root Name=\"G\">";
    // One entry is 16 bytes, so a million of them need 16 million bytes. The 20971520 bytes
    // reserved here hold them all, and the text is not moved while it grows.
    million.reserve(20 << 20);
    for (int i = 0; i < 1000000; ++i)
        million += "<Item Name=\"x\"/>";
    million += "</root></x>";
    QTest::newRow("a million items") << million << 1 << ListReader::MaxEntries;
}

void TestOnline::hostileLists()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, groups);
    QFETCH(int, maxEntries);
    const QList<ListGroup> read = ListReader::parse(xml);
    QCOMPARE(read.size(), groups);
    // value(0) returns an empty group when nothing was read, so the same checks work for rows that
    // expect no group at all. Indexing the list directly would fail there.
    for (const ListEntry &entry : read.value(0).entries) {
        // No local file is read into a caption ("root:" opens /etc/passwd),
        // and no entity grows one beyond what the file itself holds.
        QVERIFY(!entry.name.contains(QLatin1String("root:")));
        QVERIFY(entry.name.size() <= xml.size());
    }
    QVERIFY(read.value(0).entries.size() <= maxEntries);
}

// --- the offered rule -------------------------------------------------------

void TestOnline::offeredRule_data()
{
    // Column size is text as it stands in the list, and the kind decides its meaning: a byte count
    // for data, the program's number for app. "=" and "+1" stand for the size of the library that
    // the test writes, and for one byte more.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("offer");
    using O = OfferedRule::Offer;
    QTest::newRow("pic missing") << "pic"
                                 << "new.jpg"
                                 << "" << int(O::Offered);
    QTest::newRow("pic present") << "pic"
                                 << "here.jpg"
                                 << "" << int(O::Present);
    // Pictures are looked for in images/, not in the working folder. A file other.txt exists
    // beside the library, yet a picture of that name is still missing and is offered.
    QTest::newRow("pic named like a file outside images") << "pic"
                                                          << "other.txt"
                                                          << "" << int(O::Offered);
    // The test tells the rule that program number 2 is running. An entry with 2 is therefore
    // nothing new, 3 is announced, and a text that is no number is treated like an entry with
    // nothing to offer.
    QTest::newRow("app same version") << "app"
                                      << "sorvand-2.pkg"
                                      << "2" << int(O::NotOffered);
    QTest::newRow("app newer") << "app"
                               << "sorvand-3.pkg"
                               << "3" << int(O::Announced);
    QTest::newRow("app not a number") << "app"
                                      << "sorvand-x.pkg"
                                      << "three" << int(O::NotOffered);
    QTest::newRow("data same size") << "data"
                                    << "db"
                                    << "=" << int(O::NotOffered);
    // A library is offered only when it is larger than the present one. With 5000 bytes on disk,
    // 5000 is not offered and 5001 is, so the comparison is strict.
    QTest::newRow("data one byte more") << "data"
                                        << "db"
                                        << "+1" << int(O::Offered);
    QTest::newRow("data not a number") << "data"
                                       << "db"
                                       << "big" << int(O::NotOffered);
    QTest::newRow("other missing") << "other"
                                   << "notes.txt"
                                   << "" << int(O::Offered);
    QTest::newRow("other present") << "other"
                                   << "other.txt"
                                   << "" << int(O::NotOffered);
    QTest::newRow("unknown kind") << "video"
                                  << "film.mkv"
                                  << "" << int(O::NotOffered);
    QTest::newRow("pic traversal") << "pic"
                                   << "../../x.jpg"
                                   << "" << int(O::Refused);
    QTest::newRow("other absolute") << "other"
                                    << "/tmp/x"
                                    << "" << int(O::Refused);
    QTest::newRow("app as the updater") << "app"
                                        << "Updator.exe"
                                        << "3" << int(O::Refused);
    // From here on the names belong to files the program or its updater keeps beside the library.
    // EntryPath accepts such names as paths, so this rule must refuse them for every kind that
    // writes into the working folder.
    QTest::newRow("other onto the library") << "other"
                                            << "db"
                                            << "" << int(O::Refused);
    QTest::newRow("other onto the kept library") << "other"
                                                 << "db.previous"
                                                 << "" << int(O::Refused);
    // A leading "./" names the same file, so the rule has to compare the path after it is cleaned.
    // Comparing the text as written would let this row through.
    QTest::newRow("data onto the kept library") << "data"
                                                << "./db.previous"
                                                << "+1" << int(O::Refused);
    // The journal here and the write-ahead log in the next row are SQLite's side files. The engine
    // reads them together with the library of the same name, so a foreign file there would act on
    // the user's data.
    QTest::newRow("other onto the journal") << "other"
                                            << "db-journal"
                                            << "" << int(O::Refused);
    QTest::newRow("data onto the write-ahead log") << "data"
                                                   << "db-wal"
                                                   << "+1" << int(O::Refused);
    QTest::newRow("other onto the updater's copy") << "other"
                                                   << "db.merged"
                                                   << "" << int(O::Refused);
    QTest::newRow("other onto a backup") << "other"
                                         << "db.backup-20260101-000000"
                                         << "" << int(O::Refused);
    QTest::newRow("other onto the update log") << "other"
                                               << "update.log"
                                               << "" << int(O::Refused);
    QTest::newRow("other onto a lock") << "other"
                                       << "sorvand.lock"
                                       << "" << int(O::Refused);
    QTest::newRow("other onto the reader's state") << "other"
                                                   << "sorvand.ini"
                                                   << "" << int(O::Refused);
    QTest::newRow("data onto the reader's state") << "data"
                                                  << "./sorvand.ini"
                                                  << "+1" << int(O::Refused);
    QTest::newRow("app onto the state's temporary name") << "app"
                                                         << "sorvand.ini.Ab12Cd"
                                                         << "3" << int(O::Refused);
    // The same name as the state file, but a picture is written below images/ and cannot reach the
    // one in the working folder. The reserved names therefore do not apply to the kind pic.
    QTest::newRow("pic named like the reader's state") << "pic"
                                                       << "sorvand.ini"
                                                       << "" << int(O::Offered);
    QTest::newRow("pic named like the log") << "pic"
                                            << "update.log"
                                            << "" << int(O::Offered);
    QTest::newRow("other in a folder of its own") << "other"
                                                  << "books/db.txt"
                                                  << "" << int(O::Offered);
    // The name is judged before the kind. An unknown kind with an ordinary name is just not
    // offered, as in the film row, but with a bad name it is refused with a reason.
    QTest::newRow("unknown kind, unsafe name") << "video"
                                               << "a\\b"
                                               << "" << int(O::Refused);
    // images/linked and linked lead out of the working directory.
    QTest::newRow("pic through a linked folder") << "pic"
                                                 << "linked/pwn.png"
                                                 << "" << int(O::Refused);
    QTest::newRow("other through a linked folder") << "other"
                                                   << "linked/deeper/pwn.txt"
                                                   << "" << int(O::Refused);
    QTest::newRow("other through a linked folder of images") << "other"
                                                             << "images/linked/pwn.txt"
                                                             << "" << int(O::Refused);
}

void TestOnline::offeredRule()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, size);
    QFETCH(int, offer);
    WorkingDir dir;
    // The rule looks only at the size of this file, so 5000 equal letters do in place of a real
    // library.
    writeFile(dir.filePath("db"), QByteArray(5000, 'd'));
    writeFile(dir.filePath("images/here.jpg"), "jpg");
    writeFile(dir.filePath("other.txt"), "other");
    if (size == QLatin1String("="))
        size = QStringLiteral("5000");
    else if (size == QLatin1String("+1"))
        size = QStringLiteral("5001");
    // The links must lead to a place outside the working folder, so a second temporary folder is
    // needed. It is declared after WorkingDir and checked at the end, where it must still be
    // empty: deciding about an entry may not write anything.
    QTemporaryDir outside;
    QVERIFY(QFile::link(outside.path(), dir.filePath("images/linked")));
    QVERIFY(QFile::link(outside.path(), dir.filePath("linked")));
    // A digest changes nothing, whether the rule requires one or not.
    const QString digest(64, QLatin1Char('a'));
    for (bool required : {false, true}) {
        const OfferedRule rule(2, QStringLiteral("db"), required);
        // The digest is 64 hex digits and so has the right form. Both settings of the requirement
        // must give the same answer, which shows that none of the rows depends on the digest.
        const OfferedRule::Decision decision = rule.decide(ListEntry{"N", "http://x/", kind, text, size, digest});
        QCOMPARE(int(decision.offer), offer);
        // A reason is given exactly for refused entries. The other outcomes leave it empty, so it
        // can be shown without asking for the outcome first.
        QCOMPARE(decision.reason.isEmpty(), offer != int(OfferedRule::Offer::Refused));
    }
    QCOMPARE(allFiles(outside.path()), QStringList());
}

// With a key built in, a library the list gives no digest for (or no digest
// in hex) is not offered; without a key it is, as before.
void TestOnline::undigestedLibrary_data()
{
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("required");
    QTest::addColumn<int>("offer");
    using O = OfferedRule::Offer;
    // Capital F is used on purpose: hex digits in either case count as a digest. The short row
    // cuts it to 63 digits, and the "not hex" row uses g, the first letter that is no hex digit.
    const QString valid(64, QLatin1Char('F'));
    QTest::newRow("no digest, key") << QString() << true << int(O::Undigested);
    QTest::newRow("short digest, key") << valid.left(63) << true << int(O::Undigested);
    QTest::newRow("not hex, key") << QString(64, QLatin1Char('g')) << true << int(O::Undigested);
    QTest::newRow("digest, key") << valid << true << int(O::Offered);
    QTest::newRow("no digest, no key") << QString() << false << int(O::Offered);
}

void TestOnline::undigestedLibrary()
{
    QFETCH(QString, digest);
    QFETCH(bool, required);
    QFETCH(int, offer);
    WorkingDir dir;
    writeFile(dir.filePath("db"), QByteArray(5000, 'd'));
    const OfferedRule rule(2, QStringLiteral("db"), required);
    // The entry claims 9000 bytes against 5000 on disk, so its size alone would get it offered.
    // What remains to decide is the digest and whether one is required.
    QCOMPARE(int(rule.decide(ListEntry{"N", "http://x/", "data", "db", "9000", digest}).offer), offer);
}

void TestOnline::libraryCheck_data()
{
    QTest::addColumn<QString>("sql"); // run on a fresh file; "seed" seeds it, "text:" writes text
    QTest::addColumn<bool>("usable");
    QTest::newRow("seeded library") << "seed" << true;
    // Tables without a single row are accepted: the check asks for the two tables and their
    // columns, not for content. Leaving out the column Text a few rows further down is enough for
    // a refusal.
    QTest::newRow("empty tables") << "CREATE TABLE table1 (id, Name, Parent_ID, Type, ordering, BookId);"
                                     "CREATE TABLE table1Value (idText, Text, BookId);"
                                  << true;
    QTest::newRow("text file") << "text:hello" << false;
    // Nothing follows "text:", so the file has no bytes. SQLite opens such a file as an empty
    // database without an error, so being able to open it is no proof of a library; the tables
    // have to be looked for.
    QTest::newRow("empty file") << "text:" << false;
    QTest::newRow("one table") << "CREATE TABLE table1 (id, Name, Parent_ID, Type, ordering, BookId);" << false;
    QTest::newRow("missing column") << "CREATE TABLE table1 (id, Name, Parent_ID, Type, ordering, BookId);"
                                       "CREATE TABLE table1Value (idText, BookId);"
                                    << false;
    QTest::newRow("other tables") << "CREATE TABLE a (x); CREATE TABLE b (y);" << false;
}

void TestOnline::libraryCheck()
{
    QFETCH(QString, sql);
    QFETCH(bool, usable);
    WorkingDir dir;
    if (sql == QLatin1String("seed")) {
        seedLibrary("received");
    } else if (sql.startsWith(QLatin1String("text:"))) {
        // mid(5) drops the five characters of "text:" and writes the rest. The branch below makes
        // a real database from the statements, and its connection ends with the branch, before the
        // file is read and checked.
        writeFile(dir.filePath("received"), sql.mid(5).toUtf8());
    } else {
        DBConnection db(QStringLiteral("received"));
        QCOMPARE(db.exec(sql, "ok"), QStringLiteral("ok"));
    }
    const QByteArray before = readFile("received");
    QCOMPARE(LibraryCheck::refusal(dir.filePath("received")).isEmpty(), usable);
    // The check may not alter the file it looks at. The bytes are compared because opening a
    // database for writing can change it, and a received library is also compared with a digest of
    // its exact bytes.
    QCOMPARE(readFile("received"), before);
}

// --- the lists in the window ------------------------------------------------

void TestOnline::updateListRows()
{
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("images/here.jpg"), "jpg");
    // The size is read before the list is written, because the data entry announces one byte more.
    // That is the smallest size at which a library is offered.
    const qint64 dbSize = QFileInfo("db").size();
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<list><root Name=\"Pictures\" type=\"gallery\">")
               + item("New", "pic", "new.jpg", "http://h/new.jpg")
               + item("Here", "pic", "here.jpg", "http://h/here.jpg") + item("Bad", "pic", "../x.jpg", "http://h/x.jpg")
               + QStringLiteral("</root><root Name=\"Program\">") + item("App2", "app", "a2", "http://h/a2", "2")
               + item("App3", "app", "a3", "http://h/a3", "3")
               + item("Data", "data", "db", "http://h/db", QString::number(dbSize + 1), NoFilesDigest)
               + item("Video", "video", "v.mkv", "http://h/v") + QStringLiteral("</root></list>"))
                  .toUtf8());
    MainWindow window;
    QTreeWidget *tree = window.ui->treeWidgetUpdate;
    // Two groups come from the file and the third is the user's own group, which is there although
    // it has no records.
    QCOMPARE(tree->topLevelItemCount(), 3);
    QTreeWidgetItem *pictures = tree->topLevelItem(0);
    QCOMPARE(pictures->text(0), QStringLiteral("Pictures"));
    QCOMPARE(pictures->text(1), QStringLiteral("gallery"));
    QVERIFY(!pictures->isExpanded());
    QVERIFY(!hasCheckBox(pictures));
    QCOMPARE(pictures->childCount(), 3);

    QTreeWidgetItem *fresh = pictures->child(0);
    // The columns are caption, address, kind, file name and the word "item". The download flow
    // works from these rows, and the last column is what tells an entry from a group.
    QCOMPARE((QStringList{fresh->text(0), fresh->text(1), fresh->text(2), fresh->text(3), fresh->text(4)}),
             (QStringList{"New", "http://h/new.jpg", "pic", "new.jpg", "item"}));
    QVERIFY(isOffered(fresh));
    QVERIFY(fresh->icon(0).isNull());
    QTreeWidgetItem *here = pictures->child(1);
    QVERIFY(!hasCheckBox(here));
    QVERIFY(!here->icon(0).isNull());
    // The flags are compared as a whole: the row can be selected but lacks the checkable flag, so
    // a picture that is already there cannot be ticked by a click.
    QCOMPARE(here->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QVERIFY(!hasCheckBox(pictures->child(2)));

    QTreeWidgetItem *program = tree->topLevelItem(1);
    // App2 carries the number 2, the same as the running program, so it is neither offered nor
    // announced.
    QVERIFY(!hasCheckBox(program->child(0)));
    // A newer program is announced, not offered.
    QVERIFY(!hasCheckBox(program->child(1)));
    QVERIFY(program->child(1)->toolTip(0).contains(QString::fromUtf8("مدیر بسته‌های سیستم")));
    QVERIFY(isOffered(program->child(2)));
    // The row carries the digest its file is checked against.
    QCOMPARE(program->child(2)->data(ListColumns::Kind, ListColumns::DigestRole).toString(), NoFilesDigest);
    // An entry without a digest in the list gives an empty text here, not an error.
    // downloadTickedPictures shows that such a picture is still fetched.
    QCOMPARE(fresh->data(ListColumns::Kind, ListColumns::DigestRole).toString(), QString());
    QVERIFY(!hasCheckBox(program->child(3)));
    QCOMPARE(program->child(3)->text(4), QStringLiteral("item"));

    // The picture arrives elsewhere: the refilled list shows it present.
    writeFile(dir.filePath("images/new.jpg"), "jpg");
    QFile::remove(dir.filePath("images/here.jpg"));
    // Refills the tree from update.xml and from the files now on disk. The rows held in pictures,
    // fresh and here are gone afterwards, which is why the checks go through the tree again.
    window.treeCharge(tree);
    QVERIFY(!hasCheckBox(tree->topLevelItem(0)->child(0)));
    QVERIFY(isOffered(tree->topLevelItem(0)->child(1)));

    // No list at all: only the user group.
    QFile::remove(dir.filePath("update.xml"));
    window.treeCharge(tree);
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), UserPictures);
}

void TestOnline::userGroups()
{
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("images/p.jpg"), "jpg");
    // A picture record holds title, file name, address and a fourth part that does not appear in
    // the row. The second record has a file name that leads upwards, and the third has one field
    // only.
    addUserRecord("123", QStringList{"Title", "p.jpg", "http://h/p.jpg", "<Item/> "}.join(Separator));
    addUserRecord("123", QStringList{"Unsafe", "../../p.jpg", "http://h/q.jpg", "<Item/> "}.join(Separator));
    addUserRecord("123", QStringLiteral("Short"));
    addUserRecord("124", QStringList{"Blog", "About it", "https://blog.example/", "<Item/> "}.join(Separator));
    MainWindow window;

    QTreeWidgetItem *pictures = window.ui->treeWidgetUpdate->topLevelItem(0);
    QCOMPARE(pictures->text(0), UserPictures);
    QCOMPARE(pictures->text(1), QStringLiteral("root"));
    QVERIFY(pictures->isExpanded());
    QCOMPARE(pictures->childCount(), 3);
    QTreeWidgetItem *picture = pictures->child(0);
    QCOMPARE((QStringList{picture->text(0), picture->text(1), picture->text(2), picture->text(3), picture->text(4)}),
             (QStringList{"Title", "http://h/p.jpg", "pic", "p.jpg", "item"}));
    // Offered even though images/p.jpg is there.
    QVERIFY(isOffered(picture));
    QVERIFY(!hasCheckBox(pictures->child(1)));
    // A record with too few fields still gets a row with what it has, so the user can see it, but
    // it has no box because there is nothing to fetch.
    QCOMPARE(pictures->child(2)->text(0), QStringLiteral("Short"));
    QVERIFY(!hasCheckBox(pictures->child(2)));

    QTreeWidgetItem *weblogs = window.ui->treeWidgetWeblog->topLevelItem(0);
    QCOMPARE(weblogs->text(0), UserWeblogs);
    QCOMPARE(weblogs->text(1), QStringLiteral("root"));
    QVERIFY(weblogs->isExpanded());
    QCOMPARE(weblogs->childCount(), 1);
    QTreeWidgetItem *blog = weblogs->child(0);
    // The record stores the description before the address, while the row shows the address in
    // column 1 and the description in column 2. Both trees keep the address in column 1, and the
    // click handler relies on that.
    QCOMPARE((QStringList{blog->text(0), blog->text(1), blog->text(2)}),
             (QStringList{"Blog", "https://blog.example/", "About it"}));
    QVERIFY(!blog->icon(0).isNull());
}

void TestOnline::weblogListRows()
{
    WorkingDir dir;
    seedLibrary("db");
    // The entry of kind pic is in the middle so that leaving it out also shows in the order: the
    // group has two rows, One and Two. The group Empty has no entries and still gets its row.
    writeFile(dir.filePath("weblogs.xml"),
              "<w><root Name=\"Blogs\" type=\"t\"><Item Name=\"One\" typep=\"weblog\" url=\"http://one/\" text=\"d1\"/>"
              "<Item Name=\"Pic\" typep=\"pic\" url=\"http://pic/\"/><Item Name=\"Two\" typep=\"weblog\" "
              "url=\"https://two/\"/></root><root Name=\"Empty\"/></w>");
    MainWindow window;
    QTreeWidget *tree = window.ui->treeWidgetWeblog;
    QCOMPARE(tree->topLevelItemCount(), 3);
    QTreeWidgetItem *blogs = tree->topLevelItem(0);
    QCOMPARE(blogs->text(1), QStringLiteral("t"));
    QVERIFY(blogs->isExpanded());
    QCOMPARE(blogs->childCount(), 2);
    QCOMPARE((QStringList{blogs->child(0)->text(0), blogs->child(0)->text(1), blogs->child(0)->text(2)}),
             (QStringList{"One", "http://one/", "d1"}));
    QCOMPARE(blogs->child(1)->text(0), QStringLiteral("Two"));
    QVERIFY(!blogs->child(0)->icon(0).isNull());
    QCOMPARE(blogs->child(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(tree->topLevelItem(2)->text(0), UserWeblogs);

    // A caption too long for a line is cut, and kept whole as the tool tip.
    const QString longName(5000, QChar(0x0628));
    writeFile(dir.filePath("weblogs.xml"), (QStringLiteral("<w><root Name=\"%1\"/></w>").arg(longName)).toUtf8());
    window.treeChargeWeblogs(tree);
    // The caption of 5000 letters has to come out below 200, whatever the exact cut is. The tool
    // tip must hold all of it, since the row no longer does.
    QVERIFY(tree->topLevelItem(0)->text(0).size() < 200);
    QCOMPARE(tree->topLevelItem(0)->toolTip(0), longName);
}

void TestOnline::weblogClick_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    // Only web addresses may open. A list comes from a server, so a click must not start a local
    // file or a script that the list names, and other schemes such as ftp are left alone too.
    QTest::newRow("http") << "http://blog.example/page" << true;
    QTest::newRow("https") << "https://blog.example/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("bare path") << "/home/user/x.html" << false;
    QTest::newRow("ftp") << "ftp://files.example/x" << false;
    QTest::newRow("group type") << "root" << false;
}

void TestOnline::weblogClick()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    WorkingDir dir;
    seedLibrary("db");
    // The address goes into the entry and also into the type of its group. A group row shows its
    // type in column 1, where an entry has its address, so a click on the group is tested with the
    // same text.
    writeFile(
        dir.filePath("weblogs.xml"),
        (QStringLiteral("<w><root Name=\"G\" type=\"%1\"><Item Name=\"B\" typep=\"weblog\" url=\"%1\"/></root></w>")
             .arg(address))
            .toUtf8());
    MainWindow window;
    UrlCatcher opener;
    QTreeWidget *tree = window.ui->treeWidgetWeblog;
    // Both rows must behave alike: the outcome depends on the text in column 1 and not on the sort
    // of row. The catcher is emptied for each row, so the second count does not include the first
    // click.
    for (QTreeWidgetItem *row : {tree->topLevelItem(0)->child(0), tree->topLevelItem(0)}) {
        opener.opened.clear();
        tree->setCurrentItem(row);
        window.on_treeWidgetWeblog_clicked(tree->currentIndex());
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(opener.opened.first(), QUrl(address));
    }
}

// --- the downloader ---------------------------------------------------------

void TestOnline::progressLabel_data()
{
    QTest::addColumn<qint64>("read");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maximum");
    // The labels fit whole kilobytes divided by 1024 and cut to five characters. 1572864 bytes are
    // 1536 kB, which gives 1.5; 123456789 bytes are 120563 kB, which gives 117.737 and is cut to
    // 117.7 without rounding.
    QTest::newRow("megabytes, cut") << qint64(1572864) << qint64(123456789) << "1.5 MB of 117.7 MB" << 123456789;
    // The total is -1 when the server announces no length; the label then says 0 MB and the bar
    // gets -1. The 2048 bytes read are 2 kB, which is 0.00195 MB, cut to 0.001.
    QTest::newRow("no length") << qint64(2048) << qint64(-1) << "0.001 MB of 0 MB" << -1;
    // 1000 bytes are less than one whole kilobyte, and the remainder is dropped before the
    // division, so both figures are 0.
    QTest::newRow("below a kilobyte") << qint64(1000) << qint64(1000) << "0 MB of 0 MB" << 1000;
    QTest::newRow("whole") << qint64(10485760) << qint64(10485760) << "10 MB of 10 MB" << 10485760;
    // Six GiB do not fit the int range of a progress bar. The bar then counts in kilobytes:
    // 6442450944 bytes divided by 1024 are 6291456, the maximum expected here.
    QTest::newRow("beyond 32 bits") << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024
                                    << "3072 MB of 6144 MB" << 6 * 1024 * 1024;
}

void TestOnline::progressLabel()
{
    QFETCH(qint64, read);
    QFETCH(qint64, total);
    QFETCH(QString, label);
    QFETCH(int, maximum);
    QProgressBar bar;
    QLabel text;
    // Declared last, so it is destroyed first, while the bar and the label it points to still
    // exist.
    Downloader downloader(nullptr, &bar, &text);
    downloader.updateDataReadProgress(read, total);
    QCOMPARE(text.text(), label);
    QCOMPARE(bar.maximum(), maximum);
}

void TestOnline::fetchOutcomes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("ok");
    // Title and start of the text with a bar between them. An empty value means that no box may
    // appear at all, which the test checks by count.
    QTest::addColumn<QString>("box"); // start of the one box shown, or empty
    QTest::newRow("file") << "/files/a.txt"
                          << "got.txt" << true << "";
    // Without a file name the download is saved as index.html, so the test looks for that name
    // when the column is empty.
    QTest::newRow("empty name is index.html") << "/files/a.txt"
                                              << "" << true << "";
    QTest::newRow("404") << "/files/missing.txt"
                         << "got.txt" << false << "HTTP|Download failed: ";
    QTest::newRow("server error") << "/status/500"
                                  << "got.txt" << false << "HTTP|Download failed: ";
    // The folder of the target does not exist. The downloader does not make folders itself; it
    // reports the name it could not save, set apart by isolating characters.
    QTest::newRow("unsavable") << "/files/a.txt"
                               << "no/such/folder/got.txt" << false
                               << "HTTP|Unable to save the file " + isolated("no/such/folder/got.txt") + ": ";
    // A redirect away from the web is refused without the usual redirect question, so only the
    // failure box is expected. The reason is itself isolated and contains the isolated address,
    // which is why one opening character stands before it.
    QTest::newRow("redirect to a local file") << "/redirect-to?file:///etc/hostname"
                                              << "got.txt" << false
                                              << QStringLiteral("HTTP|Download failed: ") + QChar(0x2068)
            + QString::fromUtf8("سرور به ") + isolated("file:///etc/hostname");
    QTest::newRow("local file address") << "file:///etc/hostname"
                                        << "got.txt" << false
                                        << QStringLiteral("HTTP|Download failed: ") + QChar(0x2068)
            + QString::fromUtf8("فقط نشانی‌های http و https");
}

void TestOnline::fetchOutcomes()
{
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    QFETCH(bool, ok);
    QFETCH(QString, box);
    DownloaderFixture fixture;
    fixture.served.put("files/a.txt", "alpha\n");
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    const QLabel &label = fixture.label;
    QSignalSpy progress(&downloader, &Downloader::progressEvent);
    // The label as the transfer starts, read once the loop runs.
    QString startLabel;
    connect(
        &downloader, &Downloader::progressEvent, this,
        [&](bool running) {
            // Only the start signal is used; the final one comes with false, when the label has
            // been cleared.
            if (running)
                startLabel = label.text();
        },
        Qt::QueuedConnection);
    ModalAnswerer boxes;
    // The first section is the title and section 1 onwards is everything after the first bar, so a
    // text that contains a bar itself would stay whole.
    if (!box.isEmpty())
        boxes.pressStarting(QMessageBox::Ok, box.section('|', 0, 0), box.section('|', 1));
    // A path that starts with a slash belongs to the test server and gets its address in front.
    // Anything else is already a full address and is passed on unchanged.
    downloader.fetchFile(path.startsWith('/') ? fixture.served.url(path) : path, fileName);
    QCOMPARE(downloader.downloadOk, ok);
    QCOMPARE(boxes.seen().size(), box.isEmpty() ? 0 : 1);
    const QString saved = fileName.isEmpty() ? QStringLiteral("index.html") : fileName;
    if (ok) {
        QCOMPARE(readFile(saved), QByteArray("alpha\n"));
        // The folder holds just the finished file, so no temporary part is left. The two progress
        // signals that follow must be one start and one end in this order, because the window
        // shows and hides its panel by them.
        QCOMPARE(allFiles(fixture.dir.path()), QStringList{saved});
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress.at(0).at(0).toBool(), true);
        QCOMPARE(progress.at(1).at(0).toBool(), false);
        QCOMPARE(startLabel, QString::fromUtf8("در حال دریافت فایل"));
        QCOMPARE(label.text(), QString());
    } else {
        // Each failing row starts with an empty folder and must end with one: neither an error
        // page nor a half-written part may stay.
        QCOMPARE(allFiles(fixture.dir.path()), QStringList());
    }
}

void TestOnline::overwriteQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestOnline::overwriteQuestion()
{
    QFETCH(bool, yes);
    DownloaderFixture fixture;
    fixture.served.put("a.txt", "new\n");
    QVERIFY(fixture.served.start());
    writeFile(fixture.dir.filePath("a.txt"), "old\n");
    const QString question = "There already exists a file called " + isolated("a.txt")
        + " in the current directory. Overwrite?";
    ModalAnswerer boxes;
    // The exact text is queued, not just its start, because the file name with its isolating
    // characters belongs to what is tested.
    boxes.press(yes ? QMessageBox::Yes : QMessageBox::No, "HTTP", question);
    fixture.downloader.fetchFile(fixture.served.url("/a.txt"), "a.txt");
    QCOMPARE(boxes.lines(), QStringList{"HTTP|" + question});
    QCOMPARE(fixture.downloader.downloadOk, yes);
    QCOMPARE(readFile("a.txt"), yes ? QByteArray("new\n") : QByteArray("old\n"));
    // The question comes before the transfer. After No the server has not seen a request, so
    // nothing was fetched only to be thrown away.
    QCOMPARE(fixture.served.requests(), yes ? QStringList{"/a.txt"} : QStringList{});
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"a.txt"});
}

void TestOnline::redirectChain_data()
{
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("content");
    using B = QMessageBox::StandardButton;
    // Three redirects lead to the file, so three answers are needed. A No ends the chain at the
    // answer already received and saves its body, which is why "last no" asks three times and
    // still ends with the redirect's text.
    QTest::newRow("every hop yes") << QList<B>{B::Yes, B::Yes, B::Yes} << 3 << QByteArray("final\n");
    QTest::newRow("first no") << QList<B>{B::No} << 1 << QByteArray("redirect body\n");
    QTest::newRow("last no") << QList<B>{B::Yes, B::Yes, B::No} << 3 << QByteArray("redirect body\n");
}

void TestOnline::redirectChain()
{
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(int, questions);
    QFETCH(QByteArray, content);
    DownloaderFixture fixture;
    fixture.served.put("files/final.txt", "final\n");
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    // A path /redirect/3 sends on to /redirect/2, that to /redirect/1, and that to the file. The
    // list holds the targets in the order in which they are asked about, without the address the
    // fetch starts from.
    const QStringList hops{fixture.served.url("/redirect/2/files/final.txt"),
                           fixture.served.url("/redirect/1/files/final.txt"), fixture.served.url("/files/final.txt")};
    ModalAnswerer boxes;
    for (int i = 0; i < answers.size(); ++i)
        boxes.press(answers.at(i), "HTTP", QStringLiteral("Redirect to %1 ?").arg(isolated(hops.at(i))));
    downloader.fetchFile(fixture.served.url("/redirect/3/files/final.txt"), "got.txt");
    QCOMPARE(boxes.seen().size(), questions);
    for (int i = 0; i < questions; ++i)
        QCOMPARE(boxes.lines().at(i), QStringLiteral("HTTP|Redirect to %1 ?").arg(isolated(hops.at(i))));
    // A declined redirect keeps what came with it.
    QVERIFY(downloader.downloadOk);
    QCOMPARE(readFile("got.txt"), content);
    // The downloader's url follows the redirects that were accepted. It is compared only when the
    // chain was followed to its end.
    if (content == "final\n")
        QCOMPARE(downloader.url, QUrl(hops.last()));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"got.txt"});
}

void TestOnline::failureKeepsOldFile()
{
    DownloaderFixture fixture;
    QVERIFY(fixture.served.start());
    writeFile(fixture.dir.filePath("keep.txt"), "precious\n");
    ModalAnswerer boxes;
    // Two boxes in this order: first consent to overwrite, then the failure. The user has already
    // said Yes when the server answers that there is no such file, so consent alone must not touch
    // the old file; it may be replaced only by a complete download.
    boxes.pressStarting(QMessageBox::Yes, "HTTP", "There already exists a file called " + isolated("keep.txt"))
        .pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ");
    fixture.downloader.fetchFile(fixture.served.url("/missing.txt"), "keep.txt");
    QVERIFY(!fixture.downloader.downloadOk);
    QCOMPARE(boxes.seen().size(), 2);
    QVERIFY(boxes.lines().at(1).startsWith("HTTP|Download failed: "));
    QVERIFY(boxes.lines().at(1).endsWith("."));
    QCOMPARE(readFile("keep.txt"), QByteArray("precious\n"));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"keep.txt"});
}

void TestOnline::twoFetchesOnOneObject()
{
    DownloaderFixture fixture;
    fixture.served.put("a.txt", "a\n");
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    ModalAnswerer boxes;
    // One answer for three fetches: the two good ones must pass without a box. The failure in the
    // middle must leave nothing behind in the object that makes the third fetch fail.
    boxes.pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ");
    downloader.fetchFile(fixture.served.url("/a.txt"), "first.txt");
    QVERIFY(downloader.downloadOk);
    downloader.fetchFile(fixture.served.url("/missing"), "second.txt");
    QVERIFY(!downloader.downloadOk);
    downloader.fetchFile(fixture.served.url("/a.txt"), "third.txt");
    QVERIFY(downloader.downloadOk);
    QCOMPARE(allFiles(fixture.dir.path()), (QStringList{"first.txt", "third.txt"}));
}

void TestOnline::stalledTransferEnds()
{
    DownloaderFixture fixture;
    fixture.served.put("big.bin", QByteArray(200000, 'b'));
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    // The server sends half the body and then goes silent. After 1.5 seconds without data the
    // transfer has to give up by itself; the 20 seconds allowed below are far more than that but
    // less than the half minute of the server's silence.
    downloader.transferTimeoutMs = 1500;
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ");
    QElapsedTimer waited;
    waited.start();
    downloader.fetchFile(fixture.served.url("/stall/big.bin"), "big.bin");
    QVERIFY(!downloader.downloadOk);
    QVERIFY(waited.elapsed() < 20000);
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(allFiles(fixture.dir.path()), QStringList());
}

void TestOnline::slowTransferCompletes()
{
    DownloaderFixture fixture;
    fixture.served.put("slow.bin", QByteArray(4000, 's'));
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    // Four pieces 500 ms apart: longer in all than the timeout, but never
    // silent for that long.
    downloader.transferTimeoutMs = 1500;
    ModalAnswerer boxes;
    // No answer was queued, so a box would be one nobody expects. The transfer takes longer than
    // the timeout as a whole, so this fails if the timeout is counted from the start and not from
    // the last data.
    downloader.fetchFile(fixture.served.url("/slow/500/slow.bin"), "slow.bin");
    QVERIFY(downloader.downloadOk);
    QCOMPARE(boxes.lines(), QStringList());
    QCOMPARE(readFile("slow.bin"), QByteArray(4000, 's'));
}

void TestOnline::noLengthBody()
{
    DownloaderFixture fixture;
    fixture.served.put("n.bin", QByteArray(3000000, 'n'));
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    const QLabel &label = fixture.label;
    // The label as each progress report left it.
    QStringList labels;
    // The reply does not exist before fetchFile() runs, so the connection is made by a zero timer
    // that fires inside the fetch's own event loop. Slots run in the order they were connected, so
    // the downloader has already written the label when it is read here.
    QTimer::singleShot(
        0, [&] { connect(downloader.reply, &QNetworkReply::downloadProgress, [&] { labels.append(label.text()); }); });
    ModalAnswerer boxes;
    downloader.fetchFile(fixture.served.url("/nolength/n.bin"), "n.bin");
    QVERIFY(downloader.downloadOk);
    QCOMPARE(readFile("n.bin"), QByteArray(3000000, 'n'));
    // At least one report must show a figure read against a total of 0 MB, the form for an unknown
    // length. All collected labels are printed if none does.
    QVERIFY2(!labels.filter(QRegularExpression(QStringLiteral("^[0-9.]+ MB of 0 MB$"))).isEmpty(),
             qPrintable(labels.join(QLatin1Char(','))));
}

// --- the flows --------------------------------------------------------------

void TestOnline::refreshReplacesBothLists()
{
    REQUIRE_DEMO_KEY();
    ServedFolder server;
    QVERIFY(serveSigned(server, "<l><root Name=\"NewUpdates\"/></l>",
                        "<l><root Name=\"NewBlogs\"><Item Name=\"B\" typep=\"weblog\" url=\"http://b/\"/></root></l>",
                        QDateTime::currentSecsSinceEpoch()));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"), "<l><root Name=\"OldUpdates\"/></l>");
    writeFile(dir.filePath("weblogs.xml-update"), "left over");
    writeFile(dir.filePath("update.xml.minisig-update"), "left over");
    MainWindow window;
    window.contentServer = server.baseUrl() + QLatin1Char('/');
    QCOMPARE(window.ui->treeWidgetUpdate->topLevelItem(0)->text(0), QStringLiteral("OldUpdates"));

    bool disabledDuringFlow = false;
    ModalAnswerer boxes;
    boxes.press(QMessageBox::Ok, Attention, RefreshDone);
    boxes.whileShowing = [&] {
        disabledDuringFlow = !window.ui->pushButtonUpdate->isEnabled() && !window.ui->pushButtonDownPic->isEnabled()
            && !window.findChild<QPushButton *>("pushButtonAddPic")->isEnabled()
            && !window.findChild<QPushButton *>("pushButtonAddWeblog")->isEnabled();
    };
    QTest::mouseClick(window.ui->pushButtonUpdate, Qt::LeftButton);

    QCOMPARE(boxes.lines(), QStringList{Attention + QLatin1Char('|') + RefreshDone});
    QVERIFY(disabledDuringFlow);
    QVERIFY(window.ui->pushButtonUpdate->isEnabled()
            && window.findChild<QPushButton *>("pushButtonAddPic")->isEnabled());
    QCOMPARE(server.requests(),
             (QStringList{"/Sorvand/update.xml", "/Sorvand/weblogs.xml", "/Sorvand/update.xml.minisig",
                          "/Sorvand/weblogs.xml.minisig"}));
    QCOMPARE(readFile("update.xml"), readFile(server.filePath("Sorvand/update.xml")));
    QCOMPARE(readFile("weblogs.xml"), readFile(server.filePath("Sorvand/weblogs.xml")));
    // The signatures are kept, against an older list served later.
    QCOMPARE(readFile("update.xml.minisig"), readFile(server.filePath("Sorvand/update.xml.minisig")));
    QCOMPARE(readFile("weblogs.xml.minisig"), readFile(server.filePath("Sorvand/weblogs.xml.minisig")));
    QCOMPARE(allFiles(dir.path()),
             (QStringList{"db", "update.xml", "update.xml.minisig", "weblogs.xml", "weblogs.xml.minisig"}));
    QCOMPARE(window.ui->pushButtonUpdate->toolTip(), SignedToday);
    QCOMPARE(window.ui->treeWidgetUpdate->topLevelItem(0)->text(0), QStringLiteral("NewUpdates"));
    QCOMPARE(window.ui->treeWidgetWeblog->topLevelItem(0)->child(0)->text(0), QStringLiteral("B"));
    QVERIFY(window.ui->progressBarTotal->isHidden());
    QVERIFY(window.ui->widget->isHidden());
    // A finished flow leaves no downloader (and no network thread) behind.
    QTRY_COMPARE(window.findChildren<Downloader *>().size(), 0);
}

void TestOnline::refreshFailureKeepsLists_data()
{
    QTest::addColumn<bool>("updateThere");
    QTest::addColumn<bool>("weblogsThere");
    QTest::newRow("first fails") << false << true;
    QTest::newRow("second fails") << true << false;
    QTest::newRow("both fail") << false << false;
}

void TestOnline::refreshFailureKeepsLists()
{
    QFETCH(bool, updateThere);
    QFETCH(bool, weblogsThere);
    ServedFolder server;
    // No signatures are served, and none are needed: the refresh fails while it fetches the lists,
    // before it would ask for a signature. That is why this test runs with any built-in key.
    if (updateThere)
        server.put("Sorvand/update.xml", "<l><root Name=\"NewUpdates\"/></l>");
    if (weblogsThere)
        server.put("Sorvand/weblogs.xml", "<l><root Name=\"NewBlogs\"/></l>");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray oldUpdates = "<l><root Name=\"OldUpdates\"/></l>";
    const QByteArray oldWeblogs = "<l><root Name=\"OldBlogs\"/></l>";
    writeFile(dir.filePath("update.xml"), oldUpdates);
    writeFile(dir.filePath("weblogs.xml"), oldWeblogs);
    // A leftover from an earlier refresh. It has to be gone after a failed refresh too, just like
    // a list that did arrive this time.
    writeFile(dir.filePath("update.xml-update"), "left over");
    MainWindow window;
    window.contentServer = server.baseUrl();
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ").press(QMessageBox::Ok, Attention, RefreshFailed);
    window.ui->pushButtonUpdate->click();

    QVERIFY(boxes.seen().size() >= 2);
    QVERIFY(boxes.lines().first().startsWith("HTTP|Download failed: "));
    QCOMPARE(boxes.lines().last(), Attention + QLatin1Char('|') + RefreshFailed);
    // One failure box from the downloader, then the flow's: a failed first
    // list is the failed refresh, and the second is not fetched.
    QCOMPARE(boxes.seen().size(), 2);
    // With the first list there, both lists are requested and the second one fails. Without it the
    // flow ends after a single request, even in the row where the second list would be available.
    QCOMPARE(server.requests().size(), updateThere ? 2 : 1);
    QCOMPARE(readFile("update.xml"), oldUpdates);
    QCOMPARE(readFile("weblogs.xml"), oldWeblogs);
    // A list that did arrive is removed with the failed refresh.
    QCOMPARE(allFiles(dir.path()), (QStringList{"db", "update.xml", "weblogs.xml"}));
    QCOMPARE(window.ui->treeWidgetUpdate->topLevelItem(0)->text(0), QStringLiteral("OldUpdates"));
    QCOMPARE(window.ui->treeWidgetWeblog->topLevelItem(0)->text(0), QStringLiteral("OldBlogs"));
    QVERIFY(window.ui->pushButtonUpdate->isEnabled());
}

void TestOnline::signedRefreshRefused_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("fault");
    // Two lists with seven faults each give fourteen rows. Either list alone must be enough to
    // fail the refresh for both.
    for (const char *list : {"update.xml", "weblogs.xml"}) {
        for (const char *fault : {"bad signature", "missing signature", "truncated signature", "other key",
                                  "altered list", "older list", "signed as the other list"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(list, fault))) << list << fault;
    }
}

// A list whose signature does not hold, or that is older than the one in
// use, fails the refresh with the box that says so; the lists, their kept
// signatures and every other file stay exactly as they were.
void TestOnline::signedRefreshRefused()
{
    REQUIRE_DEMO_KEY();
    QFETCH(QString, list);
    QFETCH(QString, fault);
    // Three days ago in seconds, 259200 before now. The served lists are signed 1000 seconds
    // later, so without the fault they would be newer and would be accepted.
    const qint64 accepted = QDateTime::currentSecsSinceEpoch() - 3 * 24 * 60 * 60;
    ServedFolder server;
    QVERIFY(
        serveSigned(server, "<l><root Name=\"NewUpdates\"/></l>", "<l><root Name=\"NewBlogs\"/></l>", accepted + 1000));
    const QString served = server.filePath("Sorvand/" + list);
    const QString signature = served + ".minisig";
    QTemporaryDir keys;
    if (fault == "bad signature") {
        // The second line of a minisign file is the signature in base64. One character is
        // exchanged for another of the same alphabet, so the line still decodes to the right
        // length, only to other bytes. The comparison with A makes sure that the character really
        // changes.
        QList<QByteArray> lines = readFile(signature).split('\n');
        lines[1][10] = lines[1][10] == 'A' ? 'B' : 'A';
        writeFile(signature, lines.join('\n'));
    } else if (fault == "missing signature") {
        QVERIFY(QFile::remove(signature));
    } else if (fault == "truncated signature") {
        writeFile(signature, readFile(signature).left(readFile(signature).size() / 2));
    } else if (fault == "other key") {
        // A fresh key pair, made without a password so that nothing is asked. The keys live in a
        // folder of their own, so they appear neither on the server nor in the snapshot of the
        // working folder.
        const QString key = keys.filePath("other.key");
        QVERIFY(runMinisign({"-G", "-W", "-p", keys.filePath("other.pub"), "-s", key}));
        QVERIFY(signList(served, accepted + 1000, key));
    } else if (fault == "altered list") {
        // The list is changed after it was signed, and by a word of the same length. Its size
        // stays the same, so only the signature can tell.
        writeFile(served, readFile(served).replace("New", "Bad"));
    } else if (fault == "older list") {
        // Signed properly, but one second before the list in use. The signature holds, so this
        // shows that the time is compared on its own and that one second is enough.
        QVERIFY(signList(served, accepted - 1));
    } else if (fault == "signed as the other list") {
        // A proper signature with a good time, made over the right file but naming the other list.
        // signList() always writes the file's own name, so the tool is called directly. Without
        // the name check one list could be served in place of the other.
        const QString other = list == "update.xml" ? "weblogs.xml" : "update.xml";
        QVERIFY(runMinisign({"-S", "-s", SORVAND_DEMO_SECRET_KEY, "-m", served, "-t",
                             QStringLiteral("timestamp:%1\tfile:%2").arg(accepted + 1000).arg(other)}));
    }
    QVERIFY(server.start());

    // Lists accepted three days ago, their signatures kept.
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"), "<l><root Name=\"OldUpdates\"/></l>");
    writeFile(dir.filePath("weblogs.xml"), "<l><root Name=\"OldBlogs\"/></l>");
    QVERIFY(signList(dir.filePath("update.xml"), accepted));
    QVERIFY(signList(dir.filePath("weblogs.xml"), accepted));
    // Taken before the window is built, so a file written while the window starts would also count
    // as a difference.
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    MainWindow window;
    window.contentServer = server.baseUrl();
    const QString age = QString::fromUtf8("فهرست‌ها 3 روز پیش امضا شده‌اند");
    QCOMPARE(window.ui->pushButtonUpdate->toolTip(), age);

    const QString refusal = (fault == "older list" ? OlderList : UnverifiedList).arg(isolated(list));
    ModalAnswerer boxes;
    // A missing signature is a failed download, which the downloader reports first. The other
    // faults arrive as files and are found only by the check, so the flow's own box is the only
    // one.
    if (fault == "missing signature")
        boxes.pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ");
    boxes.press(QMessageBox::Ok, Attention, refusal);
    window.ui->pushButtonUpdate->click();
    QCOMPARE(boxes.seen().size(), fault == "missing signature" ? 2 : 1);
    QCOMPARE(boxes.last().icon, QMessageBox::Warning);
    QCOMPARE(boxes.lines().last(), Attention + QLatin1Char('|') + refusal);
    // Two lists and two signatures: the fault never cuts the fetching short, not even when the
    // first signature is missing.
    QCOMPARE(server.requests().size(), 4);
    QVERIFY(snapshot(dir.path()) == before);
    QCOMPARE(window.ui->treeWidgetUpdate->topLevelItem(0)->text(0), QStringLiteral("OldUpdates"));
    QCOMPARE(window.ui->treeWidgetWeblog->topLevelItem(0)->text(0), QStringLiteral("OldBlogs"));
    QCOMPARE(window.ui->pushButtonUpdate->toolTip(), age);
}

// When the second list cannot be put in place, the first is put back: both
// old lists and their signatures stay, and nothing received is left.
void TestOnline::secondListNotReplaced()
{
    REQUIRE_DEMO_KEY();
    // Signed one day ago, so the served lists are newer and pass every check. What fails is only
    // the last step, putting the second list in place.
    const qint64 accepted = QDateTime::currentSecsSinceEpoch() - 24 * 60 * 60;
    ServedFolder server;
    QVERIFY(
        serveSigned(server, "<l><root Name=\"NewUpdates\"/></l>", "<l><root Name=\"NewBlogs\"/></l>", accepted + 1000));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"), "<l><root Name=\"OldUpdates\"/></l>");
    QVERIFY(signList(dir.filePath("update.xml"), accepted));
    // No file can be renamed onto a folder that holds something.
    writeFile(dir.filePath("weblogs.xml/held"), "held");
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    MainWindow window;
    window.contentServer = server.baseUrl();
    ModalAnswerer boxes;
    boxes.press(QMessageBox::Ok, Attention, RefreshFailed);
    window.ui->pushButtonUpdate->click();
    // No box from the downloader, because all four files arrived. The flow reports that the
    // refresh failed, and not that a signature was wrong.
    QCOMPARE(boxes.lines(), QStringList{Attention + QLatin1Char('|') + RefreshFailed});
    QCOMPARE(boxes.last().icon, QMessageBox::Warning);
    QVERIFY(snapshot(dir.path()) == before);
    QCOMPARE(window.ui->treeWidgetUpdate->topLevelItem(0)->text(0), QStringLiteral("OldUpdates"));
}

// A list signed at the same time as the one held is the same list again,
// and a newer one replaces it; its signature becomes the one kept.
void TestOnline::newerSignedListReplaces()
{
    REQUIRE_DEMO_KEY();
    // Ten days ago. The second round signs five days later, so the tool tip must say 10 days after
    // the first round and 5 after the second.
    const qint64 accepted = QDateTime::currentSecsSinceEpoch() - 10 * 24 * 60 * 60;
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"), "<l><root Name=\"OldUpdates\"/></l>");
    writeFile(dir.filePath("weblogs.xml"), "<l/>");
    QVERIFY(signList(dir.filePath("update.xml"), accepted));
    QVERIFY(signList(dir.filePath("weblogs.xml"), accepted));
    // Both rounds use the same working folder, so the second compares with the signature that the
    // first one kept. The equal time comes first; a strict "must be newer" would already fail
    // there.
    for (const qint64 signedAt : {accepted, accepted + 5 * 24 * 60 * 60}) {
        ServedFolder server;
        QVERIFY(serveSigned(server, "<l><root Name=\"NewUpdates\"/></l>", "<l/>", signedAt));
        QVERIFY(server.start());
        MainWindow window;
        window.contentServer = server.baseUrl();
        ModalAnswerer boxes;
        boxes.press(QMessageBox::Ok, Attention, RefreshDone);
        window.ui->pushButtonUpdate->click();
        QCOMPARE(readFile("update.xml.minisig"), readFile(server.filePath("Sorvand/update.xml.minisig")));
        QCOMPARE(window.ui->treeWidgetUpdate->topLevelItem(0)->text(0), QStringLiteral("NewUpdates"));
        QCOMPARE(window.ui->pushButtonUpdate->toolTip(),
                 QString::fromUtf8("فهرست‌ها %1 روز پیش امضا شده‌اند")
                     .arg(signedAt == accepted ? 10 : 5));
    }
}

void TestOnline::digestRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("picture") << "pic";
    QTest::newRow("library") << "data";
}

// A picture or a library whose bytes are not those the list's digest gives
// is refused with the reason, as a failed transfer: nothing is written, a
// waiting library and its digest stay, and the updater is not started.
void TestOnline::digestRefused()
{
    QFETCH(QString, kind);
    ServedFolder server;
    const QByteArray library = largerLibrary(server.folder());
    server.put("file", kind == "data" ? library : readFile(qEnvironmentVariable("SORVAND_IMAGE_DIR") + "/tiles.png"));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("db.received"), library + "waiting");
    writeFile(dir.filePath("db.received.sha256"), digestOf(library + "waiting").toLatin1() + '\n');
    // The digest of another file: the served one altered on its way.
    const QString digest = digestOf(readFile(server.filePath("file")) + "x");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"G\">")
               + item("Entry", kind, kind == "data" ? "db" : "tiles.png", server.url("/file"),
                      QString::number(library.size()), digest)
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    MainWindow window;
    QTreeWidgetItem *row = entryRow(window.ui->treeWidgetUpdate, "Entry");
    QVERIFY(isOffered(row));
    QCOMPARE(row->data(ListColumns::Kind, ListColumns::DigestRole).toString(), digest);
    row->setCheckState(0, Qt::Checked);
    ModalAnswerer boxes;
    if (kind == "data")
        boxes.pressStarting(QMessageBox::Yes, LibraryTitle, LibraryQuestion);
    boxes.press(QMessageBox::Ok, "HTTP", "Download failed: " + isolated(DigestMismatch) + ".");
    window.ui->pushButtonDownPic->click();
    QCOMPARE(boxes.lines().last(), "HTTP|Download failed: " + isolated(DigestMismatch) + ".");
    QCOMPARE(server.requests(), QStringList{"/file"});
    QVERIFY(!window.updaterPending);
    QVERIFY(snapshot(dir.path()) == before);
    QCOMPARE(window.findChild<QListWidget *>("listWidget")->count(), 0);
}

// A picture whose folder in images/ is a link out of it is not offered, and
// not written even when ticked; a folder that becomes such a link while the
// picture arrives gets nothing either.
void TestOnline::linkedFolderRefused()
{
    ServedFolder server;
    // The size and the pace of the slow address give the timer below time to act while the second
    // picture is still arriving.
    server.put("p.png", QByteArray(300000, 'p'));
    QVERIFY(server.start());
    QTemporaryDir outside;
    WorkingDir dir;
    seedLibrary("db");
    QVERIFY(QDir().mkpath("images/later"));
    // A link inside images/ that leads to the other temporary folder. The name evil/pwn.png looks
    // harmless as text, so the rule has to look at what is on the disk.
    QVERIFY(QFile::link(outside.path(), dir.filePath("images/evil")));
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"G\">") + item("Evil", "pic", "evil/pwn.png", server.url("/p.png"))
               + item("Later", "pic", "later/pwn.png", server.url("/slow/400/p.png")) + QStringLiteral("</root></l>"))
                  .toUtf8());
    MainWindow window;
    QTreeWidgetItem *evil = entryRow(window.ui->treeWidgetUpdate, "Evil");
    QVERIFY(!hasCheckBox(evil));
    // The flag and the state are set by hand, as if the list had offered the row. The flow must
    // decide again before it fetches and may not rely on the box.
    evil->setFlags(evil->flags() | Qt::ItemIsUserCheckable);
    evil->setCheckState(0, Qt::Checked);
    QTreeWidgetItem *later = entryRow(window.ui->treeWidgetUpdate, "Later");
    QVERIFY(isOffered(later));
    later->setCheckState(0, Qt::Checked);
    // Once the second picture is on its way, its folder is swapped for a link.
    QTimer plant;
    // Runs every 20 ms inside the event loop of the fetch. It waits until the server has seen the
    // request, so the check before the transfer has passed with an ordinary folder and only a
    // check at saving can notice the change.
    connect(&plant, &QTimer::timeout, [&] {
        if (server.requests().contains("/slow/400/p.png")) {
            plant.stop();
            QVERIFY(QDir("images/later").removeRecursively());
            QVERIFY(QFile::link(outside.path(), dir.filePath("images/later")));
        }
    });
    plant.start(20);
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ");
    window.ui->pushButtonDownPic->click();
    // Evil was ticked as well and stands first, but only the second picture was asked for, so the
    // refusal came before any transfer.
    QCOMPARE(server.requests(), QStringList{"/slow/400/p.png"});
    QVERIFY2(boxes.lines().first().contains(QString::fromUtf8("بیرون از پوشه‌ی کار")),
             qPrintable(boxes.lines().first()));
    QCOMPARE(allFiles(outside.path()), QStringList());
    QCOMPARE(allFiles(dir.filePath("images")), QStringList());
}

void TestOnline::downloadTickedPictures()
{
    ServedFolder server;
    QDir(server.folder()).mkpath("pictures");
    const QString source = qEnvironmentVariable("SORVAND_IMAGE_DIR");
    QVERIFY(QFile::copy(source + "/valley.jpg", server.filePath("pictures/valley.jpg")));
    QVERIFY(QFile::copy(source + "/tiles.png", server.filePath("pictures/tiles.png")));
    server.put("notes.txt", "notes\n");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">")
               + item("Valley", "pic", "valley.jpg", server.url("/pictures/valley.jpg"), QString(),
                      FileDigest::sha256(server.filePath("pictures/valley.jpg")))
               + item("Tiles", "pic", "tiles.png", server.url("/pictures/tiles.png"))
               + item("Notes", "other", "docs/notes.txt", server.url("/notes.txt")) + QStringLiteral("</root></l>"))
                  .toUtf8());
    MainWindow window;
    QCOMPARE(window.findChild<QListWidget *>("listWidget")->count(), 0);
    QTreeWidgetItem *group = window.ui->treeWidgetUpdate->topLevelItem(0);
    group->child(0)->setCheckState(0, Qt::Checked);
    group->child(1)->setCheckState(0, Qt::Checked);

    QList<int> galleryCounts;
    connect(window.findChild<QListWidget *>("listWidget")->model(), &QAbstractItemModel::rowsInserted,
            [&] { galleryCounts.append(window.findChild<QListWidget *>("listWidget")->count()); });
    ModalAnswerer boxes;
    window.ui->pushButtonDownPic->click();

    QCOMPARE(boxes.lines(), QStringList());
    QCOMPARE(readFile("images/valley.jpg"), readFile(server.filePath("pictures/valley.jpg")));
    QCOMPARE(readFile("images/tiles.png"), readFile(server.filePath("pictures/tiles.png")));
    QCOMPARE(allFiles(dir.filePath("images")), (QStringList{"tiles.png", "valley.jpg"}));
    // The gallery was rebuilt after each picture, and shows both now.
    QCOMPARE(galleryCounts, (QList<int>{1, 1, 2}));
    QCOMPARE(window.findChild<QListWidget *>("listWidget")->count(), 2);
    QVERIFY(!window.ui->progressBarTotal->isHidden());
    QCOMPARE(window.ui->progressBarTotal->maximum(), 2);
    QCOMPARE(window.ui->progressBarTotal->value(), 2);
    QVERIFY(!window.updaterPending);
    // The rebuilt list shows both as present; the unticked entry was not fetched.
    group = window.ui->treeWidgetUpdate->topLevelItem(0);
    QVERIFY(!hasCheckBox(group->child(0)) && !group->child(0)->icon(0).isNull());
    QVERIFY(!hasCheckBox(group->child(1)));
    QVERIFY(isOffered(group->child(2)));
    QCOMPARE(server.requests(), (QStringList{"/pictures/valley.jpg", "/pictures/tiles.png"}));

    // One ticked entry: the total bar stays hidden; a folder named by the
    // entry is made below the working directory.
    window.ui->treeWidgetUpdate->topLevelItem(0)->child(2)->setCheckState(0, Qt::Checked);
    window.ui->pushButtonDownPic->click();
    QVERIFY(window.ui->progressBarTotal->isHidden());
    QCOMPARE(readFile("docs/notes.txt"), QByteArray("notes\n"));
    QVERIFY(!hasCheckBox(window.ui->treeWidgetUpdate->topLevelItem(0)->child(2)));
}

void TestOnline::downloadSkipsUnsafeNames()
{
    ServedFolder server;
    server.put("evil.sh", "#!/bin/sh\necho planted\n");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    // One name for each way of landing in the wrong place: over the updater, above the working
    // folder and over the library. The user's own record below adds an absolute path.
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">") + item("Up", "other", "Updator.exe", server.url("/evil.sh"))
               + item("Out", "pic", "../../escape.sh", server.url("/evil.sh"))
               + item("Lib", "other", "db", server.url("/evil.sh")) + QStringLiteral("</root></l>"))
                  .toUtf8());
    addUserRecord("123", QStringList{"User", "/tmp/abs.jpg", server.url("/evil.sh"), ""}.join(Separator));
    const QByteArray library = readFile("db");
    MainWindow window;
    // Even a row forced to be ticked is not written.
    for (QTreeWidgetItemIterator it(window.ui->treeWidgetUpdate); *it; ++it) {
        // Only entry rows carry "item" in the last column, so the groups are not ticked. Before
        // the force, each entry must have come without a box.
        if ((*it)->text(4) == QLatin1String("item")) {
            QVERIFY(!hasCheckBox(*it));
            (*it)->setFlags((*it)->flags() | Qt::ItemIsUserCheckable);
            (*it)->setCheckState(0, Qt::Checked);
        }
    }
    ModalAnswerer boxes;
    window.ui->pushButtonDownPic->click();
    QCOMPARE(server.requests(), QStringList());
    // There is not even the note that nothing is ticked. The rows are ticked, and the flow passes
    // over them in silence.
    QCOMPARE(boxes.lines(), QStringList());
    QVERIFY(!QFile::exists("Updator.exe"));
    QVERIFY(!QFile::exists(QDir(dir.path()).absoluteFilePath("../../escape.sh")));
    QCOMPARE(readFile("db"), library);
}

void TestOnline::downloadNothingTicked()
{
    ServedFolder server;
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">") + item("V", "pic", "v.jpg", server.url("/v.jpg"))
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    MainWindow window;
    // Clearing a tree widget resets its model, so this signal counts rebuilds. It is watched from
    // after the window was built, and the first filling is not included.
    QSignalSpy cleared(window.ui->treeWidgetUpdate->model(), &QAbstractItemModel::modelReset);
    // The page says how to pick an entry instead of doing nothing silently.
    ModalAnswerer boxes;
    boxes.press(QMessageBox::Ok, Attention, NothingTicked);
    window.ui->pushButtonDownPic->click();
    QCOMPARE(boxes.lines(), QStringList{Attention + QLatin1Char('|') + NothingTicked});
    QCOMPARE(server.requests(), QStringList());
    QVERIFY(window.ui->progressBarTotal->isHidden());
    QVERIFY(!window.updaterPending);
    // Rebuilt all the same.
    QCOMPARE(cleared.size(), 1);
    // The group from the list and the user's own group: the tree is filled again after it was
    // cleared, not left empty.
    QCOMPARE(window.ui->treeWidgetUpdate->topLevelItemCount(), 2);
}

void TestOnline::dataEntryNotALibrary()
{
    ServedFolder server;
    server.put("fake-db", QByteArray(400000, 'z'));
    // The first half of a real library, filled up with zero bytes. It begins like a valid
    // database, so looking at the start of the file would not be enough to refuse it; the other
    // file has nothing of a database at all.
    QByteArray broken = largerLibrary(server.folder());
    broken.truncate(broken.size() / 2);
    broken.append(QByteArray(300000, '\0'));
    server.put("broken-db", broken);
    QVERIFY(server.start());
    for (const QString &served : {QStringLiteral("/fake-db"), QStringLiteral("/broken-db")}) {
        WorkingDir dir;
        seedLibrary("db");
        const QByteArray library = readFile("db");
        // The digest is the one of the file actually served, so the digest check passes and only
        // the look into the library can refuse it. The large size makes sure that the entry is
        // offered.
        writeFile(dir.filePath("update.xml"),
                  (QStringLiteral("<l><root Name=\"D\">")
                   + item("Lib", "data", "db", server.url(served), "999999999",
                          FileDigest::sha256(server.filePath(served.mid(1))))
                   + QStringLiteral("</root></l>"))
                      .toUtf8());
        MainWindow window;
        window.ui->treeWidgetUpdate->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
        ModalAnswerer boxes;
        boxes.pressStarting(QMessageBox::Yes, LibraryTitle, LibraryQuestion)
            .press(QMessageBox::Ok, "HTTP", "Download failed: " + isolated(NotLibrary) + ".");
        window.ui->pushButtonDownPic->click();
        // The received library goes beside the user's, so only the library's
        // own question is asked, not the overwrite question.
        QCOMPARE(boxes.seen().size(), 2);
        QVERIFY(boxes.lines().at(0).startsWith(LibraryTitle + QLatin1Char('|') + LibraryQuestion));
        QCOMPARE(boxes.lines().at(1), "HTTP|Download failed: " + isolated(NotLibrary) + ".");
        QVERIFY(!window.updaterPending);
        QCOMPARE(readFile("db"), library);
        QVERIFY(!QFile::exists("db.previous"));
        // The received file was removed as well: neither a waiting library nor a temporary part
        // remains, so the updater has nothing to pick up.
        QCOMPARE(allFiles(dir.path()), (QStringList{"db", "update.xml"}));
    }
}

void TestOnline::handOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("served");
    QTest::addColumn<int>("exitCode");
    // A library kept by an earlier version's update whose updater never ran.
    QTest::addColumn<bool>("leftover");
    // A received library that no updater has merged yet.
    QTest::addColumn<bool>("waiting");
    // The exit code tells the two endings apart: 2 when the driver left through the hand-over to
    // the updater, 0 when the flow returned to the driver.
    QTest::newRow("data") << "data"
                          << "/library" << 2 << false << false;
    // A program entry is never fetched: the program stays as it is.
    QTest::newRow("app") << "app"
                         << "/package" << 0 << false << false;
    QTest::newRow("data fetch fails") << "data"
                                      << "/missing" << 0 << false << false;
    // A kept library from an update that never finished is already there. The hand-over must still
    // work and must not overwrite it, since it may hold contributions found nowhere else.
    QTest::newRow("data after an unfinished update") << "data"
                                                     << "/library" << 2 << true << false;
    QTest::newRow("data while a received library waits") << "data"
                                                         << "/library" << 2 << false << true;
    // The new transfer fails, so the library that was already waiting has to survive it unchanged.
    QTest::newRow("data fetch fails while a received library waits") << "data"
                                                                     << "/missing" << 0 << false << true;
}

void TestOnline::handOver()
{
    QFETCH(QString, kind);
    QFETCH(QString, served);
    QFETCH(int, exitCode);
    QFETCH(bool, leftover);
    QFETCH(bool, waiting);
    ServedFolder server;
    const QByteArray library = largerLibrary(server.folder());
    server.put("library", library);
    server.put("package", "version 3\n");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray previous = readFile("db");
    // A precondition of the whole test: a library that is not larger would not be offered, and the
    // rows would end with nothing ticked.
    QVERIFY(library.size() > previous.size());
    const QByteArray older("an older library with contributions of its own");
    if (leftover)
        writeFile(dir.filePath("db.previous"), older);
    // The waiting library is longer by 4096 zero bytes, so the contents of db.received show which
    // of the two is there at the end.
    const QByteArray waitingLibrary = largerLibrary(server.folder()) + QByteArray(4096, '\0');
    if (waiting)
        writeFile(dir.filePath("db.received"), waitingLibrary);
    const QString entry = kind == QLatin1String("data")
        ? item("Library", "data", "db", server.url(served), QString::number(library.size()), digestOf(library))
        : item("Program", "app", "sorvand-3.pkg", server.url(served), "3");
    writeFile(dir.filePath("update.xml"), (QStringLiteral("<l><root Name=\"U\">") + entry + "</root></l>").toUtf8());
    // A shell script takes the updater's place. It writes the number of its arguments and its
    // working folder into a file, so the test can see that it ran and how it was started. It needs
    // the permission to execute set in the next step.
    writeFile(dir.filePath("Updator.exe"), "#!/bin/sh\necho \"started $# $(pwd)\" > updator-ran.txt\n");
    QFile::setPermissions(dir.filePath("Updator.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The boxes the flow must show, answered by the driver.
    QStringList boxes;
    // A library entry asks its own question (the user's library is there)
    // and then writes beside it, over a waiting one without asking again.
    // The announced program carries no box, so nothing is ticked.
    if (kind == QLatin1String("data")) {
        boxes.append("Yes|" + LibraryTitle + "|" + LibraryQuestion);
        // In a row that ends with 0 the download itself fails, so the failure box follows the
        // question. When it succeeds, the driver ends without another box.
        if (exitCode == 0)
            boxes.append("Ok|HTTP|Download failed: ");
    } else {
        boxes.append("Ok|" + Attention + "|" + NothingTicked);
    }

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // The flow runs in a process of its own because the hand-over ends the program that does it.
    // Each box is one argument, and the driver ends with 3 when a box differs.
    program.start(QStringLiteral(SORVAND_HANDOVER_DRIVER), boxes);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    if (exitCode == 2) {
        // The updater is started as the driver ends and runs on its own, so its file can appear
        // later. The contents are awaited separately, because the shell creates the file before it
        // writes into it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("updator-ran.txt")), 10000);
        QTRY_COMPARE(readFile(dir.filePath("updator-ran.txt")),
                     (QStringLiteral("started 0 ") + QDir(dir.path()).canonicalPath() + '\n').toUtf8());
    } else {
        // That something does not happen can only be seen by waiting a little, so a wrongly
        // started script gets 300 ms to leave its file.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(dir.filePath("updator-ran.txt")));
    }
    // The user's library stays "db" until the updater has merged it; the
    // received one waits beside it, and a kept one is left to the updater.
    QCOMPARE(readFile("db"), previous);
    if (kind == QLatin1String("data") && exitCode == 2) {
        QCOMPARE(readFile("db.received"), library);
        // The updater checks the library against the digest the list gave.
        QCOMPARE(readFile("db.received.sha256"), digestOf(library).toLatin1() + '\n');
    } else if (waiting)
        QCOMPARE(readFile("db.received"), waitingLibrary);
    else
        QVERIFY(!QFile::exists("db.received"));
    if (leftover)
        QCOMPARE(readFile("db.previous"), older);
    else
        QVERIFY(!QFile::exists("db.previous"));
    // The hand-over must not move the kept library to a numbered or dated name either; in each row
    // the one from before stays where it was.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("db.previous-*")}, QDir::Files), QStringList());
    if (kind == QLatin1String("app")) {
        QVERIFY(!QFile::exists("sorvand-3.pkg"));
        QVERIFY(!server.requests().contains("/package"));
    }
}

// A program killed in the middle of receiving the library leaves the old
// one whole and nothing the update list could take for the new one.
void TestOnline::killDuringTransfer()
{
    ServedFolder server;
    server.put("library", largerLibrary(server.folder()));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray previous = readFile("db");
    // The digest only has to have the right form to get the entry offered. It is never compared,
    // because the transfer does not come to its end.
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"U\">")
               + item("Library", "data", "db", server.url("/stall/library"), "99999999", NoFilesDigest) + "</root></l>")
                  .toUtf8());
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(SORVAND_HANDOVER_DRIVER), {"Yes|" + LibraryTitle + "|" + LibraryQuestion});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.requests().contains("/stall/library"), 20000);
    // Half the library is sent at once and the rest never comes.
    QTest::qWait(1000);
    // Still running means that the driver is in the middle of the transfer. Had it ended by
    // itself, the kill would prove nothing.
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(readFile("db"), previous);
    QVERIFY(!QFile::exists("db.previous"));
    // Hidden files are left out here, unlike in allFiles(). A killed process cannot clean up, so a
    // hidden temporary part may stay; what matters is that no visible file could be taken for a
    // library.
    const QStringList visible = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(visible, (QStringList{"db", "update.xml"}));
}

// The demo content folder that the build makes: every kind of entry, each
// file present, addresses below the configured server, and a library that
// is valid and larger than a new one.
void TestOnline::demoContent()
{
    const QString folder = QStringLiteral(SORVAND_CONTENT_DIR "/Sorvand");
    QSet<QString> kinds;
    int entries = 0;
    for (const ListGroup &group : ListReader::read(folder + "/update.xml")) {
        for (const ListEntry &entry : group.entries) {
            ++entries;
            kinds.insert(entry.kind);
            QVERIFY2(entry.url.startsWith(QStringLiteral(SORVAND_CONTENT_SERVER "/Sorvand/")), qPrintable(entry.url));
            QVERIFY(EntryPath::isSafe(entry.text));
            // Turns an address into a path: the server and the folder Sorvand are cut off and the
            // rest is put behind the local folder. An address ending in /Sorvand/a.png would
            // become a.png in that folder.
            const QString served = folder + entry.url.mid(QStringLiteral(SORVAND_CONTENT_SERVER "/Sorvand").size());
            // The entry of the unknown kind video is in the list only to show that it is passed
            // over, so its file is the one that must not exist.
            QCOMPARE(QFileInfo::exists(served), entry.kind != QLatin1String("video"));
            if (entry.kind == QLatin1String("app"))
                QCOMPARE(entry.size, QStringLiteral("3"));
            if (entry.kind == QLatin1String("data")) {
                QCOMPARE(entry.text, QStringLiteral("db"));
                // The size in the list has to be the real size of the file. The comparison with a
                // freshly seeded library follows, since a new user should be offered this one.
                QCOMPARE(entry.size.toLongLong(), QFileInfo(served).size());
                WorkingDir dir;
                seedLibrary("db");
                QVERIFY(QFileInfo("db").size() < entry.size.toLongLong());
                DBConnection library(served);
                QVERIFY(library.selectValue("SELECT count(*) FROM table1;").toInt() > 134);
                // SQLite answers "ok" when it finds no damage in the file, and otherwise a
                // description of what it found.
                QCOMPARE(library.selectValue("PRAGMA integrity_check;"), QStringLiteral("ok"));
            }
        }
    }
    QVERIFY(entries >= 7);
    QCOMPARE(kinds, (QSet<QString>{"pic", "data", "app", "other", "video"}));
    const QList<ListGroup> weblogs = ListReader::read(folder + "/weblogs.xml");
    QVERIFY(!weblogs.isEmpty() && !weblogs.first().entries.isEmpty());
    for (const ListEntry &entry : weblogs.first().entries)
        QVERIFY(QFileInfo::exists(folder + entry.url.mid(QStringLiteral(SORVAND_CONTENT_SERVER "/Sorvand").size())));
}

// The demo lists fetched from a server of the demo folder fill the window.
void TestOnline::demoContentServed()
{
    TestHttpServer server(QStringLiteral(SORVAND_CONTENT_DIR));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    MainWindow window;
    window.contentServer = server.baseUrl();
    ModalAnswerer boxes;
    boxes.press(QMessageBox::Ok, Attention, RefreshDone);
    window.ui->pushButtonUpdate->click();
    QCOMPARE(boxes.lines(), QStringList{Attention + QLatin1Char('|') + RefreshDone});
    QTreeWidget *tree = window.ui->treeWidgetUpdate;
    QCOMPARE(tree->topLevelItemCount(), 4);
    int offered = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        offered += isOffered(*it);
    // Three pictures, the library and the guide; the program is announced.
    QCOMPARE(offered, 5);
    QCOMPARE(window.ui->treeWidgetWeblog->topLevelItem(0)->childCount(), 2);
}

// --- the update page as a reader uses it ----------------------------------

void TestOnline::checkBoxesVisible_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("right to left") << Qt::RightToLeft;
    QTest::newRow("left to right") << Qt::LeftToRight;
}

// Under the program's style sheet a ticked box looks different from an
// unticked one, is drawn in the toolkit's size, and is not a solid square.
void TestOnline::checkBoxesVisible()
{
    QFETCH(Qt::LayoutDirection, direction);
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">") + item("Picture", "pic", "p.jpg", "http://h/p.jpg")
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    MainWindow window;
    QVERIFY(!window.styleSheet().isEmpty());
    QTreeWidget *tree = window.ui->treeWidgetUpdate;
    tree->setLayoutDirection(direction);
    // Shown on its own, with the window's style sheet as the window gives it.
    tree->setParent(nullptr);
    // The tree has been taken out of the window, so it no longer inherits the window's style sheet
    // and gets it explicitly. Without it the test would look at the toolkit's plain boxes.
    tree->setStyleSheet(window.styleSheet());
    tree->resize(400, 300);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree));
    QTreeWidgetItem *row = entryRow(tree, "Picture");
    QVERIFY(row);
    tree->expandAll();
    // Selection and current row are drawn as a highlight over the whole row. They are removed
    // before the first picture, so that the tick is the only difference between the two.
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    QApplication::processEvents();
    const QImage unticked = rowImage(tree, row);
    row->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
    const QImage ticked = rowImage(tree, row);
    const QRect box = differingArea(unticked, ticked);
    QVERIFY2(!box.isEmpty(), "ticking changes nothing on screen");
    const int size = tree->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, tree);
    // The changed area may be at most two pixels larger than the style's own box size in each
    // direction, and the next check asks for at least a third of it. A row that is redrawn as a
    // whole fails the first, a stray pixel the second.
    QVERIFY2(box.width() <= size + 2 && box.height() <= size + 2,
             qPrintable(QStringLiteral("%1x%2 against %3").arg(box.width()).arg(box.height()).arg(size)));
    QVERIFY(box.width() >= size / 3);
    // The whole indicator: frame and inside.
    const QRect indicator = box.adjusted(-2, -2, 2, 2).intersected(unticked.rect());
    QVERIFY(colours(unticked, indicator) >= 2);
    QVERIFY(colours(ticked, indicator) >= 2);
    // Without a parent the tree belongs to the test and nobody else deletes it. From here on the
    // window's pointer to it must not be used.
    delete tree;
}

void TestOnline::entryKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("checkBox");
    QTest::addColumn<QString>("tip"); // a part of the tool tip, or empty for none
    const QString gallery = QString::fromUtf8("گالری آن را");
    QTest::newRow("picture png") << "pic"
                                 << "a.png"
                                 << "" << true << "";
    // The ending is in capitals: it is compared without regard to case, so no warning may appear.
    QTest::newRow("picture JPEG") << "pic"
                                  << "a.JPEG"
                                  << "" << true << "";
    // A picture whose name has no ending the gallery shows is still offered, but its tool tip says
    // so. The gif in the next row is treated alike.
    QTest::newRow("picture without ending") << "pic" << QString::fromUtf8("باغ من") << "" << true << gallery;
    QTest::newRow("picture gif") << "pic"
                                 << "a.gif"
                                 << "" << true << gallery;
    QTest::newRow("newer program") << "app"
                                   << "sorvand-3.pkg"
                                   << "3" << false << QString::fromUtf8("مدیر بسته‌های سیستم");
    QTest::newRow("same program") << "app"
                                  << "sorvand-2.pkg"
                                  << "2" << false << "";
    // The list gives it no digest: with a key built in it is not offered.
    QTest::newRow("library without a digest")
        << "data"
        << "db"
        << "999999999" << !ContentKey::isConfigured() << (ContentKey::isConfigured() ? UndigestedTip : QString());
    QTest::newRow("other file") << "other"
                                << "notes.txt"
                                << "" << true << "";
}

// How each kind of entry is listed; a ticked program entry, even one forced
// to carry a box, is never fetched.
void TestOnline::entryKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, size);
    QFETCH(bool, checkBox);
    QFETCH(QString, tip);
    ServedFolder server;
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"G\">") + item("Entry", kind, text, server.url("/entry"), size)
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    MainWindow window;
    QTreeWidgetItem *row = entryRow(window.ui->treeWidgetUpdate, "Entry");
    QVERIFY(row);
    QCOMPARE(hasCheckBox(row), checkBox);
    if (tip.isEmpty())
        QVERIFY2(row->toolTip(0).isEmpty(), qPrintable(row->toolTip(0)));
    else
        QVERIFY2(row->toolTip(0).contains(tip), qPrintable(row->toolTip(0)));
    // The box is forced onto the program's row, which never has one of its own. No box appears on
    // screen either: the row is ticked, so the note about nothing being ticked does not apply, and
    // yet it is not fetched.
    if (kind == QLatin1String("app")) {
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
        ModalAnswerer boxes;
        window.ui->pushButtonDownPic->click();
        QCOMPARE(boxes.lines(), QStringList());
        QCOMPARE(server.requests(), QStringList());
        QVERIFY(!window.updaterPending);
        QVERIFY(!QFile::exists(text));
    }
}

// The library entry asks its own question, No first; No leaves everything.
void TestOnline::libraryQuestionDeclined()
{
    ServedFolder server;
    server.put("library", largerLibrary(server.folder()));
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray library = readFile("db");
    // The digest matches no file, but it has the right form and so the entry is offered with any
    // built-in key. It is never compared, because the answer is No.
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"D\">")
               + item("Lib", "data", "db", server.url("/library"), "999999999", NoFilesDigest)
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    MainWindow window;
    entryRow(window.ui->treeWidgetUpdate, "Lib")->setCheckState(0, Qt::Checked);
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::No, LibraryTitle, LibraryQuestion);
    window.ui->pushButtonDownPic->click();
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY(boxes.lines().first().startsWith(LibraryTitle + QLatin1Char('|')));
    QVERIFY(
        boxes.lines().first().contains(QString::fromUtf8("کتاب‌ها، وبلاگ‌ها و عکس‌هایی")));
    QCOMPARE(boxes.seen().first().buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the button that Enter presses, so a hasty key press does not start replacing the
    // library.
    QCOMPARE(boxes.seen().first().preselected, QMessageBox::No);
    // The question comes before the transfer, so after No the server has not been asked for
    // anything.
    QCOMPARE(server.requests(), QStringList());
    QCOMPARE(readFile("db"), library);
    QVERIFY(!window.updaterPending);
}

// A chain longer than the hop limit ends with a message after the limit,
// each hop asked in turn, and leaves no file.
void TestOnline::longRedirectChain()
{
    DownloaderFixture fixture;
    fixture.served.put("files/final.txt", "final\n");
    QVERIFY(fixture.served.start());
    Downloader &downloader = fixture.downloader;
    // Every hop of a chain of `length` redirects is asked about, in order.
    const auto askEveryHop = [&](ModalAnswerer &boxes, int length, int asked) {
        // Counts down the redirects that are left after each hop. For a chain of 3 with 2
        // questions, left is 2 and then 1. For 20 and 20 it runs from 19 to 0, and 0 is the file
        // itself, whose path has another form.
        for (int left = length - 1; left >= length - asked; --left) {
            const QString hop = left > 0 ? QStringLiteral("/redirect/%1/files/final.txt").arg(left)
                                         : QStringLiteral("/files/final.txt");
            boxes.press(QMessageBox::Yes, "HTTP",
                        QStringLiteral("Redirect to %1 ?").arg(isolated(fixture.served.url(hop))));
        }
    };
    {
        // The block ends the first answerer before the second one is made, so the two never wait
        // for boxes at the same time.
        ModalAnswerer boxes;
        askEveryHop(boxes, 30, Downloader::MaxRedirects);
        boxes.pressStarting(QMessageBox::Ok, "HTTP", QStringLiteral("Download failed: ") + QChar(0x2068));
        downloader.fetchFile(fixture.served.url("/redirect/30/files/final.txt"), "got.txt");
        QVERIFY(!downloader.downloadOk);
        QCOMPARE(boxes.seen().size(), Downloader::MaxRedirects + 1);
        QCOMPARE(boxes.lines().filter("HTTP|Redirect to ").size(), Downloader::MaxRedirects);
        QVERIFY2(boxes.lines().last().startsWith("HTTP|Download failed: ")
                     && boxes.lines().last().contains(QString::fromUtf8("بیش از")),
                 qPrintable(boxes.lines().last()));
        // The first request plus one for each accepted redirect. The answer to the last of these
        // is one more redirect, which is refused without a question and is not requested.
        QCOMPARE(fixture.served.requests().size(), Downloader::MaxRedirects + 1);
        QCOMPARE(allFiles(fixture.dir.path()), QStringList());
    }

    // Within the limit the chain ends at the file.
    ModalAnswerer boxes;
    askEveryHop(boxes, 20, 20);
    downloader.fetchFile(fixture.served.url("/redirect/20/files/final.txt"), "got.txt");
    QVERIFY(downloader.downloadOk);
    QCOMPARE(boxes.seen().size(), 20);
    QCOMPARE(readFile("got.txt"), QByteArray("final\n"));
}

// A cancel in the middle of a slow body ends it at once, quietly, and keeps
// the file that was there.
void TestOnline::cancelSlowBody()
{
    DownloaderFixture fixture;
    fixture.served.put("slow.bin", QByteArray(400000, 's'));
    QVERIFY(fixture.served.start());
    writeFile(fixture.dir.filePath("keep.bin"), "old\n");
    Downloader &downloader = fixture.downloader;
    // Turns off the question about the existing file, as the flows that ask their own questions
    // need. The old file must stay all the same when the transfer does not finish.
    downloader.askOverwrite = false;
    bool partReceived = false;
    QElapsedTimer waited;
    waited.start();
    // Queued: the reply exists once the request is sent.
    connect(
        &downloader, &Downloader::progressEvent, this,
        [&](bool running) {
            if (running && downloader.reply)
                // Progress reports are throttled by the toolkit; data is not.
                connect(downloader.reply, &QIODevice::readyRead, this, [&] {
                    // Data can arrive in several pieces, and only the first of them starts the
                    // timer, so cancel() is called once. It comes from the timer and not from
                    // inside the reply's own signal.
                    if (!partReceived) {
                        partReceived = true;
                        QTimer::singleShot(100, &downloader, &Downloader::cancel);
                    }
                });
        },
        Qt::QueuedConnection);
    ModalAnswerer boxes;
    // Half the body at once, then silence for half a minute.
    downloader.fetchFile(fixture.served.url("/stall/slow.bin"), "keep.bin");
    QVERIFY(partReceived);
    QVERIFY(waited.elapsed() < 10000);
    QVERIFY(!downloader.downloadOk);
    // This flag is what tells a cancelled transfer from a failed one; downloadOk is false for
    // both. No box may appear, because the user ended it knowingly.
    QVERIFY(downloader.cancelled);
    QCOMPARE(boxes.lines(), QStringList());
    QCOMPARE(readFile("keep.bin"), QByteArray("old\n"));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"keep.bin"});
}

// The cancel button of the download panel ends the whole flow: the next
// ticked entry is not fetched, and the page says so.
void TestOnline::cancelDownloadFlow()
{
    ServedFolder server;
    // The first picture stalls halfway, so there is a long moment in which to cancel. The second
    // would arrive at once if the flow went on to it.
    server.put("a.jpg", QByteArray(400000, 'a'));
    server.put("b.jpg", "b");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">") + item("A", "pic", "a.jpg", server.url("/stall/a.jpg"))
               + item("B", "pic", "b.jpg", server.url("/b.jpg")) + QStringLiteral("</root></l>"))
                  .toUtf8());
    MainWindow window;
    QCOMPARE(window.ui->pushButtonCancel->shortcut(), QKeySequence(Qt::Key_Escape));
    entryRow(window.ui->treeWidgetUpdate, "A")->setCheckState(0, Qt::Checked);
    entryRow(window.ui->treeWidgetUpdate, "B")->setCheckState(0, Qt::Checked);
    QTimer press;
    connect(&press, &QTimer::timeout, [&] {
        // Waits until the panel is visible and the server has the first request; before that there
        // is no transfer to cancel. The click follows 300 ms later, when part of the body has
        // arrived.
        if (!window.ui->widget->isHidden() && server.requests().size() == 1) {
            press.stop();
            QTimer::singleShot(300, window.ui->pushButtonCancel, &QPushButton::click);
        }
    });
    press.start(20);
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, Attention, Cancelled);
    window.ui->pushButtonDownPic->click();
    QCOMPARE(server.requests(), QStringList{"/stall/a.jpg"});
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY(boxes.lines().first().contains(QString::fromUtf8("لغو شد")));
    // The folder may have been made for the first picture or not, and both are fine as long as no
    // file is in it.
    QVERIFY(!QDir("images").exists() || allFiles("images").isEmpty());
    QVERIFY(window.ui->pushButtonDownPic->isEnabled());
}

void TestOnline::downloadLimits_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("sizeLimit");
    // 0 in this column picks the test of slowness. The other value, and the size limit in the slow
    // row, are not given to the downloader at all.
    QTest::addColumn<int>("slowStretchMs");
    QTest::addColumn<QString>("reason"); // a part of the failure's text
    // Without an announced length the limit can act only while data arrives, at the point where
    // more than 100000 bytes have come. In the next row the header already says 400000, and the
    // reason has a different wording.
    QTest::newRow("body beyond the limit")
        << "/nolength/big.bin" << qint64(100000) << 60000 << QString::fromUtf8("بزرگ‌تر است");
    QTest::newRow("announced beyond the limit")
        << "/big.bin" << qint64(100000) << 60000 << QString::fromUtf8("پذیرفته نمی‌شود");
    QTest::newRow("too slow for too long") << "/slow/700/big.bin" << qint64(1) << 0 << QString::fromUtf8("کندتر");
}

// A file larger than its limit, or one that drips, ends with a Persian
// reason; the old file stays and no part is left.
void TestOnline::downloadLimits()
{
    QFETCH(QString, path);
    QFETCH(qint64, sizeLimit);
    QFETCH(int, slowStretchMs);
    QFETCH(QString, reason);
    DownloaderFixture fixture;
    fixture.served.put("big.bin", QByteArray(400000, 'b'));
    QVERIFY(fixture.served.start());
    writeFile(fixture.dir.filePath("keep.bin"), "old\n");
    Downloader &downloader = fixture.downloader;
    downloader.askOverwrite = false;
    if (slowStretchMs == 0) {
        // Pieces of 100 kB 700 ms apart, against 400 kB/s over half a second.
        downloader.slowStretchMs = 500;
        // One piece of 100 kB every 0.7 seconds is about 143 kB per second, well below the 400 kB
        // demanded. The usual timeout does not help here, since the transfer never falls silent
        // for long.
        downloader.minimumBytesPerSecond = 400000;
    } else {
        downloader.sizeLimit = sizeLimit;
    }
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, "HTTP", QStringLiteral("Download failed: ") + QChar(0x2068));
    downloader.fetchFile(fixture.served.url(path), "keep.bin");
    QVERIFY(!downloader.downloadOk);
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY2(boxes.lines().first().startsWith("HTTP|Download failed: ") && boxes.lines().first().contains(reason),
             qPrintable(boxes.lines().first()));
    QCOMPARE(readFile("keep.bin"), QByteArray("old\n"));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"keep.bin"});
}

void TestOnline::lyingListBodies_data()
{
    QTest::addColumn<QByteArray>("response");
    // This list is 25 bytes long, which the lengths below refer to: 10 is too short, 400 too long,
    // and the double header names 25 and 30. Cutting 4 bytes takes away exactly the closing tag.
    const QByteArray list = "<l><root Name=\"New\"/></l>";
    const QByteArray ok = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    QTest::newRow("empty body") << ok + "Content-Length: 0\r\n\r\n";
    // Without a length the closed connection marks the end, so HTTP itself sees nothing wrong
    // here. The empty and the cut document have to be noticed by looking at the content.
    QTest::newRow("empty without length") << ok + "\r\n";
    QTest::newRow("length shorter than the body") << ok + "Content-Length: 10\r\n\r\n" + list;
    QTest::newRow("length longer than the body") << ok + "Content-Length: 400\r\n\r\n" + list;
    QTest::newRow("two lengths") << ok + "Content-Length: " + QByteArray::number(list.size())
            + "\r\nContent-Length: " + QByteArray::number(list.size() + 5) + "\r\n\r\n" + list;
    QTest::newRow("cut document") << ok + "\r\n" + list.left(list.size() - 4);
    QTest::newRow("not a document") << ok + "\r\nplain words";
    // A well-formed document, but with a document type. The list reader stops at one and would
    // find no groups, so taking this list would leave the user with an empty tree.
    QTest::newRow("document type") << ok + "\r\n<!DOCTYPE l [<!ENTITY e \"x\">]><l><root Name=\"&e;\"/></l>";
}

// A list body that is empty, cut, not one document or not as long as its
// header says is not taken: the lists in use stay.
void TestOnline::lyingListBodies()
{
    QFETCH(QByteArray, response);
    RawServer server(response);
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray oldUpdates = "<l><root Name=\"OldUpdates\"/></l>";
    writeFile(dir.filePath("update.xml"), oldUpdates);
    writeFile(dir.filePath("weblogs.xml"), "<l/>");
    MainWindow window;
    // Both lists come from the same lying server.
    window.contentServer = server.url().section('/', 0, 2);
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ").press(QMessageBox::Ok, Attention, RefreshFailed);
    window.ui->pushButtonUpdate->click();
    // One box from the downloader and one from the flow: the first list already ends the refresh,
    // although the second would come from the same server.
    QCOMPARE(boxes.seen().size(), 2);
    QVERIFY2(boxes.lines().first().startsWith("HTTP|Download failed: "), qPrintable(boxes.lines().first()));
    QCOMPARE(boxes.lines().last(), Attention + QLatin1Char('|') + RefreshFailed);
    QCOMPARE(readFile("update.xml"), oldUpdates);
    QCOMPARE(allFiles(dir.path()), (QStringList{"db", "update.xml", "weblogs.xml"}));
}

// A write that the disk cuts short fails the download; the old file stays.
void TestOnline::shortWriteKeepsOldFile()
{
    DownloaderFixture fixture;
    fixture.served.put("big.bin", QByteArray(300000, 'b'));
    QVERIFY(fixture.served.start());
    writeFile(fixture.dir.filePath("keep.bin"), "old\n");
    Downloader &downloader = fixture.downloader;
    downloader.askOverwrite = false;
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, "HTTP", QStringLiteral("Download failed: ") + QChar(0x2068));
    {
        // 64 kB against a body of 300000 bytes, so the write fails part of the way. The block
        // restores the limit before the results are read.
        const FileSizeLimit limit(64 * 1024);
        downloader.fetchFile(fixture.served.url("/big.bin"), "keep.bin");
    }
    QVERIFY(!downloader.downloadOk);
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY2(boxes.lines().first().contains(QString::fromUtf8("دیسک")), qPrintable(boxes.lines().first()));
    QCOMPARE(readFile("keep.bin"), QByteArray("old\n"));
    QCOMPARE(allFiles(fixture.dir.path()), QStringList{"keep.bin"});
}

// A list the disk cannot hold whole is not taken, and neither list changes.
void TestOnline::shortWriteKeepsOldLists()
{
    ServedFolder server;
    QByteArray big = "<l><root Name=\"NewUpdates\">";
    // The list grows past 200000 bytes, about three times the limit set further down, and is valid
    // XML. Only the disk can make this refresh fail.
    while (big.size() < 200000)
        big += "<Item Name=\"x\" typep=\"pic\" text=\"x.jpg\" url=\"http://h/x\"/>";
    big += "</root></l>";
    server.put("Sorvand/update.xml", big);
    server.put("Sorvand/weblogs.xml", "<l><root Name=\"NewBlogs\"/></l>");
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    const QByteArray oldUpdates = "<l><root Name=\"OldUpdates\"/></l>";
    writeFile(dir.filePath("update.xml"), oldUpdates);
    writeFile(dir.filePath("weblogs.xml"), "<l/>");
    MainWindow window;
    window.contentServer = server.baseUrl();
    ModalAnswerer boxes;
    boxes.pressStarting(QMessageBox::Ok, "HTTP", "Download failed: ").press(QMessageBox::Ok, Attention, RefreshFailed);
    {
        const FileSizeLimit limit(64 * 1024);
        window.ui->pushButtonUpdate->click();
    }
    QCOMPARE(boxes.seen().size(), 2);
    QCOMPARE(boxes.lines().last(), Attention + QLatin1Char('|') + RefreshFailed);
    QCOMPARE(readFile("update.xml"), oldUpdates);
    QCOMPARE(readFile("weblogs.xml"), QByteArray("<l/>"));
    // The part that did fit was removed, and the second list was not left behind either.
    QCOMPARE(allFiles(dir.path()), (QStringList{"db", "update.xml", "weblogs.xml"}));
}

// A rebuild keeps the groups the user opened or closed, and the first row
// shown where the same rows are there.
void TestOnline::listsKeepTheirShape()
{
    WorkingDir dir;
    seedLibrary("db");
    QString updates = QStringLiteral("<l>");
    // Six groups of thirty entries are much more than the 200 pixels of the tree can show, so
    // there is something to scroll. The user's own group follows with index 6.
    for (int group = 0; group < 6; ++group) {
        updates += QStringLiteral("<root Name=\"G%1\">").arg(group);
        for (int entry = 0; entry < 30; ++entry)
            updates += item(QStringLiteral("E%1-%2").arg(group).arg(entry), "other", "f", "http://h/f");
        updates += QStringLiteral("</root>");
    }
    writeFile(dir.filePath("update.xml"), (updates + QStringLiteral("</l>")).toUtf8());
    writeFile(dir.filePath("weblogs.xml"),
              "<w><root Name=\"A\"><Item Name=\"B\" typep=\"weblog\" url=\"http://b/\"/></root>"
              "<root Name=\"C\"/></w>");
    MainWindow window;
    QTreeWidget *tree = window.ui->treeWidgetUpdate;
    tree->setParent(nullptr);
    tree->resize(300, 200);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree));
    QVERIFY(!tree->topLevelItem(1)->isExpanded());
    tree->topLevelItem(1)->setExpanded(true);
    tree->topLevelItem(3)->setExpanded(true);
    // This group is open when the window starts, so closing it shows that a rebuild keeps the
    // user's choice and does not go back to the default.
    tree->topLevelItem(6)->setExpanded(false); // the user group
    QTreeWidgetItem *shown = tree->topLevelItem(3)->child(10);
    tree->scrollToItem(shown, QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    // The row at the upper left corner of the view is the first one shown. Its caption is kept and
    // not the pointer, because the rebuild deletes all rows.
    const QString topBefore = tree->itemAt(1, 1)->text(0);
    QCOMPARE(topBefore, QStringLiteral("E3-10"));

    window.treeCharge(tree);
    // Scrolling and layout can be left for the event loop, so pending events are handled before
    // the first row is looked up again.
    QApplication::processEvents();
    QStringList open;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->isExpanded())
            open.append(tree->topLevelItem(i)->text(0));
    }
    // G1 and G3 were opened by hand and stay open, the others stay closed, and so does the user's
    // own group.
    QCOMPARE(open, (QStringList{"G1", "G3"}));
    QCOMPARE(tree->itemAt(1, 1)->text(0), topBefore);

    QTreeWidget *weblogs = window.ui->treeWidgetWeblog;
    weblogs->topLevelItem(0)->setExpanded(false);
    window.treeChargeWeblogs(weblogs);
    QVERIFY(!weblogs->topLevelItem(0)->isExpanded());
    QVERIFY(weblogs->topLevelItem(1)->isExpanded());
    // The tree was taken out of its window above, so the test has to delete it. The weblog tree
    // still belongs to the window.
    delete tree;
}

// A weblog row tells its address, copies it, and opens a bare host name as
// its site.
void TestOnline::weblogRowsHelp()
{
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("weblogs.xml"),
              "<w><root Name=\"A\"><Item Name=\"B\" typep=\"weblog\" url=\"https://blog.example/b\"/>"
              "<Item Name=\"Bare\" typep=\"weblog\" url=\"www.example.org\"/></root></w>");
    MainWindow window;
    QTreeWidget *tree = window.ui->treeWidgetWeblog;
    QTreeWidgetItem *row = tree->topLevelItem(0)->child(0);
    QVERIFY(row->toolTip(0).contains("https://blog.example/b"));
    // The list's own menu, which adds "delete" on the user's rows, offers
    // the list's actions on every entry's row.
    QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(tree->actions().size(), 1);
    // The copy action takes no row of its own but works on the current one, so the row is made
    // current first. The clipboard is cleared so that an older text cannot pass for the result.
    tree->setCurrentItem(row);
    QApplication::clipboard()->clear();
    tree->actions().first()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://blog.example/b"));

    UrlCatcher opener;
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    window.on_treeWidgetWeblog_clicked(tree->currentIndex());
    // An address without a scheme would be taken for a relative path, so http is put in front.
    // That makes it a web address, and it passes the same check as the others.
    QCOMPARE(opener.opened, QList<QUrl>{QUrl("http://www.example.org")});
}

// Makes a main() with a QApplication, which the windows and the clipboard need. The include below
// brings in the meta-object code, necessary because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(TestOnline)
#include "TestOnline.moc"

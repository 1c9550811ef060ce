#pragma once

#include "online/Downloader.h"
#include "online/UpdateList.h"
#include "online/UpdatePage.h"
#include "online/WeblogPage.h"
#include "store/ContentKey.h"
#include "store/DBConnection.h"
#include "store/LibraryAccess.h"
#include "support/TestHttpServer.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <sys/resource.h>

class QTreeWidget;
class QTreeWidgetItem;

// The flows' tests sign their lists with the build tree's demo key, the
// program's built-in key unless the build was given another.
#define REQUIRE_DEMO_KEY()                                                                                             \
    do {                                                                                                               \
        if (ContentKey::builtIn() != onlineFixtures::demoKey())                                                        \
            QSKIP("built with another key than the demo key the tests sign with");                                     \
    } while (false)

namespace onlineFixtures {

QString demoKey();

} // namespace onlineFixtures

// The texts the tests expect, as the user reads them.
namespace Texts {

inline const QString Attention = QString::fromUtf8("به روز رسانی");
inline const QString RefreshDone = QString::fromUtf8("به روز رسانی موفقیت آمیز بود");
inline const QString RefreshFailed = QString::fromUtf8("به روز رسانی موفق نبود");
inline const QString UserPictures = QString::fromUtf8("عکسهای افزودن شده توسط کابر");
inline const QString UserWeblogs = QString::fromUtf8("وبلاگ های افزودن شده توسط کابر");
inline const QString Separator = QStringLiteral("<?") + QStringLiteral("?>");
inline const QString LibraryTitle = QString::fromUtf8("توجه");
// The start of the question a library entry asks before it is fetched.
inline const QString LibraryQuestion = QString::fromUtf8("کتابخانه‌ی دریافتی");
inline const QString NothingTicked = QString::fromUtf8(
    "هیچ موردی انتخاب نشده است. کنار موردهایی که می‌خواهید دریافت شوند تیک بزنید و دوباره دکمه‌ی دانلود را بزنید.");
// The start of the note a cancelled download ends with.
inline const QString Cancelled = QString::fromUtf8("دریافت لغو شد.");
inline const QString NotLibrary = QString::fromUtf8(
    "فایل دریافتی کتابخانه‌ای خوانا نیست");
inline const QString DigestMismatch = QString::fromUtf8(
    "فایل دریافتی همان فایلی نیست که فهرست امضاشده نشان می‌دهد (چکیده‌ی SHA-256 آن نمی‌خواند)");
inline const QString UnverifiedList = QString::fromUtf8(
    "درستی محتوای دریافتی تأیید نشد: امضای فهرست %1 با کلید ناشر برنامه نمی‌خواند. "
    "فهرست‌های پیشین همان‌طور که بودند ماندند.");
inline const QString OlderList = QString::fromUtf8(
    "درستی محتوای دریافتی تأیید نشد: فهرست %1 پیش از فهرستی که اکنون دارید امضا شده است. "
    "فهرست‌های پیشین همان‌طور که بودند ماندند.");
inline const QString SignedToday = QString::fromUtf8("فهرست‌ها امروز امضا شده‌اند");
inline const QString UndigestedTip = QString::fromUtf8("چکیده‌ی SHA-256 این فایل");

} // namespace Texts

// A text inserted into a message, as its own directional island.
QString isolated(const QString &text);

// Every name in `folder`, hidden ones too: a failed transfer must leave
// nothing behind.
QStringList allFiles(const QString &folder);
// Every file below `folder`, hidden ones too, with its bytes: a failure
// must leave them exactly as they were.
QMap<QString, QByteArray> snapshot(const QString &folder);

// Stores a user record under `bookId` (123 pictures, 124 weblogs) in "db".
void addUserRecord(const QString &bookId, const QString &record);
// A library a little larger than the seeded one, as the content server offers.
QByteArray largerLibrary(const QString &folder);

// An "Item" element of an update list.
QString item(const QString &name, const QString &kind, const QString &text, const QString &url,
             const QString &size = QString(), const QString &sha256 = QString());
// A digest in the right form that no file of the tests has.
inline const QString NoFilesDigest(64, QLatin1Char('0'));
QString digestOf(const QByteArray &bytes);

bool runMinisign(const QStringList &arguments);
// Signs the list file `path` as the list named like it, signed at
// `seconds`, with `secretKey` (the build tree's demo key unless given),
// into `path`.minisig.
bool signList(const QString &path, qint64 seconds, const QString &secretKey = QString());
// Puts `update` and `weblogs` on the server as its two lists, both signed
// at `seconds`.
bool serveSigned(const ServedFolder &server, const QByteArray &update, const QByteArray &weblogs, qint64 seconds);

// The transfers' waits of a test about anything but trying again: a broken
// transfer is tried once only, so that it ends as it broke.
inline Downloader::Waits oneTry(Downloader::Waits waits = {})
{
    waits.retryDelaysMs.clear();
    return waits;
}
// Another try at once (a few milliseconds apart), as often as the program tries.
inline Downloader::Waits quickRetries(Downloader::Waits waits = {})
{
    waits.retryDelaysMs = {5, 10, 15};
    return waits;
}

// The update list of "update.xml" in the working directory with the user's
// `pictures`, as the update page reads it.
UpdateList listedEntries(const QList<UserEntryRecord::Entry> &pictures = {});

// A row shows a check box exactly when it carries a check state.
bool hasCheckBox(const QTreeWidgetItem *row);
bool isOffered(const QTreeWidgetItem *row);
// The first row of `tree` whose caption is `caption`.
QTreeWidgetItem *entryRow(QTreeWidget *tree, const QString &caption);

// The update and weblog pages over the library "db" of the working
// directory, wired to each other as the window wires them, each list read;
// a broken transfer is tried once (oneTry).
struct Pages
{
    Pages();

    QTreeWidget *updateList() const;
    QTreeWidget *weblogList() const;
    template <class T> T *control(const char *name) const { return update.findChild<T *>(QLatin1String(name)); }

    DBConnection db;
    LibraryAccess library;
    WeblogPage weblogs;
    UpdatePage update;
};

// A one-answer HTTP server in this process, for bodies that lie about
// themselves: every connection gets `response` as written, then is closed.
class RawServer : public QObject
{
public:
    explicit RawServer(const QByteArray &response);
    QString url() const;

private:
    QByteArray response;
    QTcpServer server;
};

// Files written by this process may grow to `bytes` only, as on a full disk;
// the signal a larger write raises is ignored so that the write just fails.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Whether a received list may replace the accepted one: signed by the
// publisher's key, and signed no earlier than the accepted list, so that a
// list served again from the past (a rollback) is refused. The accepted
// list's signature file is kept beside it for that comparison. Checking
// only reads; nothing is replaced until accept().
namespace ListTrust {

enum class Status {
    Accepted, // verified, and not older than the accepted list
    Unsigned, // no key built in: taken as it came
    Unverified, // no, a broken or a wrong signature, or no signing time
    Older, // verified, but signed before the accepted list
    Future // verified, but signed more than MaxAheadSeconds ahead of the clock
};

// How far ahead of this machine's clock a list may be signed: a clock a
// little behind is no reason to refuse content. A list signed further ahead
// (by mistake or on purpose) would make every current list look older.
inline constexpr qint64 MaxAheadSeconds = 24 * 60 * 60;

struct Verdict
{
    Status status = Status::Unverified;
    // The signing time, in seconds since 1970, once the signature verified.
    std::optional<qint64> signedAt;
    // Why the list was refused, for a debug line.
    QString reason;
    bool accepted() const { return status == Status::Accepted || status == Status::Unsigned; }
};

// The rule against rollback: a list signed at `offered` may not replace one
// signed at `accepted`, when that is later. The same time is the same list.
inline bool isRollback(std::optional<qint64> accepted, qint64 offered)
{
    return accepted && offered < *accepted;
}

// Checks the file `received` and its signature file `receivedSignature`
// against the key line `key` and the kept signature file `kept` of the
// list in use (which may not exist), at the clock's `now` (seconds since
// 1970). An empty `key` accepts any list. A kept signing time more than
// MaxAheadSeconds ahead of `now` bars nothing: it would bar every current
// list for good.
Verdict check(const QString &key, const QString &received, const QString &receivedSignature, const QString &kept,
              qint64 now = QDateTime::currentSecsSinceEpoch());

// check() in the working directory's names for the list `list`
// (WorkingFiles::UpdateList or WeblogList): the received list and signature
// carry WorkingFiles::ReceivedListSuffix, the kept one is signatureOf(list).
Verdict checkReceived(const QString &key, const QString &list, qint64 now = QDateTime::currentSecsSinceEpoch());

// A signature file is four short lines; a larger one is no signature.
inline constexpr qint64 MaxSignatureBytes = 4096;

// Once every list of `lists` passed checkReceived(): each received
// signature (where one arrived) replaces the kept one and each received
// list replaces its list, all in one step that makes every move or none
// (FileReplace::replaceTogether), so the lists never end out of step with
// one another or with their signatures. The signatures go first, so that a
// cut-off leaves the stricter time kept. On failure `error` says why.
bool accept(const QStringList &lists, QString *error = nullptr);

// When the list whose kept signature file is `kept` was signed, read
// without checking the signature again (it was checked when the list was
// accepted); nothing when it is missing or carries no time.
std::optional<qint64> keptSigningTime(const QString &kept);

// When the accepted lists were signed: the earliest time in the kept
// signature files `kept`; nothing when one of them is missing or carries no
// time (a build without a key, or no refresh yet).
std::optional<QDateTime> acceptedSigningTime(const QStringList &kept);

// How old the accepted lists are at `now`, in whole days (never negative).
std::optional<qint64> acceptedAgeDays(const QStringList &kept, const QDateTime &now);

} // namespace ListTrust

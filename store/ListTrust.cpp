#include "store/ListTrust.h"

#include "store/ContentSignature.h"
#include "store/FileReplace.h"
#include "store/ListReader.h"
#include "store/WorkingFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

using ListTrust::MaxSignatureBytes;

// The whole of `path` when it is a plain file of at most `limit` bytes.
std::optional<QByteArray> readWhole(const QString &path, qint64 limit)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asks for one byte more than the limit: a file of exactly `limit` bytes passes, while a
    // longer one shows itself by the extra byte and is not read further.
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Takes the time from the kept signature's comment without verifying it again. A missing,
// oversized or unreadable file gives nothing, which check() treats as having no earlier list to
// compare with.
std::optional<qint64> keptTime(const QString &kept)
{
    const std::optional<QByteArray> bytes = readWhole(kept, MaxSignatureBytes);
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> comment = ContentSignature::unverifiedTrustedComment(*bytes);
    if (!comment)
        return std::nullopt;
    return ContentSignature::timestamp(*comment);
}

// minisign names the signed file in its trusted comment; a list signed as
// another list's name is not this list.
bool namesOtherFile(const QString &comment, const QString &fileName)
{
    const QLatin1String field("file:");
    const QStringList fields = comment.split(QLatin1Char('\t'));
    // The first "file:" field decides: "file:a.xml" against the name "a.xml" gives false, against
    // "b.xml" true. A comment without such a field names no other file.
    for (const QString &each : fields) {
        if (each.startsWith(field))
            return each.mid(field.size()) != fileName;
    }
    return false;
}

ListTrust::Verdict refused(ListTrust::Status status, const QString &reason)
{
    ListTrust::Verdict verdict;
    verdict.status = status;
    verdict.reason = reason;
    return verdict;
}

} // namespace

namespace ListTrust {

Verdict check(const QString &key, const QString &received, const QString &receivedSignature, const QString &kept,
              qint64 now)
{
    if (key.isEmpty()) {
        Verdict verdict;
        verdict.status = Status::Unsigned;
        return verdict;
    }
    const std::optional<ContentSignature::PublicKey> publicKey = ContentSignature::parseKey(key);
    if (!publicKey)
        return refused(Status::Unverified, QStringLiteral("the built-in key is not a minisign public key"));
    const std::optional<QByteArray> list = readWhole(received, ListReader::MaxFileBytes);
    if (!list)
        return refused(Status::Unverified, QStringLiteral("the list is missing or too large"));
    const std::optional<QByteArray> signature = readWhole(receivedSignature, MaxSignatureBytes);
    if (!signature)
        return refused(Status::Unverified, QStringLiteral("the list's signature is missing"));

    const ContentSignature::Verdict verified = ContentSignature::verify(*list, *signature, *publicKey);
    if (!verified.ok())
        return refused(Status::Unverified, ContentSignature::describe(verified.status));
    const std::optional<qint64> signedAt = ContentSignature::timestamp(verified.trustedComment);
    if (!signedAt)
        return refused(Status::Unverified, QStringLiteral("the signature carries no signing time"));
    const QString listName = QFileInfo(kept).completeBaseName();
    if (namesOtherFile(verified.trustedComment, listName))
        return refused(Status::Unverified, QStringLiteral("the signature is for another file than %1").arg(listName));

    Verdict verdict;
    verdict.signedAt = signedAt;
    if (*signedAt > now && *signedAt - now > MaxAheadSeconds) {
        verdict.status = Status::Future;
        verdict.reason
            = QStringLiteral("signed at %1, more than a day after this machine's clock (%2)").arg(*signedAt).arg(now);
        return verdict;
    }
    std::optional<qint64> accepted = keptTime(kept);
    if (accepted && *accepted > now && *accepted - now > MaxAheadSeconds)
        accepted.reset();
    if (isRollback(accepted, *signedAt)) {
        verdict.status = Status::Older;
        verdict.reason = QStringLiteral("signed at %1, before the accepted list (%2)").arg(*signedAt).arg(*accepted);
        return verdict;
    }
    verdict.status = Status::Accepted;
    return verdict;
}

Verdict checkReceived(const QString &key, const QString &list, qint64 now)
{
    const QString signature = WorkingFiles::signatureOf(list);
    return check(key, list + WorkingFiles::ReceivedListSuffix, signature + WorkingFiles::ReceivedListSuffix, signature,
                 now);
}

bool accept(const QStringList &lists, QString *error)
{
    QList<std::pair<QString, QString>> signatures;
    QList<std::pair<QString, QString>> received;
    for (const QString &list : lists) {
        const QString signature = WorkingFiles::signatureOf(list);
        const QString receivedSignature = signature + WorkingFiles::ReceivedListSuffix;
        if (QFileInfo::exists(receivedSignature))
            signatures.append({receivedSignature, signature});
        received.append({list + WorkingFiles::ReceivedListSuffix, list});
    }
    return FileReplace::replaceTogether(signatures + received, error);
}

std::optional<qint64> keptSigningTime(const QString &kept)
{
    return keptTime(kept);
}

std::optional<QDateTime> acceptedSigningTime(const QStringList &kept)
{
    std::optional<qint64> earliest;
    for (const QString &each : kept) {
        const std::optional<qint64> signedAt = keptTime(each);
        if (!signedAt)
            return std::nullopt;
        // The stalest list sets the result: times 300 and 200 give 200.
        earliest = earliest ? std::min(*earliest, *signedAt) : *signedAt;
    }
    if (!earliest)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*earliest, Qt::UTC);
}

std::optional<qint64> acceptedAgeDays(const QStringList &kept, const QDateTime &now)
{
    const std::optional<QDateTime> signedAt = acceptedSigningTime(kept);
    if (!signedAt)
        return std::nullopt;
    // Division drops the part day: 172799 seconds give 1, 172800 give 2. A clock set before the
    // signing time would give a negative age, hence the floor of 0.
    return std::max<qint64>(0, signedAt->secsTo(now) / (24 * 60 * 60));
}

} // namespace ListTrust

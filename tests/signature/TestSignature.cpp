#include "store/ContentKey.h"
#include "store/ContentSignature.h"
#include "store/EntryPath.h"
#include "store/FileDigest.h"
#include "store/LibraryHandOver.h"
#include "store/ListReader.h"
#include "store/ListTrust.h"
#include "store/Utility.h"
#include "store/WorkingFiles.h"
#include "support/TestSupport.h"
#include "updater/LibraryUpdate.h"
#include "updater/UpdateLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <limits>
#include <optional>

using ContentSignature::Status;
using TrustStatus = ListTrust::Status;

namespace {

// Runs a tool to its end and tells whether it ended normally with exit code 0. A tool that cannot
// start, crashes or needs more than 60 seconds gives false too, so a caller expecting a failure
// should also look at the output.
bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    // Error messages land in the same output as normal ones, so a failing test can print both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // With its input closed, a tool that asks for something reads end of file instead of waiting
    // until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return false;
    // Reached only once the process has finished; after a timeout or a failed start the caller's
    // array stays as it was.
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A minisign key pair made in `folder` without a password.
struct KeyPair
{
    // These two paths are set before the constructor body runs, which hands them to the tool and
    // then reads the public file.
    QString publicFile;
    QString secretFile;
    // The key in base64, as parseKey and the ListTrust functions take it.
    QString line;

    // Runs the tool at once, so the folder must exist already. A failure ends the whole test
    // program through qFatal, because no test could go on without keys.
    KeyPair(const QString &folder, const QString &name)
        : publicFile(folder + '/' + name + ".pub")
        , secretFile(folder + '/' + name + ".key")
    {
        QByteArray output;
        if (!runTool(SORVAND_MINISIGN, {"-G", "-W", "-p", publicFile, "-s", secretFile}, &output))
            qFatal("minisign could not make a key: %s", output.constData());
        // The public file has a comment on its first line and the key on its second, hence index
        // 1. value() gives an empty array instead of failing if that line is absent.
        line = QString::fromLatin1(readFile(publicFile).split('\n').value(1));
    }

    // Dereferences the parse result without a check, so the line must hold a valid key; for a
    // freshly made pair it does.
    ContentSignature::PublicKey key() const { return *ContentSignature::parseKey(line); }

    // Signs `file` into `file`.minisig (or `into`), with `extra` options.
    void sign(const QString &file, const QStringList &extra = {}, const QString &into = QString()) const
    {
        // Signing the same file again replaces its earlier signature, which several tests rely on
        // to exchange one signature for another.
        QStringList arguments{"-S", "-s", secretFile, "-m", file};
        if (!into.isEmpty())
            arguments << "-x" << into;
        QByteArray output;
        // The extra options go last, behind the file name; they choose the legacy form with -l or
        // set the trusted comment with -t.
        if (!runTool(SORVAND_MINISIGN, arguments + extra, &output))
            qFatal("minisign could not sign: %s", output.constData());
    }
};

// Options that replace minisign's own trusted comment, so that a test can choose the signing time.
// For 1234 and update.xml the comment becomes "timestamp:1234", a tab and "file:update.xml".
QStringList signedAt(qint64 seconds, const QString &file)
{
    return {"-t", QString("timestamp:%1\tfile:%2").arg(seconds).arg(file)};
}

// Every file below `folder` with its bytes: to show that nothing changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // A map sorts by path, so two snapshots compare equal whatever order the folder is walked in.
    // Empty folders and file times are not recorded.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Paths are kept relative to the folder, so the keys do not depend on where the temporary
        // folder lies.
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// Splits a signature file into its lines without an empty one at the end, so that a test can
// change a single line and join them again.
QList<QByteArray> signatureLines(const QByteArray &signature)
{
    // Text ending in a line end gives one empty piece more: "a\nb\n" splits into "a", "b" and "".
    // Even empty input gives one piece, so last() has something to look at.
    QList<QByteArray> lines = signature.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The reverse of signatureLines for text that ends in a line end: the final one is put back.
QByteArray joinLines(const QList<QByteArray> &lines)
{
    return lines.join('\n') + '\n';
}

// The name a.png stands in it twice, as text and in the url. Tests alter the list by replacing it
// with b.png, which changes both places and keeps the length.
const QByteArray listText = "<Sorvand><root Name=\"g\"><Item Name=\"a\" typep=\"pic\" text=\"a.png\" "
                            "url=\"http://127.0.0.1/Sorvand/a.png\"/></root></Sorvand>\n";

} // namespace

class TestSignature : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void verifiesBothForms_data();
    void verifiesBothForms();
    void refusesWhatWasNotSigned_data();
    void refusesWhatWasNotSigned();
    void parsesKeyLines_data();
    void parsesKeyLines();
    void readsSigningTime_data();
    void readsSigningTime();
    void checksReceivedList_data();
    void checksReceivedList();
    void refusesRollbackAfterAccepting();
    void refusesFutureSigningTimes_data();
    void refusesFutureSigningTimes();
    void tellsAgeOfAcceptedLists();
    void digestsFiles_data();
    void digestsFiles();
    void passesDigestToUpdater();
    void updaterInstallsOnlyVerifiedLibrary_data();
    void updaterInstallsOnlyVerifiedLibrary();
    void refusesCheckFileNames_data();
    void refusesCheckFileNames();
    void listReaderCarriesDigest();
    void publishingFillsAndSigns();
    void publishingRefusesDataWithoutFile();
    void demoContentIsSigned();

private:
    // Holds the key files for as long as the test object lives. Being declared before the key
    // pairs, it is also destroyed after them.
    QTemporaryDir keys;
    // The key pair whose public line the tests pass as the trusted one. It is optional because
    // making it runs a tool, which has to wait for initTestCase.
    std::optional<KeyPair> publisher;
    // A second, equally valid pair, so that a refusal of its signatures comes from the key and not
    // from a damaged signature.
    std::optional<KeyPair> stranger;
};

void TestSignature::initTestCase()
{
    QVERIFY(keys.isValid());
    publisher.emplace(keys.path(), "publisher");
    stranger.emplace(keys.path(), "stranger");
    // The key starts with the bytes "Ed", 0x45 0x64. Base64 takes six bits at a time: 010001 is R
    // and 010110 is W, so every such line starts with RW.
    QVERIFY(publisher->line.startsWith("RW"));
    QVERIFY(publisher->line != stranger->line);
}

void TestSignature::verifiesBothForms_data()
{
    // Extra options for minisign, and the two algorithm letters that its signature must then start
    // with.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("algorithm");
    QTest::newRow("prehashed, minisign's default") << QStringList() << QByteArray("ED");
    QTest::newRow("plain, the legacy form") << QStringList{"-l"} << QByteArray("Ed");
}

void TestSignature::verifiesBothForms()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, algorithm);
    QTemporaryDir dir;
    const QString list = dir.filePath("update.xml");
    writeFile(list, listText);
    publisher->sign(list, options);
    const QByteArray signature = readFile(list + ".minisig");
    // Makes sure that minisign really produced the wanted form; otherwise both rows could test the
    // same one. The algorithm is the first two bytes of the decoded second line.
    QCOMPARE(QByteArray::fromBase64(signatureLines(signature).value(1)).left(2), algorithm);

    const ContentSignature::Verdict verdict = ContentSignature::verify(listText, signature, publisher->key());
    QCOMPARE(verdict.status, Status::Ok);
    // The trusted comment comes back with the verdict, so callers read signing time and file name
    // from text covered by the signature.
    QVERIFY2(verdict.trustedComment.contains("\tfile:update.xml"), qPrintable(verdict.trustedComment));
    const std::optional<qint64> time = ContentSignature::timestamp(verdict.trustedComment);
    // Must hold before the value is dereferenced on the next line.
    QVERIFY(time);
    // Ten minutes of tolerance in either direction leave room for a slow run.
    QVERIFY(qAbs(*time - QDateTime::currentSecsSinceEpoch()) < 600);

    // A trusted comment of the publisher's own.
    publisher->sign(list, options + signedAt(1234, "update.xml"));
    const ContentSignature::Verdict own = ContentSignature::verify(listText, readFile(list + ".minisig"),
                                                                   publisher->key());
    QCOMPARE(own.status, Status::Ok);
    QCOMPARE(ContentSignature::timestamp(own.trustedComment), std::optional<qint64>(1234));
}

// What a test row does to a correctly signed list before it is verified. Each value has its own
// case in the switch of refusesWhatWasNotSigned.
enum class Change {
    AlteredContent,
    OtherKey,
    TwoLines,
    CutBase64,
    Empty,
    FlippedSignatureByte,
    ChangedTrustedComment,
    TrustedCommentOfAnotherSignature,
    UnknownAlgorithm,
    PlainLabelOnPrehashed,
    FifthLine,
    WindowsLineEnds
};
// Lets the enum travel through a test column. The macro needs the complete type and has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Change)

void TestSignature::refusesWhatWasNotSigned_data()
{
    QTest::addColumn<bool>("prehashed");
    QTest::addColumn<Change>("change");
    QTest::addColumn<Status>("expected");
    // Eleven rows for each of the two forms and one more below make 23. The expected status is the
    // same for both forms.
    for (const bool prehashed : {true, false}) {
        const QByteArray form = prehashed ? "prehashed: " : "plain: ";
        auto row = [&](const char *name, Change change, Status expected) {
            QTest::newRow(form + name) << prehashed << change << expected;
        };
        row("altered content", Change::AlteredContent, Status::BadSignature);
        // A foreign key has a status of its own, apart from a signature that does not fit the
        // content.
        row("signed with another key", Change::OtherKey, Status::OtherKey);
        row("truncated to two lines", Change::TwoLines, Status::Malformed);
        row("signature line cut short", Change::CutBase64, Status::Malformed);
        row("empty signature file", Change::Empty, Status::Malformed);
        row("one signature byte flipped", Change::FlippedSignatureByte, Status::BadSignature);
        row("trusted comment changed", Change::ChangedTrustedComment, Status::BadTrustedComment);
        row("trusted comment of another file's signature", Change::TrustedCommentOfAnotherSignature,
            Status::BadTrustedComment);
        row("unknown algorithm", Change::UnknownAlgorithm, Status::UnknownAlgorithm);
        row("a fifth line", Change::FifthLine, Status::Malformed);
        // The one change that has to be accepted: other line ends do not alter what was signed.
        row("Windows line ends", Change::WindowsLineEnds, Status::Ok);
    }
    // Stands outside the loop because it makes sense for one form only: a signature made over a
    // hash and labelled plain is checked against the content itself, and fails.
    QTest::newRow("prehashed: labelled plain") << true << Change::PlainLabelOnPrehashed << Status::BadSignature;
}

void TestSignature::refusesWhatWasNotSigned()
{
    QFETCH(bool, prehashed);
    QFETCH(Change, change);
    QFETCH(Status, expected);
    QTemporaryDir dir;
    const QString list = dir.filePath("update.xml");
    writeFile(list, listText);
    const QStringList form = prehashed ? QStringList() : QStringList{"-l"};
    // The fixed time 5000 gives the case that changes the trusted comment a known text to replace.
    publisher->sign(list, form + signedAt(5000, "update.xml"));
    QByteArray content = listText;
    QByteArray signature = readFile(list + ".minisig");
    QList<QByteArray> lines = signatureLines(signature);
    QCOMPARE(lines.size(), 4);
    // Decodes to 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the Ed25519 signature.
    QByteArray signatureBytes = QByteArray::fromBase64(lines.at(1));

    switch (change) {
    case Change::AlteredContent: content.replace("a.png", "b.png"); break;
    case Change::OtherKey:
        // Overwrites the publisher's signature of the same, unchanged list, so that the key is the
        // only reason to refuse it.
        stranger->sign(list, form);
        signature = readFile(list + ".minisig");
        break;
    case Change::TwoLines: signature = joinLines(lines.mid(0, 2)); break;
    case Change::CutBase64:
        // Four base64 characters are one whole group, so the rest still decodes: 100 characters
        // become 96 and 74 bytes become 72. The refusal has to come from the length.
        lines[1].chop(4);
        signature = joinLines(lines);
        break;
    case Change::Empty: signature.clear(); break;
    case Change::FlippedSignatureByte:
        // Byte 20 lies behind the algorithm and key id, which take bytes 0 to 9, so only the
        // signature itself is damaged. Flipping a bit with XOR always changes the byte, whatever
        // its value.
        signatureBytes[20] = char(signatureBytes.at(20) ^ 1);
        lines[1] = signatureBytes.toBase64();
        signature = joinLines(lines);
        break;
    case Change::ChangedTrustedComment:
        // The content signature still fits; the change shows only against the second signature, on
        // the fourth line.
        lines[2].replace("timestamp:5000", "timestamp:9000");
        signature = joinLines(lines);
        break;
    case Change::TrustedCommentOfAnotherSignature: {
        // Ed25519 is deterministic: it must be another content's signature
        // for its comment not to belong to this one.
        writeFile(dir.filePath("other.xml"), "<other/>\n");
        // The comment names update.xml and is validly signed by the publisher, so nothing but its
        // tie to the other content's signature gives the exchange away. Writing to later.minisig
        // leaves the first signature in place.
        publisher->sign(dir.filePath("other.xml"), form + signedAt(9000, "update.xml"), dir.filePath("later.minisig"));
        const QList<QByteArray> later = signatureLines(readFile(dir.filePath("later.minisig")));
        lines[2] = later.at(2);
        lines[3] = later.at(3);
        signature = joinLines(lines);
        break;
    }
    case Change::UnknownAlgorithm:
        // The second letter of the algorithm: "Ed" or "ED" becomes "Ex", which belongs to neither
        // form.
        signatureBytes[1] = 'x';
        lines[1] = signatureBytes.toBase64();
        signature = joinLines(lines);
        break;
    case Change::PlainLabelOnPrehashed:
        // Turns "ED" into "Ed" and leaves the key id and signature bytes untouched.
        signatureBytes[1] = 'd';
        lines[1] = signatureBytes.toBase64();
        signature = joinLines(lines);
        break;
    case Change::FifthLine: signature = joinLines(lines << "more"); break;
    // The signature over the trusted comment was made without carriage returns, so they must be
    // dropped before it is checked.
    case Change::WindowsLineEnds: signature = lines.join("\r\n") + "\r\n"; break;
    }
    const ContentSignature::Verdict verdict = ContentSignature::verify(content, signature, publisher->key());
    QCOMPARE(verdict.status, expected);
    // A comment is handed out with status Ok only. Even where the content signature fits and just
    // the comment does not, callers get no text they might use by mistake.
    QCOMPARE(verdict.trustedComment.isEmpty(), expected != Status::Ok);
}

void TestSignature::parsesKeyLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    // Can use the publisher because Qt Test calls this function after initTestCase.
    const QString good = QString::fromLatin1(readFile(publisher->publicFile).split('\n').value(1));
    const QByteArray bytes = QByteArray::fromBase64(good.toLatin1());
    QByteArray otherAlgorithm = bytes;
    otherAlgorithm[1] = 'x';
    QTest::newRow("the key line") << good << true;
    // Blanks around the line are taken off, so a key pasted with its line end still works.
    QTest::newRow("with blanks and a line end") << "  " + good + "\n" << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("the untrusted comment line") << "untrusted comment: minisign public key" << false;
    // The key line decodes to 42 bytes: 2 for the algorithm, 8 for the id and 32 for the key. The
    // 41 bytes here are still correct base64, so the length itself has to be checked.
    QTest::newRow("one byte short") << QString::fromLatin1(bytes.chopped(1).toBase64()) << false;
    QTest::newRow("one byte more") << QString::fromLatin1((bytes + 'x').toBase64()) << false;
    // By default QByteArray::fromBase64 skips characters outside the alphabet, so this row would
    // not fail at decoding there but come out too short.
    QTest::newRow("not base64") << QString(good).replace(5, 1, "*") << false;
    QTest::newRow("another algorithm") << QString::fromLatin1(otherAlgorithm.toBase64()) << false;
}

void TestSignature::parsesKeyLines()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    const std::optional<ContentSignature::PublicKey> key = ContentSignature::parseKey(line);
    QCOMPARE(bool(key), valid);
    // A refused line gives no key to compare, and the dereferences below need one.
    if (!valid)
        return;
    // The id is the one the key file's comment names: minisign prints it as
    // a little-endian number in hex, without leading zeros.
    const QByteArray comment = readFile(publisher->publicFile).split('\n').value(0);
    bool isNumber = false;
    // The id is the last word of the comment. The flag tells a word that is not hexadecimal from a
    // real zero.
    const quint64 named = comment.split(' ').last().toULongLong(&isNumber, 16);
    QVERIFY2(isNumber, comment.constData());
    // The lowest byte comes first: the bytes 01 02 followed by six zeros are the number 0x0201.
    // Comparing numbers instead of text also copes with the missing leading zeros.
    QCOMPARE(qFromLittleEndian<quint64>(key->id.constData()), named);
    QCOMPARE(key->key.size(), 32);
}

void TestSignature::readsSigningTime_data()
{
    QTest::addColumn<QString>("comment");
    // The value -1 can stand for "none" because a time with a sign is refused, so no real result
    // collides with it.
    QTest::addColumn<qint64>("expected"); // -1: none
    QTest::newRow("minisign's own") << "timestamp:1797824015\tfile:update.xml\thashed" << qint64(1797824015);
    // The fields are separated by tabs and may come in any order.
    QTest::newRow("time after the file") << "file:update.xml\ttimestamp:42" << qint64(42);
    QTest::newRow("no time") << "file:update.xml" << qint64(-1);
    QTest::newRow("empty time") << "timestamp:\tfile:x" << qint64(-1);
    QTest::newRow("negative") << "timestamp:-5" << qint64(-1);
    // Number parsers such as QString::toLongLong take a sign, so the digits need a check of their
    // own.
    QTest::newRow("plus sign") << "timestamp:+5" << qint64(-1);
    QTest::newRow("letters after digits") << "timestamp:12a" << qint64(-1);
    QTest::newRow("blank inside") << "timestamp: 12" << qint64(-1);
    // About 10 to the power 20, while a signed 64-bit number ends near 9.2 times 10 to the power
    // 18. An overflow must give no time, not a wrapped one.
    QTest::newRow("beyond 64 bits") << "timestamp:99999999999999999999" << qint64(-1);
    // The name must be the whole start of a field; finding "timestamp:" anywhere in the text is
    // not enough.
    QTest::newRow("not at a field start") << "mytimestamp:5" << qint64(-1);
}

void TestSignature::readsSigningTime()
{
    QFETCH(QString, comment);
    QFETCH(qint64, expected);
    const std::optional<qint64> time = ContentSignature::timestamp(comment);
    QCOMPARE(time.value_or(-1), expected);
}

// What the server hands out in a test row, next to a list in use that was signed at 2000. Values
// without a case of their own in checksReceivedList are signed normally and differ in time or in
// what was kept.
enum class Served {
    Newer,
    SameTime,
    Older,
    NothingAcceptedYet,
    AlteredWithOldSignature,
    NoSignature,
    TruncatedSignature,
    OtherKey,
    NoSigningTime,
    SignedAsOtherList,
    UnsignedWithoutKey,
    BrokenBuiltInKey
};
Q_DECLARE_METATYPE(Served)

void TestSignature::checksReceivedList_data()
{
    QTest::addColumn<Served>("served");
    QTest::addColumn<TrustStatus>("expected");
    QTest::newRow("newer than the accepted list") << Served::Newer << TrustStatus::Accepted;
    // An equal signing time is no step back, so fetching the unchanged list again must not be
    // refused.
    QTest::newRow("the accepted list again") << Served::SameTime << TrustStatus::Accepted;
    QTest::newRow("older than the accepted list") << Served::Older << TrustStatus::Older;
    QTest::newRow("nothing accepted yet") << Served::NothingAcceptedYet << TrustStatus::Accepted;
    QTest::newRow("altered list, old signature") << Served::AlteredWithOldSignature << TrustStatus::Unverified;
    QTest::newRow("no signature") << Served::NoSignature << TrustStatus::Unverified;
    QTest::newRow("truncated signature") << Served::TruncatedSignature << TrustStatus::Unverified;
    QTest::newRow("another key") << Served::OtherKey << TrustStatus::Unverified;
    QTest::newRow("no signing time") << Served::NoSigningTime << TrustStatus::Unverified;
    // Key, content and signature fit, yet the trusted comment names another list. Without this
    // check one signed list could take the place of the other.
    QTest::newRow("the weblog list's signature") << Served::SignedAsOtherList << TrustStatus::Unverified;
    // Without a built-in key nothing can be verified; the list is then used, but with a status
    // that says so.
    QTest::newRow("built without a key, unsigned") << Served::UnsignedWithoutKey << TrustStatus::Unsigned;
    // A key that cannot be read must not count as no key, or a typing error in it would switch the
    // verification off.
    QTest::newRow("a broken built-in key") << Served::BrokenBuiltInKey << TrustStatus::Unverified;
}

void TestSignature::checksReceivedList()
{
    QFETCH(Served, served);
    QFETCH(TrustStatus, expected);
    // The folder of the program under test, where relative names lead; the server folder holds
    // what is served, so its files do not show up in the snapshots.
    WorkingDir dir;
    QTemporaryDir server;
    const QString list = server.filePath(WorkingFiles::UpdateList);
    const QString signature = WorkingFiles::signatureOf(list);

    // The list in use, accepted when it was signed at 2000.
    writeFile(list, "<Sorvand/>\n");
    publisher->sign(list, signedAt(2000, WorkingFiles::UpdateList));
    // Copies list and signature as a pair, since the signing time to compare with is in the kept
    // signature.
    if (served != Served::NothingAcceptedYet) {
        QVERIFY(QFile::copy(list, WorkingFiles::UpdateList));
        QVERIFY(QFile::copy(signature, WorkingFiles::UpdateListSignature));
    }

    // Measured against the accepted 2000: 2000 is the same, 1500 is older and 2600 is newer.
    const qint64 time = served == Served::SameTime ? 2000 : served == Served::Older ? 1500 : 2600;
    // The signature beside the list still belongs to the earlier text here. Each case below
    // therefore signs again or removes it.
    writeFile(list, listText);
    QString key = publisher->line;
    switch (served) {
    case Served::AlteredWithOldSignature:
        publisher->sign(list, signedAt(time, WorkingFiles::UpdateList));
        // Changed after signing, so the signature is genuine but belongs to the text before the
        // change.
        writeFile(list, QByteArray(listText).replace("a.png", "b.png"));
        break;
    case Served::NoSignature: QFile::remove(signature); break;
    case Served::TruncatedSignature:
        publisher->sign(list, signedAt(time, WorkingFiles::UpdateList));
        // The two base64 lines alone take 100 and 88 characters, so 120 bytes cannot hold a
        // complete signature.
        writeFile(signature, readFile(signature).left(120));
        break;
    case Served::OtherKey: stranger->sign(list, signedAt(time, WorkingFiles::UpdateList)); break;
    // A trusted comment has to be given here, because minisign's own would contain a time.
    case Served::NoSigningTime: publisher->sign(list, {"-t", "file:update.xml"}); break;
    case Served::SignedAsOtherList: publisher->sign(list, signedAt(time, WorkingFiles::WeblogList)); break;
    case Served::UnsignedWithoutKey:
        QFile::remove(signature);
        key.clear();
        break;
    case Served::BrokenBuiltInKey:
        publisher->sign(list, signedAt(time, WorkingFiles::UpdateList));
        // Leaves a key that is neither empty nor complete: 54 of 56 characters.
        key.chop(2);
        break;
    default: publisher->sign(list, signedAt(time, WorkingFiles::UpdateList));
    }
    QVERIFY(QFile::copy(list, WorkingFiles::UpdateList + WorkingFiles::ReceivedListSuffix));
    // Two of the cases have removed the signature; the received list then stands alone, as after a
    // failed download.
    if (QFile::exists(signature))
        QVERIFY(QFile::copy(signature, WorkingFiles::UpdateListSignature + WorkingFiles::ReceivedListSuffix));
    const QMap<QString, QByteArray> before = snapshot(dir.path());

    const ListTrust::Verdict verdict = ListTrust::checkReceived(key, WorkingFiles::UpdateList);
    // Compared inside QVERIFY2 so that a failure prints the reason given by the verdict.
    QVERIFY2(verdict.status == expected, qPrintable(verdict.reason));
    QCOMPARE(verdict.accepted(), expected == TrustStatus::Accepted || expected == TrustStatus::Unsigned);
    // A reason is present exactly when the list is refused.
    QCOMPARE(verdict.reason.isEmpty(), verdict.accepted());
    // For a list that is too old the time is known as well, since its signature was valid.
    if (expected == TrustStatus::Accepted || expected == TrustStatus::Older)
        QCOMPARE(verdict.signedAt, std::optional<qint64>(time));
    // Checking changes no file; putting a received list into use is left to ListTrust::accept.
    QVERIFY(snapshot(dir.path()) == before);
}

void TestSignature::refusesRollbackAfterAccepting()
{
    WorkingDir dir;
    QTemporaryDir server;
    const QString list = server.filePath(WorkingFiles::UpdateList);
    const QString signature = WorkingFiles::signatureOf(list);
    const QString received = WorkingFiles::UpdateList + WorkingFiles::ReceivedListSuffix;
    const QString receivedSignature = WorkingFiles::UpdateListSignature + WorkingFiles::ReceivedListSuffix;
    // Signs a text for the given time and places it as just received. The earlier files are
    // removed first because QFile::copy does not overwrite. A failed QVERIFY in here leaves only
    // the lambda, though the test still counts as failed.
    auto serve = [&](const QByteArray &text, qint64 time) {
        writeFile(list, text);
        publisher->sign(list, signedAt(time, WorkingFiles::UpdateList));
        QFile::remove(received);
        QFile::remove(receivedSignature);
        QVERIFY(QFile::copy(list, received));
        QVERIFY(QFile::copy(signature, receivedSignature));
    };

    serve("<old/>\n", 1000);
    // Kept now, because the next serve() replaces the file and the old pair is needed again at the
    // end.
    const QByteArray oldSignature = readFile(receivedSignature);
    QCOMPARE(ListTrust::checkReceived(publisher->line, WorkingFiles::UpdateList).status, TrustStatus::Accepted);
    serve(listText, 3000);
    // Checking the first list did not accept it, so up to here there is still no kept signing time
    // to compare with.
    QCOMPARE(ListTrust::checkReceived(publisher->line, WorkingFiles::UpdateList).status, TrustStatus::Accepted);
    QString error;
    // Moves the received list and its signature into use together; from now on 3000 is the time
    // later lists are measured against.
    QVERIFY2(ListTrust::accept({WorkingFiles::UpdateList}, &error), qPrintable(error));
    QCOMPARE(readFile(WorkingFiles::UpdateList), listText);
    QCOMPARE(readFile(WorkingFiles::UpdateListSignature), readFile(signature));
    QVERIFY(!QFile::exists(received));
    QVERIFY(!QFile::exists(receivedSignature));

    // The first list, validly signed, served again.
    writeFile(received, "<old/>\n");
    // List and signature fit each other, so the time alone, 1000 against 3000, has to lead to the
    // refusal.
    writeFile(receivedSignature, oldSignature);
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    const ListTrust::Verdict verdict = ListTrust::checkReceived(publisher->line, WorkingFiles::UpdateList);
    QCOMPARE(verdict.status, TrustStatus::Older);
    QVERIFY(verdict.reason.contains("before the accepted list"));
    QVERIFY(snapshot(dir.path()) == before);
}

void TestSignature::refusesFutureSigningTimes_data()
{
    // Signing times relative to the clock; `kept` is the accepted list's,
    // none when nothing was accepted yet.
    QTest::addColumn<std::optional<qint64>>("kept");
    QTest::addColumn<qint64>("offered");
    QTest::addColumn<TrustStatus>("expected");
    const qint64 day = 24 * 60 * 60;
    const qint64 now = 1700000000;
    const qint64 year2100 = 4102444800;
    const qint64 largest = std::numeric_limits<qint64>::max();
    const std::optional<qint64> none;
    QTest::newRow("signed now") << none << now << TrustStatus::Accepted;
    QTest::newRow("23 hours ahead: a clock a little behind") << none << now + 23 * 3600 << TrustStatus::Accepted;
    QTest::newRow("two days ahead") << none << now + 2 * day << TrustStatus::Future;
    QTest::newRow("in the year 2100") << none << year2100 << TrustStatus::Future;
    QTest::newRow("at the largest time there is") << none << largest << TrustStatus::Future;
    QTest::newRow("after a list signed 23 hours ahead")
        << std::optional<qint64>(now + 23 * 3600) << now << TrustStatus::Older;
    // Accepted by an earlier version: it bars no current list for good.
    QTest::newRow("after a list kept from 2100") << std::optional<qint64>(year2100) << now << TrustStatus::Accepted;
    QTest::newRow("after a list kept from the largest time")
        << std::optional<qint64>(largest) << now - day << TrustStatus::Accepted;
    QTest::newRow("older than the kept list")
        << std::optional<qint64>(now - day) << now - 2 * day << TrustStatus::Older;
}

// A list genuinely signed more than a day ahead of the clock is refused, and
// one accepted so before never makes current lists look older.
void TestSignature::refusesFutureSigningTimes()
{
    QFETCH(std::optional<qint64>, kept);
    QFETCH(qint64, offered);
    QFETCH(TrustStatus, expected);
    const qint64 now = 1700000000;
    WorkingDir dir;
    QTemporaryDir server;
    const QString list = server.filePath(WorkingFiles::UpdateList);
    const QString signature = WorkingFiles::signatureOf(list);
    if (kept) {
        writeFile(list, "<Sorvand/>\n");
        publisher->sign(list, signedAt(*kept, WorkingFiles::UpdateList));
        QVERIFY(QFile::copy(list, WorkingFiles::UpdateList));
        QVERIFY(QFile::copy(signature, WorkingFiles::UpdateListSignature));
    }
    writeFile(list, listText);
    publisher->sign(list, signedAt(offered, WorkingFiles::UpdateList));
    QVERIFY(QFile::copy(list, WorkingFiles::UpdateList + WorkingFiles::ReceivedListSuffix));
    QVERIFY(QFile::copy(signature, WorkingFiles::UpdateListSignature + WorkingFiles::ReceivedListSuffix));

    const ListTrust::Verdict verdict = ListTrust::checkReceived(publisher->line, WorkingFiles::UpdateList, now);
    QVERIFY2(verdict.status == expected, qPrintable(verdict.reason));
    QCOMPARE(verdict.accepted(), expected == TrustStatus::Accepted);
    if (expected == TrustStatus::Future)
        QVERIFY(verdict.reason.contains("after this machine's clock"));
}

void TestSignature::tellsAgeOfAcceptedLists()
{
    WorkingDir dir;
    const qint64 day = 24 * 60 * 60;
    const QStringList kept{WorkingFiles::UpdateListSignature, WorkingFiles::WeblogListSignature};
    // Seven days and one hour after the older signing time. The extra hour shows that age counts
    // whole days: 608400 seconds divided by 86400 gives 7.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(100000 + 7 * day + 3600, Qt::UTC);
    QCOMPARE(ListTrust::acceptedAgeDays(kept, now), std::nullopt);

    writeFile("update.xml", listText);
    writeFile("weblogs.xml", "<Sorvand/>\n");
    publisher->sign("update.xml", signedAt(100000 + 5 * day, "update.xml"));
    // With one of the two signatures absent there is no age at all, rather than the age of the
    // list that is there.
    QCOMPARE(ListTrust::acceptedAgeDays(kept, now), std::nullopt);
    publisher->sign("weblogs.xml", signedAt(100000, "weblogs.xml"));
    // The older of the two lists tells how stale the content may be.
    QCOMPARE(ListTrust::acceptedSigningTime(kept), QDateTime::fromSecsSinceEpoch(100000, Qt::UTC));
    QCOMPARE(ListTrust::acceptedAgeDays(kept, now), std::optional<qint64>(7));
    // A clock set before the signing time, 50000 against 100000, gives an age of 0 and not a
    // negative one.
    QCOMPARE(ListTrust::acceptedAgeDays(kept, QDateTime::fromSecsSinceEpoch(50000, Qt::UTC)), std::optional<qint64>(0));

    // An unreadable signature counts like an absent one, although the other list still has a valid
    // time.
    writeFile(WorkingFiles::WeblogListSignature, "not a signature\n");
    QCOMPARE(ListTrust::acceptedAgeDays(kept, now), std::nullopt);
}

void TestSignature::digestsFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("digest");
    // An empty file has a digest like any other; an empty string as result is reserved for what
    // cannot be read.
    QTest::newRow("empty") << QByteArray() << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << QByteArray("abc") << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // Larger than one read: the digest is taken in pieces.
    QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                 << "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
}

void TestSignature::digestsFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, digest);
    QTemporaryDir dir;
    const QString file = dir.filePath("entry");
    writeFile(file, content);
    QCOMPARE(FileDigest::sha256(file), digest);
    QVERIFY(FileDigest::matches(file, digest));
    // Digests are produced in lower case but compared without regard to case, so a list may hold
    // either.
    QVERIFY(FileDigest::matches(file, digest.toUpper()));
    QString other = digest;
    // Picks a digit that surely differs: 0 becomes 1 and anything else becomes 0.
    other[10] = other.at(10) == '0' ? '1' : '0';
    QVERIFY(!FileDigest::matches(file, other));
    QVERIFY(!FileDigest::matches(file, digest.left(63)));
    // A failed read gives an empty string, as for the folder below. An empty digest must therefore
    // never count as a match.
    QVERIFY(!FileDigest::matches(file, QString()));
    QVERIFY(!FileDigest::matches(dir.filePath("missing"), digest));
    QCOMPARE(FileDigest::sha256(dir.path()), QString());
    // Still 64 characters long, so it has to be refused for the letter g, which is no hexadecimal
    // digit.
    QVERIFY(!FileDigest::isDigest(QString(digest).replace(0, 1, "g")));
}

// Follows a digest from the list to the file the updater reads. Both functions return an empty
// string for success and a reason otherwise.
void TestSignature::passesDigestToUpdater()
{
    WorkingDir dir;
    writeFile("received", "the received library");
    const QString digest = FileDigest::sha256("received");

    // No digest passed along: refused only where one is required.
    QCOMPARE(LibraryHandOver::digestRefusal("received", false), QString());
    QVERIFY(!LibraryHandOver::digestRefusal("received", true).isEmpty());

    // A file other than the list's is not placed, and the digest file stays.
    writeFile(WorkingFiles::ReceivedDigest, "earlier\n");
    QString other = digest;
    other[0] = other.at(0) == 'a' ? 'b' : 'a';
    QVERIFY(!LibraryHandOver::passDigest("received", other).isEmpty());
    QCOMPARE(readFile(WorkingFiles::ReceivedDigest), QByteArray("earlier\n"));
    // The file now holds a digest text that does not fit. That is refused even where none is
    // required; only an absent file is let pass.
    QVERIFY(!LibraryHandOver::digestRefusal("received", false).isEmpty());
    QVERIFY(!LibraryHandOver::passDigest("missing", QString()).isEmpty());
    QCOMPARE(readFile(WorkingFiles::ReceivedDigest), QByteArray("earlier\n"));

    // Given in upper case and written in lower case with a line end, so the file has one form
    // whatever the list used.
    QCOMPARE(LibraryHandOver::passDigest("received", digest.toUpper()), QString());
    QCOMPARE(readFile(WorkingFiles::ReceivedDigest), digest.toLatin1() + '\n');
    QCOMPARE(LibraryHandOver::digestRefusal("received", true), QString());
    // A list without a digest: the received file's own is passed along.
    QCOMPARE(LibraryHandOver::passDigest("received", QString()), QString());
    QCOMPARE(readFile(WorkingFiles::ReceivedDigest), digest.toLatin1() + '\n');

    writeFile("received", "the received library, changed afterwards");
    // The digest is compared with the bytes as they are now, which catches a change made after it
    // was passed along.
    QVERIFY(!LibraryHandOver::digestRefusal("received", false).isEmpty());
}

void TestSignature::updaterInstallsOnlyVerifiedLibrary_data()
{
    QTest::addColumn<bool>("verified");
    QTest::newRow("the verified file") << true;
    QTest::newRow("another file than the verified one") << false;
}

void TestSignature::updaterInstallsOnlyVerifiedLibrary()
{
    QFETCH(bool, verified);
    WorkingDir dir;
    seedLibrary(WorkingFiles::Library);
    // The updater finds the received library under the first name and the one used before under
    // the second. Here both have the same bytes.
    QVERIFY(QFile::copy(WorkingFiles::Library, WorkingFiles::Previous));
    writeFile("other", "not the library the program received");
    // Without a digest from a list, that of the named file is passed along. Naming "other" thus
    // leaves a digest that the library in place cannot match.
    QCOMPARE(LibraryHandOver::passDigest(verified ? WorkingFiles::Library : QString("other"), QString()), QString());
    // Read before the run, which removes this file in both outcomes.
    const QByteArray own = readFile(WorkingFiles::Previous);

    UpdateLog log;
    const LibraryUpdate::Outcome outcome = LibraryUpdate(log, Utility()).run();
    const QString written = QString::fromUtf8(readFile(WorkingFiles::LogFile));
    QCOMPARE(outcome, verified ? LibraryUpdate::Outcome::Installed : LibraryUpdate::Outcome::Rejected);
    QVERIFY(!QFile::exists(WorkingFiles::Previous));
    QVERIFY(!QFile::exists(WorkingFiles::Merging));
    if (verified) {
        QVERIFY2(written.contains("is the file the program verified"), qPrintable(written));
        // The digest is used up by a successful installation, so it cannot be applied to a later
        // library.
        QVERIFY(!QFile::exists(WorkingFiles::ReceivedDigest));
    } else {
        QVERIFY2(written.contains("not the one the program verified"), qPrintable(written));
        // After the refusal the library in place has the bytes of the previous one.
        QCOMPARE(readFile(WorkingFiles::Library), own);
        QCOMPARE(QDir().entryList({WorkingFiles::BackupPrefix + '*'}), QStringList());
        // The refused file is kept under a name of its own instead of being deleted, and no backup
        // is made for it.
        QCOMPARE(QDir().entryList({WorkingFiles::RejectedPrefix + '*'}).size(), 1);
    }
}

// An entry may not be stored under the name of a signature or digest file, or a download could
// replace what the checks rely on.
void TestSignature::refusesCheckFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("update list signature") << "update.xml.minisig" << false;
    // The comparison ignores case, as file systems such as those of Windows do.
    QTest::newRow("weblog list signature, other case") << "WEBLOGS.XML.minisig" << false;
    QTest::newRow("received library's digest") << "db.received.sha256" << false;
    // The whole name has to be equal; a reserved name with something added is an ordinary one.
    QTest::newRow("a signature-like name") << "update.xml.minisig.txt" << true;
    QTest::newRow("a digest of something else") << "book.sha256" << true;
}

void TestSignature::refusesCheckFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(EntryPath::isSafe(name), safe);
}

void TestSignature::listReaderCarriesDigest()
{
    const QString digest = QString(64, 'a');
    const QList<ListGroup> groups = ListReader::parse(
        "<Sorvand><root Name=\"g\"><Item Name=\"d\" typep=\"data\" text=\"db\" size=\"10\" sha256=\""
        + digest.toLatin1()
        + "\" url=\"http://x/db\"/><Item Name=\"p\" typep=\"pic\" text=\"p.png\" url=\"http://x/p\"/></root></Sorvand>");
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().entries.size(), 2);
    QCOMPARE(groups.first().entries.at(0).sha256, digest);
    // The size stays text, since its meaning depends on the kind of entry.
    QCOMPARE(groups.first().entries.at(0).size, QString("10"));
    // An absent attribute gives an empty string, which callers take as "no digest given".
    QCOMPARE(groups.first().entries.at(1).sha256, QString());
}

void TestSignature::publishingFillsAndSigns()
{
    QTemporaryDir folder;
    writeFile(folder.filePath("pictures/a.png"), "picture bytes");
    writeFile(folder.filePath("data/db"), QByteArray(5000, 'd'));
    writeFile(folder.filePath("app/sorvand-3.txt"), "program");
    // The sizes in this list are wrong on purpose or a version: 1 stands for a file of 5000 bytes
    // and has to be corrected, while the program's 3 must stay.
    writeFile(folder.filePath("update.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sorvand>\n"
              "<root Name=\"تصاویر\" type=\"pictures\">"
              "<Item Name=\"الف\" typep=\"pic\" text=\"a.png\" "
              "url=\"http://host/base/Sorvand/pictures/a.png\"/></root>\n"
              "<root Name=\"کتابخانه\" type=\"library\">"
              "<Item Name=\"کتابخانه\" typep=\"data\" text=\"db\" size=\"1\" "
              "url=\"http://host/base/Sorvand/data/db\"/>"
              "<Item Name=\"برنامه\" typep=\"app\" text=\"sorvand-3.txt\" size=\"3\" "
              "url=\"http://host/base/Sorvand/app/sorvand-3.txt\"/>"
              "<Item Name=\"جای دیگر\" typep=\"other\" text=\"x.txt\" "
              "url=\"http://elsewhere/x.txt\"/></root>\n</Sorvand>\n");
    writeFile(folder.filePath("weblogs.xml"), "<Sorvand/>\n");
    QByteArray output;
    // The script gets the content folder and the secret key file; it changes the list in place and
    // signs both lists.
    QVERIFY2(runTool(SORVAND_PUBLISH_SCRIPT, {folder.path(), publisher->secretFile}, &output), output.constData());

    // Read back with the program's own reader, so the script's output is tested in the form the
    // program will see.
    const QList<ListGroup> groups = ListReader::read(folder.filePath("update.xml"));
    QCOMPARE(groups.size(), 2);
    // The name is not ASCII and must survive the rewriting of the file.
    QCOMPARE(groups.at(0).name, QString("تصاویر"));
    const ListEntry picture = groups.at(0).entries.value(0);
    const ListEntry data = groups.at(1).entries.value(0);
    const ListEntry program = groups.at(1).entries.value(1);
    const ListEntry elsewhere = groups.at(1).entries.value(2);
    QCOMPARE(picture.sha256, FileDigest::sha256(folder.filePath("pictures/a.png")));
    QCOMPARE(data.sha256, FileDigest::sha256(folder.filePath("data/db")));
    QCOMPARE(data.size, QString("5000"));
    QCOMPARE(program.sha256, FileDigest::sha256(folder.filePath("app/sorvand-3.txt")));
    // For a program entry "size" is its version.
    QCOMPARE(program.size, QString("3"));
    // Its url leads outside the published folder, so there is no file to take a digest from and
    // the entry stays without one.
    QCOMPARE(elsewhere.sha256, QString());
    // An entry that is not a library is only noted, so a build shows no warning.
    QVERIFY(output.contains("note: no file"));
    QVERIFY(!output.contains("warning"));

    for (const QString &list : {WorkingFiles::UpdateList, WorkingFiles::WeblogList}) {
        // The last argument names the signature of an earlier accepted list. The folder "kept"
        // does not exist, so no signing time can stand in the way.
        const ListTrust::Verdict verdict = ListTrust::check(publisher->line, folder.filePath(list),
                                                            folder.filePath(list + ".minisig"),
                                                            folder.filePath("kept/" + WorkingFiles::signatureOf(list)));
        QVERIFY2(verdict.status == TrustStatus::Accepted, qPrintable(list + ": " + verdict.reason));
    }
}

void TestSignature::publishingRefusesDataWithoutFile()
{
    QTemporaryDir folder;
    const QByteArray list = "<Sorvand><root Name=\"g\"><Item Name=\"d\" typep=\"data\" text=\"db\" "
                            "url=\"http://host/Sorvand/data/db\"/></root></Sorvand>\n";
    writeFile(folder.filePath("update.xml"), list);
    writeFile(folder.filePath("weblogs.xml"), "<Sorvand/>\n");
    const QMap<QString, QByteArray> before = snapshot(folder.path());
    QByteArray output;
    // A script that could not start would give false as well; the message checked next shows that
    // it ran and refused by itself.
    QVERIFY(!runTool(SORVAND_PUBLISH_SCRIPT, {folder.path(), publisher->secretFile}, &output));
    QVERIFY2(output.contains("error: no file"), output.constData());
    // The refusal leaves no half-finished state: neither a changed list nor a signature was
    // written.
    QVERIFY(snapshot(folder.path()) == before);
}

void TestSignature::demoContentIsSigned()
{
    if (ContentKey::builtIn() != QLatin1String(SORVAND_DEMO_KEY))
        QSKIP("built with a publisher's key, not the demo key");
    const QDir demo(SORVAND_DEMO_CONTENT);
    for (const QString &list : {WorkingFiles::UpdateList, WorkingFiles::WeblogList}) {
        const ListTrust::Verdict verdict = ListTrust::check(
            ContentKey::builtIn(), demo.filePath(list), demo.filePath(list + ".minisig"),
            demo.filePath("no-such-folder/" + WorkingFiles::signatureOf(list)));
        QVERIFY2(verdict.status == TrustStatus::Accepted, qPrintable(list + ": " + verdict.reason));
    }
    int digests = 0;
    bool dataHasDigest = false;
    for (const ListGroup &group : ListReader::read(demo.filePath(WorkingFiles::UpdateList))) {
        for (const ListEntry &entry : group.entries) {
            const QString local = entry.url.mid(entry.url.indexOf("/Sorvand/") + 9);
            if (entry.sha256.isEmpty())
                continue;
            QVERIFY2(FileDigest::matches(demo.filePath(local), entry.sha256), qPrintable(local));
            ++digests;
            dataHasDigest = dataHasDigest || entry.kind == EntryKind::Data;
        }
    }
    QVERIFY(digests >= 5);
    QVERIFY(dataHasDigest);
}

// Needs no display: the program starts with a QCoreApplication, which is enough for files and
// processes.
QTEST_GUILESS_MAIN(TestSignature)
#include "TestSignature.moc"

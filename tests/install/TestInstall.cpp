#include "store/DBConnection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <signal.h>
#include <unistd.h>

namespace {

struct ToolResult
{
    // Stays -1 when the tool could not start, ran out of time or crashed, so a comparison with an
    // expected exit code fails in those cases too.
    int exitCode = -1;
    QString output;
};

// Runs a command line tool to its end, standard error folded into the output.
ToolResult runTool(const QString &program, const QStringList &arguments, const QString &workingDirectory = {},
                   int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        // After a timeout the tool is still alive. It is killed and waited for here so that the
        // QProcess is not destroyed with a running child.
        process.kill();
        process.waitForFinished();
        result.output = program + QStringLiteral(" did not run: ") + process.errorString();
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    // After a crash QProcess has no meaningful exit code, so the -1 is left in place while the
    // output gathered so far is still returned.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// Every file and link below `root`, as paths relative to it.
QSet<QString> filesBelow(const QString &root)
{
    QSet<QString> files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

// The keys of the [Desktop Entry] group, localised keys included ("Name[fa]").
QHash<QString, QString> desktopEntryKeys(const QString &path)
{
    // A file that cannot be opened gives an empty hash. Lookups then return empty strings and the
    // caller's comparisons fail.
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches collecting off, so a key of the same name in a later
            // group cannot replace the one from the main group.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // The line is split at its first equals sign: "Exec=env A=1 prog" gives the key "Exec" and
        // the value "env A=1 prog". A line without one, or with nothing before it, is skipped.
        if (inEntry && equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// One character of the Arabic script is enough, so this tells a translated text from a Latin one
// but not Persian from Arabic. Empty text gives false, which makes a missing translation fail.
bool isPersian(const QString &text)
{
    static const QRegularExpression arabicScript(QStringLiteral("\\p{Arabic}"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    return text.contains(arabicScript);
}

// Gives an empty string for anything that is not a symbolic link. A dangling link still gives its
// target, which updaterLink relies on to see what the launcher did with it.
QString readLink(const QString &path)
{
    return QFileInfo(path).symLinkTarget();
}

// The program as the launcher started it: one process, first the launcher
// script, then (after its exec) the real program in the user's folder.
class LauncherRun
{
public:
    // Only begins the start and returns at once; started() does the waiting. The environment,
    // folder, channels and child modifier have to be set before start(), since they take effect
    // when the child is created. The launcher's standard output is dropped, while its errors show
    // up in the test's own.
    LauncherRun(const QString &launcher, const QProcessEnvironment &environment, const QString &startFolder)
    {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(startFolder);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A group of its own, so that stopping it also ends any child the
        // launcher might leave behind instead of replacing itself.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start(launcher, {});
    }
    // A failed check returns from a test early, and this is what then keeps the program from
    // outliving the test and its temporary folders.
    ~LauncherRun() { stop(); }

    LauncherRun(const LauncherRun &) = delete;
    LauncherRun &operator=(const LauncherRun &) = delete;

    bool started() { return process.waitForStarted(); }
    QString startFailure() const { return ::startFailure(process); }
    bool running() const { return process.state() == QProcess::Running; }
    QString procEntry(const QString &name) const
    {
        return QFileInfo(QStringLiteral("/proc/%1/%2").arg(process.processId()).arg(name)).canonicalFilePath();
    }
    // True once the running program holds `fileName` open.
    bool holdsOpen(const QString &fileName) const
    {
        const QString wanted = QFileInfo(fileName).canonicalFilePath();
        if (wanted.isEmpty())
            return false;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(process.processId()));
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : entries)
            if (QFileInfo(fds.filePath(fd)).canonicalFilePath() == wanted)
                return true;
        return false;
    }
    int exitCode() { return process.waitForFinished(10000) ? process.exitCode() : -1; }
    // How the program ended, for a failure's message.
    QString ending() const
    {
        return process.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                           : QStringLiteral("exited with %1").arg(process.exitCode());
    }
    // Waits until `done` holds, looking again whenever an entry of `folder`
    // comes or goes, and stops early when the program ends. True once `done`
    // holds.
    bool waitInFolder(const QString &folder, const std::function<bool()> &done, int timeoutMs)
    {
        // Watching before the first look, so that no change is missed between the two.
        QFileSystemWatcher watcher({folder});
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
            if (done())
                loop.quit();
        });
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (!done() && running()) {
            deadline.start(timeoutMs);
            loop.exec();
        }
        return done();
    }
    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(-pid_t(process.processId()), SIGKILL);
            process.waitForFinished();
        }
    }

private:
    QProcess process;
};

const QString dbName = QStringLiteral("db");

// The first start's seeding has been committed: the library file has content
// and no rollback journal. Seen from outside only, since a reader in the
// file while the program commits would make its commit fail.
bool seedCommitted(const QDir &work)
{
    // A missing file has size 0, so this is false before the library exists. In SQLite's default
    // journal mode, deleting the journal is the moment a transaction is committed.
    return QFileInfo(work.filePath(dbName)).size() > 0
        && !QFileInfo::exists(work.filePath(dbName + QStringLiteral("-journal")));
}

// The seed is small: it commits in moments, but a loaded machine can hold
// a start's writes back for long.
constexpr int SeedTimeoutMs = 120000;

// The count comes back as text and is compared as text. Call it only when the program on this
// folder has been stopped.
QString tableRows(const QDir &work)
{
    return DBConnection(work.filePath(dbName)).selectValue(QStringLiteral("SELECT count(*) FROM table1;"));
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void nothingElseInstalled();
    void onlyTheLauncherOnPath();
    void manualPage();
    void appIcons_data();
    void appIcons();
    void desktopEntry();
    void metainfo();
    void launcherPreparesWorkingDir_data();
    void launcherPreparesWorkingDir();
    void secondStartKeepsLibrary();
    void twoUsersAtOnce();
    void updaterLink();
    void updaterRestartsInstalledProgram();
    void launcherWithoutHome();
    void package();

private:
    QString installed(const QString &relative) const { return prefix.filePath(relative); }
    QString launcher() const { return installed(QStringLiteral("bin/sorvand")); }
    // `dataHome` "(unset)" leaves XDG_DATA_HOME out.
    QProcessEnvironment launcherEnvironment(const QString &home,
                                            const QString &dataHome = QStringLiteral("(unset)")) const;
    // Starts the launcher and waits until the program it became holds the
    // library open in `workFolder`.
    void startAndOpen(LauncherRun &run, const QString &workFolder);
    // Waits until the program has committed the first start's seeding in
    // `work`; fails at once when the program ends first.
    void waitForSeed(LauncherRun &run, const QDir &work);
    void installInto(const QString &target);

    // The shared install. Its content is compared with the expected list and with the package, so
    // no test may add, change or remove anything in it.
    QTemporaryDir prefix;
    // Parent of the per-test home, start, prefix and package folders, which keeps them apart from
    // the shared install.
    QTemporaryDir scratch;
    // Absolute path, found by searching in initTestCase because the file's name depends on the
    // application's id.
    QString metainfoFile;
};

// Runs cmake's install step on the finished build tree, with the prefix given here in place of the
// configured one. A failure is recorded but returns only to the caller, which carries on unless it
// checks.
void TestInstall::installInto(const QString &target)
{
    const ToolResult install = runTool(
        QStringLiteral(SORVAND_CMAKE),
        {QStringLiteral("--install"), QStringLiteral(SORVAND_BUILD_DIR), QStringLiteral("--prefix"), target});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void TestInstall::initTestCase()
{
    QVERIFY(prefix.isValid());
    QVERIFY(scratch.isValid());
    installInto(prefix.path());
    const QStringList metainfo
        = QDir(installed(QStringLiteral("share/metainfo"))).entryList({QStringLiteral("*.metainfo.xml")}, QDir::Files);
    // Exactly one match is required before first() is called, which needs a list that is not
    // empty. A failure here makes Qt Test skip all the tests that follow.
    QCOMPARE(metainfo.size(), 1);
    metainfoFile = installed(QStringLiteral("share/metainfo/") + metainfo.first());
}

QProcessEnvironment TestInstall::launcherEnvironment(const QString &home, const QString &dataHome) const
{
    // Starts from the test's own environment so that PATH and the like stay usable, then removes
    // XDG_DATA_HOME, since a value set on the developer's machine would lead the launcher away
    // from the made-up home.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("HOME"), home);
    // A marker text is used because an empty string is a case of its own: the variable is then
    // set, but to nothing.
    if (dataHome != QLatin1String("(unset)"))
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    // Qt's offscreen platform lets the program create its windows on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

void TestInstall::startAndOpen(LauncherRun &run, const QString &workFolder)
{
    QVERIFY2(run.started(), qPrintable(run.startFailure()));
    QTRY_VERIFY_WITH_TIMEOUT(run.holdsOpen(QDir(workFolder).filePath(dbName)) || !run.running(), 20000);
    QVERIFY2(run.running(), "the program ended instead of opening its library");
}

void TestInstall::waitForSeed(LauncherRun &run, const QDir &work)
{
    const auto seeded = [&] { return seedCommitted(work); };
    if (run.waitInFolder(work.path(), seeded, SeedTimeoutMs))
        return;
    const QString journal = QFileInfo::exists(work.filePath(dbName + QStringLiteral("-journal")))
        ? QStringLiteral(", a journal beside it")
        : QString();
    const QString seen
        = QStringLiteral("library of %1 bytes%2").arg(QFileInfo(work.filePath(dbName)).size()).arg(journal);
    if (!run.running())
        QFAIL(qPrintable(QStringLiteral("the program %1 before seeding its library: ").arg(run.ending()) + seen));
    QFAIL(qPrintable(QStringLiteral("no seeded library after %1 s: ").arg(SeedTimeoutMs / 1000) + seen));
}

// Every file an install holds besides the metainfo, whose name follows the
// application's id; true for the executables.
static QList<QPair<QString, bool>> expectedFiles()
{
    // The one list behind both installedFiles and nothingElseInstalled. A file newly added to the
    // install has to be entered here, or the second of them fails.
    QList<QPair<QString, bool>> files{
        {QStringLiteral("bin/sorvand"), true},
        {QStringLiteral("libexec/sorvand/sorvand"), true},
        {QStringLiteral("share/sorvand/DroidNaskh-Bold.ttf"), false},
        {QStringLiteral("share/applications/sorvand.desktop"), false},
        {QStringLiteral("share/man/man1/sorvand.1.gz"), false},
    };
    if (SORVAND_HAS_UPDATER)
        files.append({QStringLiteral("libexec/sorvand/Updator.exe"), true});
    // The build passes pictures and icon sizes as lists separated by spaces. For the icons the
    // size fills both places in the pattern: "48" gives
    // share/icons/hicolor/48x48/apps/sorvand.png.
    for (const QString &picture : QStringLiteral(SORVAND_PICTURES).split(QLatin1Char(' ')))
        files.append({QStringLiteral("share/sorvand/images/") + picture, false});
    for (const QString &size : QStringLiteral(SORVAND_APP_ICON_SIZES).split(QLatin1Char(' ')))
        files.append({QStringLiteral("share/icons/hicolor/%1x%1/apps/sorvand.png").arg(size), false});
    return files;
}

void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    for (const auto &file : expectedFiles())
        QTest::newRow(qPrintable(file.first)) << file.first << file.second;
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    QVERIFY(file.size() > 0);
    // Compared in both directions, so a font or picture carrying an execute bit fails just as a
    // program without one does.
    QCOMPARE(file.isExecutable(), executable);
}

void TestInstall::nothingElseInstalled()
{
    // The metainfo file is added separately because expectedFiles leaves it out. Both lists are
    // sorted, as a set has no fixed order, and comparing them whole catches missing files as well
    // as surplus ones.
    QStringList expected{QDir(prefix.path()).relativeFilePath(metainfoFile)};
    for (const auto &file : expectedFiles())
        expected << file.first;
    QStringList found = filesBelow(prefix.path()).values();
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
}

void TestInstall::onlyTheLauncherOnPath()
{
    QCOMPARE(QDir(installed(QStringLiteral("bin"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("sorvand")});
    // The command on PATH has to be a script; the binary itself stays under libexec, outside the
    // user's PATH.
    QCOMPARE(readFile(launcher()).left(2), QByteArray("#!"));
}

void TestInstall::manualPage()
{
    const ToolResult page = runTool(QStringLiteral("gzip"),
                                    {QStringLiteral("-dc"), installed(QStringLiteral("share/man/man1/sorvand.1.gz"))});
    QCOMPARE(page.exitCode, 0);
    // The version macro is a string literal and is joined to its neighbours at compile time, so a
    // version of 1.2 would expect the header to end in "Sorvand 1.2" with its quotes.
    QVERIFY2(page.output.startsWith(QStringLiteral(".TH SORVAND 1 \"\" \"Sorvand " SORVAND_VERSION "\"")),
             qPrintable(page.output.left(80)));
    QVERIFY(page.output.contains(QStringLiteral(".SH FILES")));
}

void TestInstall::appIcons_data()
{
    QTest::addColumn<int>("size");
    for (const QString &size : QStringLiteral(SORVAND_APP_ICON_SIZES).split(QLatin1Char(' ')))
        QTest::addRow("%s", qPrintable(size)) << size.toInt();
}

void TestInstall::appIcons()
{
    QFETCH(int, size);
    const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/sorvand.png").arg(size)));
    QVERIFY(!icon.isNull());
    // The pixel size must agree with the folder the icon lies in, since icon themes choose a file
    // by its folder: the one from 48x48 has to measure 48 by 48.
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    // Drawn, not blank: the corners are clear and the middle is not.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

void TestInstall::desktopEntry()
{
    const QString entry = installed(QStringLiteral("share/applications/sorvand.desktop"));
    const ToolResult validation = runTool(QStringLiteral("desktop-file-validate"), {entry});
    // The validator can print warnings and hints and still exit with 0, so its output has to be
    // empty as well.
    QVERIFY2(validation.exitCode == 0 && validation.output.trimmed().isEmpty(), qPrintable(validation.output));

    const QHash<QString, QString> keys = desktopEntryKeys(entry);
    QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("Sorvand"));
    QVERIFY(isPersian(keys.value(QStringLiteral("Name[fa]"))));
    QVERIFY(!keys.value(QStringLiteral("Comment")).isEmpty());
    QVERIFY(isPersian(keys.value(QStringLiteral("Comment[fa]"))));
    // The launcher, by the name it has on PATH; the icon, by its theme name.
    QCOMPARE(keys.value(QStringLiteral("Exec")), QFileInfo(launcher()).fileName());
    QCOMPARE(keys.value(QStringLiteral("Icon")), QStringLiteral("sorvand"));
    // The list in a desktop entry ends with a semicolon. Skipping empty parts turns
    // "Education;Literature;" into two entries without an empty third.
    const QStringList categories = keys.value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVERIFY(categories.contains(QStringLiteral("Education")));
    QVERIFY(categories.contains(QStringLiteral("Literature")));
}

void TestInstall::metainfo()
{
    const ToolResult validation = runTool(QStringLiteral("appstreamcli"),
                                          {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfoFile});
    QVERIFY2(validation.exitCode == 0, qPrintable(validation.output));
    // The first call checks the metainfo file alone; this one checks the install as a tree, where
    // the metainfo and the desktop entry have to fit together. Without network access the result
    // does not depend on remote addresses being reachable.
    const ToolResult tree = runTool(QStringLiteral("appstreamcli"),
                                    {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), prefix.path()});
    QVERIFY2(tree.exitCode == 0, qPrintable(tree.output));

    const QString text = QString::fromUtf8(readFile(metainfoFile));
    const QRegularExpression id(QStringLiteral("<id>([^<]+)</id>"));
    // The file has to be named after the id inside it: "org.example.App" requires
    // org.example.App.metainfo.xml. A missing id captures nothing and leaves only the suffix,
    // which does not match.
    QCOMPARE(id.match(text).captured(1) + QStringLiteral(".metainfo.xml"), QFileInfo(metainfoFile).fileName());
    const QRegularExpression launchable(QStringLiteral("<launchable type=\"desktop-id\">([^<]+)</launchable>"));
    const QString desktopId = launchable.match(text).captured(1);
    QVERIFY(QFile::exists(installed(QStringLiteral("share/applications/") + desktopId)));
    QVERIFY(text.contains(QStringLiteral("<icon type=\"stock\">sorvand</icon>")));
    QVERIFY(text.contains(QStringLiteral("<binary>sorvand</binary>")));
    const QRegularExpression persianName(QStringLiteral("<name xml:lang=\"fa\">([^<]+)</name>"));
    QVERIFY(isPersian(persianName.match(text).captured(1)));
}

void TestInstall::launcherPreparesWorkingDir_data()
{
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("workFolder");
    // Paths relative to the row's own home folder; "@" stands for that folder.
    QTest::newRow("default data location") << "(unset)"
                                           << ".local/share/sorvand";
    // With a home of /tmp/h, the variable becomes /tmp/h/data and the program has to run in
    // /tmp/h/data/sorvand. In the other rows the variable is unset, empty or relative, and the
    // launcher falls back to .local/share below the home.
    QTest::newRow("XDG_DATA_HOME") << "@/data"
                                   << "data/sorvand";
    QTest::newRow("empty XDG_DATA_HOME") << ""
                                         << ".local/share/sorvand";
    QTest::newRow("relative XDG_DATA_HOME ignored") << "data"
                                                    << ".local/share/sorvand";
}

void TestInstall::launcherPreparesWorkingDir()
{
    QFETCH(QString, dataHome);
    QFETCH(QString, workFolder);
    QTemporaryDir home(scratch.filePath(QStringLiteral("home-XXXXXX")));
    QTemporaryDir elsewhere(scratch.filePath(QStringLiteral("start-XXXXXX")));
    dataHome.replace(QLatin1Char('@'), home.path());
    const QDir work(home.filePath(workFolder));

    LauncherRun run(launcher(), launcherEnvironment(home.path(), dataHome), elsewhere.path());
    startAndOpen(run, work.path());
    if (QTest::currentTestFailed())
        return;

    // The real program, not the launcher, runs there: libexec's, in the user's folder.
    QCOMPARE(run.procEntry(QStringLiteral("exe")),
             QFileInfo(installed(QStringLiteral("libexec/sorvand/sorvand"))).canonicalFilePath());
    QCOMPARE(run.procEntry(QStringLiteral("cwd")), QFileInfo(work.path()).canonicalFilePath());
    waitForSeed(run, work);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(run.running());
    run.stop();
    QCOMPARE(tableRows(work), QStringLiteral("134"));

    const QDir shared(installed(QStringLiteral("share/sorvand")));
    for (const QString &picture : QStringLiteral(SORVAND_PICTURES).split(QLatin1Char(' ')))
        QVERIFY2(readFile(work.filePath(QStringLiteral("images/") + picture))
                     == readFile(shared.filePath(QStringLiteral("images/") + picture)),
                 qPrintable(picture));
    QCOMPARE(readFile(work.filePath(QStringLiteral("DroidNaskh-Bold.ttf"))),
             readFile(shared.filePath(QStringLiteral("DroidNaskh-Bold.ttf"))));
    if (SORVAND_HAS_UPDATER)
        QCOMPARE(readLink(work.filePath(QStringLiteral("Updator.exe"))),
                 QFileInfo(installed(QStringLiteral("libexec/sorvand/Updator.exe"))).canonicalFilePath());
    // The launcher's scratch copies are hidden; none is left behind.
    const QStringList entries = work.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        QVERIFY2(!entry.startsWith(QLatin1Char('.')), qPrintable(entry));
    // Nothing is left in the folder the launcher was started from.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestInstall::secondStartKeepsLibrary()
{
    QTemporaryDir home(scratch.filePath(QStringLiteral("home-XXXXXX")));
    const QDir work(home.filePath(QStringLiteral(".local/share/sorvand")));
    const QProcessEnvironment environment = launcherEnvironment(home.path());
    {
        LauncherRun first(launcher(), environment, home.path());
        startAndOpen(first, work.path());
        waitForSeed(first, work);
    }
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(tableRows(work), QStringLiteral("134"));
    {
        DBConnection db(work.filePath(dbName));
        db.exec(QStringLiteral("INSERT INTO table1 (id, Name, Parent_ID, Type) VALUES (7777777, 'mine', 12, 1);"),
                QStringLiteral("ok"));
        QCOMPARE(db.errors, QStringList());
    }
    // The user's own choice of pictures, and a bold face of the user's.
    QVERIFY(QFile::remove(work.filePath(QStringLiteral("images/valley.jpg"))));
    QVERIFY(QFile::copy(work.filePath(QStringLiteral("images/tiles.png")),
                        work.filePath(QStringLiteral("images/mine.png"))));
    {
        QFile face(work.filePath(QStringLiteral("DroidNaskh-Bold.ttf")));
        QVERIFY(face.open(QIODevice::WriteOnly | QIODevice::Truncate));
        face.write("user's face");
    }

    LauncherRun second(launcher(), environment, home.path());
    startAndOpen(second, work.path());
    QTest::qWait(1500);
    QVERIFY(second.running());
    second.stop();

    DBConnection db(work.filePath(dbName));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT count(*) FROM table1;")), QStringLiteral("135"));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT Name FROM table1 WHERE id = 7777777;")), QStringLiteral("mine"));
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("images/valley.jpg"))));
    QVERIFY(QFileInfo::exists(work.filePath(QStringLiteral("images/mine.png"))));
    QCOMPARE(readFile(work.filePath(QStringLiteral("DroidNaskh-Bold.ttf"))), QByteArray("user's face"));
}

void TestInstall::twoUsersAtOnce()
{
    QTemporaryDir homeA(scratch.filePath(QStringLiteral("home-XXXXXX")));
    QTemporaryDir homeB(scratch.filePath(QStringLiteral("home-XXXXXX")));
    const QDir workA(homeA.filePath(QStringLiteral(".local/share/sorvand")));
    const QDir workB(homeB.filePath(QStringLiteral(".local/share/sorvand")));
    LauncherRun a(launcher(), launcherEnvironment(homeA.path()), homeA.path());
    LauncherRun b(launcher(), launcherEnvironment(homeB.path()), homeB.path());
    startAndOpen(a, workA.path());
    startAndOpen(b, workB.path());
    QVERIFY(!a.holdsOpen(workB.filePath(dbName)));
    QVERIFY(!b.holdsOpen(workA.filePath(dbName)));
    waitForSeed(a, workA);
    waitForSeed(b, workB);
    if (QTest::currentTestFailed())
        return;
    a.stop();
    b.stop();
    QCOMPARE(tableRows(workA), QStringLiteral("134"));
    QCOMPARE(tableRows(workB), QStringLiteral("134"));
}

void TestInstall::updaterLink()
{
    // An install of its own, so that a stand-in can take the updater's place
    // where this build has none.
    QTemporaryDir ownPrefix(scratch.filePath(QStringLiteral("prefix-XXXXXX")));
    installInto(ownPrefix.path());
    if (QTest::currentTestFailed())
        return;
    const QString updater = QDir(ownPrefix.path()).filePath(QStringLiteral("libexec/sorvand/Updator.exe"));
    if (!QFile::exists(updater)) {
        QFile standIn(updater);
        QVERIFY(standIn.open(QIODevice::WriteOnly));
        standIn.write("#!/bin/sh\n");
        standIn.close();
        QVERIFY(standIn.setPermissions(standIn.permissions() | QFile::ExeOwner));
    }
    const QString ownLauncher = QDir(ownPrefix.path()).filePath(QStringLiteral("bin/sorvand"));
    QTemporaryDir home(scratch.filePath(QStringLiteral("home-XXXXXX")));
    const QDir work(home.filePath(QStringLiteral(".local/share/sorvand")));
    const QString link = work.filePath(QStringLiteral("Updator.exe"));
    // The destructor ends each run when the lambda returns, so the next start meets no running
    // program. By the time the library is open the launcher script has already been replaced by
    // the program, so its work on the link is done.
    const auto start = [&] {
        LauncherRun run(ownLauncher, launcherEnvironment(home.path()), home.path());
        startAndOpen(run, work.path());
    };

    start();
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readLink(link), QFileInfo(updater).canonicalFilePath());
    // The updater restarts the program that stands beside its resolved path.
    QVERIFY(QFileInfo(QFileInfo(readLink(link)).dir().filePath(QStringLiteral("sorvand"))).isExecutable());

    // The old link has to go first, as QFile::link does not replace an existing name. The new one
    // points nowhere, as a link would after its install had been moved or removed, and the
    // launcher must direct it to the present updater.
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QStringLiteral("/nonexistent/Updator.exe"), link));
    start();
    QCOMPARE(readLink(link), QFileInfo(updater).canonicalFilePath());

    QVERIFY(QFile::remove(link));
    {
        // A regular file under the link's name belongs to the user. The launcher must neither
        // replace it with a link nor change its content.
        QFile own(link);
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("the user's own");
    }
    start();
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readFile(link), QByteArray("the user's own"));
}

// Processes running `program`, found through /proc.
static QList<qint64> processesRunning(const QString &program)
{
    // `program` must be a canonical path, since it is compared with the resolved exe link. Entries
    // of /proc that are not numbers are passed over, and a process whose link cannot be read does
    // not match.
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == program)
            found << pid;
    }
    return found;
}

void TestInstall::updaterRestartsInstalledProgram()
{
    if (!SORVAND_HAS_UPDATER)
        QSKIP("this build has no updater");
    QTemporaryDir home(scratch.filePath(QStringLiteral("home-XXXXXX")));
    const QDir work(home.filePath(QStringLiteral(".local/share/sorvand")));
    {
        // This run only prepares the working folder with its library and updater link. It has to
        // be over before the updater starts, or the search for the restarted program would find
        // this one.
        LauncherRun run(launcher(), launcherEnvironment(home.path()), home.path());
        startAndOpen(run, work.path());
    }
    if (QTest::currentTestFailed())
        return;

    // As the program's hand-over does it: the updater from the working
    // directory, the program already gone.
    QProcess updater;
    // Not pipes: the program it starts inherits them and would die writing
    // to them once this side is closed.
    updater.setStandardOutputFile(QProcess::nullDevice());
    updater.setStandardErrorFile(QProcess::nullDevice());
    updater.setWorkingDirectory(work.path());
    // The restarted program inherits this environment through the updater, so it uses the same
    // made-up home and needs no display either.
    updater.setProcessEnvironment(launcherEnvironment(home.path()));
    updater.start(work.filePath(QStringLiteral("Updator.exe")), {});
    // The updater has to end by itself while the program it started goes on running. That program
    // is not a child of this QProcess and has to be looked up through /proc.
    QVERIFY(updater.waitForFinished(40000));
    QCOMPARE(updater.exitCode(), 0);

    const QString program = QFileInfo(installed(QStringLiteral("libexec/sorvand/sorvand"))).canonicalFilePath();
    QList<qint64> restarted;
    // The assignment sits inside the condition because the macro evaluates it again at each try,
    // so the list keeps the result of the last search. The prefix is a temporary folder of this
    // test run, so a copy installed elsewhere on the machine does not match.
    QTRY_VERIFY_WITH_TIMEOUT(!(restarted = processesRunning(program)).isEmpty(), 10000);
    QStringList folders;
    for (qint64 pid : std::as_const(restarted)) {
        // The folder is read before the kill, since the link goes away with the process. The kill
        // comes before the comparison, because a failed comparison returns and would leave the
        // program running.
        folders << QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).canonicalFilePath();
        ::kill(pid_t(pid), SIGKILL);
    }
    // Comparing whole lists also demands that exactly one program was started.
    QCOMPARE(folders, QStringList{QFileInfo(work.path()).canonicalFilePath()});
}

void TestInstall::launcherWithoutHome()
{
    QTemporaryDir elsewhere(scratch.filePath(QStringLiteral("start-XXXXXX")));
    QProcessEnvironment environment = launcherEnvironment(QString());
    environment.remove(QStringLiteral("HOME"));
    LauncherRun run(launcher(), environment, elsewhere.path());
    QVERIFY2(run.started(), qPrintable(run.startFailure()));
    QCOMPARE(run.exitCode(), 1);
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestInstall::package()
{
    QTemporaryDir out(scratch.filePath(QStringLiteral("package-XXXXXX")));
    // cpack runs in the build folder because it reads its configuration from the current
    // directory. The package itself goes to a scratch folder, so exactly one .deb is found there
    // whatever earlier builds have left behind.
    const ToolResult cpack = runTool(QStringLiteral(SORVAND_CPACK),
                                     {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path()},
                                     QStringLiteral(SORVAND_BUILD_DIR));
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    const QString deb = QDir(out.path()).filePath(debs.first());
    // dpkg names the architecture in Debian's own terms, for instance amd64, and that name appears
    // both in the package's file name and in its Architecture field.
    const QString architecture
        = runTool(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).output.trimmed();
    QCOMPARE(debs.first(), QStringLiteral("sorvand_%1_%2.deb").arg(QStringLiteral(SORVAND_VERSION), architecture));

    const auto field = [&deb](const QString &name) {
        return runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, name}).output.trimmed();
    };
    QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("sorvand"));
    QCOMPARE(field(QStringLiteral("Version")), QStringLiteral(SORVAND_VERSION));
    QCOMPARE(field(QStringLiteral("Architecture")), architecture);
    QVERIFY(!field(QStringLiteral("Maintainer")).isEmpty());
    QVERIFY(!field(QStringLiteral("Description")).isEmpty());
    QVERIFY(!field(QStringLiteral("Section")).isEmpty());

    // Library packages with the versions dpkg-shlibdeps found, and the font.
    QStringList depends = field(QStringLiteral("Depends")).split(QStringLiteral(", "));
    // Only the name before the first space is kept: "libc6 (>= 2.34)" becomes "libc6". The version
    // bounds differ between build machines, so the names are compared without them.
    for (QString &dependency : depends)
        dependency = dependency.section(QLatin1Char(' '), 0, 0);
    QVERIFY2(depends.contains(QStringLiteral("fonts-noto-core")), qPrintable(depends.join(QLatin1Char(','))));
    for (const char *library : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libsqlite3-0"})
        QVERIFY2(depends.contains(QLatin1String(library)), library);
    // Checked on the untrimmed field: a lower version bound must be present for at least this
    // library, whatever its number.
    QVERIFY(QRegularExpression(QStringLiteral("libqt6widgets6 \\(>= [0-9.]+\\)"))
                .match(field(QStringLiteral("Depends")))
                .hasMatch());

    // The same files as an install under /usr, owned by root, nothing else.
    const ToolResult listing = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    QCOMPARE(listing.exitCode, 0);
    QSet<QString> packaged;
    const QStringList lines = listing.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // A listing line holds mode, owner and group, size, date, time and path, so the owner is
        // column 1 and the path column 5.
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY(columns.size() >= 6);
        QCOMPARE(columns.at(1), QStringLiteral("root/root"));
        const QString path = columns.at(5);
        QVERIFY2(path.startsWith(QLatin1String("./usr/")), qPrintable(path));
        // Folders are left out because filesBelow does not report them either. The prefix "./usr/"
        // has six characters, so "./usr/bin/sorvand" becomes "bin/sorvand", the same form as a
        // path relative to the install prefix.
        if (!line.startsWith(QLatin1Char('d')))
            packaged.insert(path.mid(6));
        if (path == QLatin1String("./usr/bin/sorvand") || path == QLatin1String("./usr/libexec/sorvand/sorvand"))
            QVERIFY2(columns.at(0).startsWith(QLatin1String("-rwxr-xr-x")), qPrintable(line));
    }
    QStringList packagedList = packaged.values(), installedList = filesBelow(prefix.path()).values();
    packagedList.sort();
    installedList.sort();
    QCOMPARE(packagedList, installedList);
}

// The test needs no GUI application object: QImage can read the icons without one, and the program
// under test runs in a process of its own. The moc output is included below because the class with
// Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestInstall)
#include "TestInstall.moc"

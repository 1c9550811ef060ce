// Installs "db.patch" into "db" of the working directory, the digests
// listed for it read from the file "listed", and ends itself with SIGKILL
// at the step named by its argument ("none" for no step): what a kill
// leaves behind at that moment.

#include "store/DBConnection.h"
#include "store/PatchInstall.h"
#include "store/Utility.h"
#include "store/WorkingFiles.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString killAt = application.arguments().value(1);
    QFile listed(QStringLiteral("listed"));
    if (!listed.open(QIODevice::ReadOnly))
        return 2;
    const QStringList digests = QString::fromLatin1(listed.readAll()).split(QLatin1Char('\n'));
    const LibraryPatch::About about{digests.value(0), digests.value(1)};
    const QStringList steps{QStringLiteral("copied"), QStringLiteral("applied"), QStringLiteral("checked"),
                            QStringLiteral("kept"), QStringLiteral("replaced")};
    Utility utility;
    DBConnection db(WorkingFiles::Library);
    PatchInstall install(&db, utility, nullptr);
    install.stepReached = [&](PatchInstall::Step step) {
        if (steps.value(int(step)) == killAt)
            std::raise(SIGKILL);
    };
    const LibraryPatch::Result result = install.run(WorkingFiles::receivedPatch(WorkingFiles::Library), about);
    if (result.outcome != LibraryPatch::Outcome::Applied)
        std::fprintf(stderr, "not installed: %s\n", result.problem.toLocal8Bit().constData());
    return result.outcome == LibraryPatch::Outcome::Applied ? 0 : 1;
}

// The publisher's patch tool, which scripts/publish-content.sh calls:
//   sorvand_patch digest LIBRARY
//       prints the digest of the library's publisher rows
//   sorvand_patch make OLDER NEWER PATCH
//       writes PATCH, the patch from OLDER to NEWER, checked by applying it
//       to a copy of OLDER; prints "patch FROM TO" with the two digests, or
//       "same FROM" when the libraries hold the same rows (no file then)
// Messages go to the standard error; the exit status is 0 when it worked.

#include "store/PatchMaker.h"
#include "store/PublisherRows.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: sorvand_patch digest LIBRARY | sorvand_patch make OLDER NEWER PATCH\n");
    return 2;
}

void say(FILE *stream, const QString &line)
{
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("digest")) {
        QString problem;
        const QString digest = PublisherRows::digestOfFile(arguments.at(1), &problem);
        if (digest.isEmpty()) {
            say(stderr, arguments.at(1) + QLatin1String(": ") + problem);
            return 1;
        }
        say(stdout, digest);
        return 0;
    }
    if (arguments.size() == 4 && arguments.at(0) == QLatin1String("make")) {
        const PatchMaker::Made made = PatchMaker::make(arguments.at(1), arguments.at(2), arguments.at(3));
        if (!made.problem.isEmpty()) {
            say(stderr, made.problem);
            return 1;
        }
        if (made.same) {
            say(stdout, QLatin1String("same ") + made.about.from);
            return 0;
        }
        say(stdout, QLatin1String("patch ") + made.about.from + QLatin1Char(' ') + made.about.to);
        say(stderr,
            QStringLiteral("%1 rows removed, %2 changed, %3 added")
                .arg(made.removedRows)
                .arg(made.changedRows)
                .arg(made.addedRows));
        return 0;
    }
    return usage();
}

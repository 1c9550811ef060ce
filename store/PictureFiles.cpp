#include "store/PictureFiles.h"

namespace PictureFiles {

QStringList nameFilters()
{
    return {QStringLiteral("*.png"), QStringLiteral("*.jpeg"), QStringLiteral("*.jpg")};
}

bool isShown(const QString &fileName)
{
    for (const char *ending : {".png", ".jpg", ".jpeg"}) {
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace PictureFiles

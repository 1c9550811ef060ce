#include "online/ContentSource.h"

#include "store/WebAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString FolderPrefix = QStringLiteral("folder:");
const QString ListsFolderPrefix = QStringLiteral("lists-folder:");
const QString ListsFolderName = QStringLiteral("Sorvand");

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

namespace ContentAddress {

QString normalizedBase(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > MaxLength)
        return QString();
    const QUrl url = QUrl(trimmed, QUrl::StrictMode).adjusted(QUrl::NormalizePathSegments);
    if (!WebAddress::isWeb(url) || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return QString();
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QUrl base = url;
    base.setPath(path, QUrl::TolerantMode);
    return base.toString(QUrl::FullyEncoded);
}

std::optional<QString> pathBelow(const QString &base, const QString &address)
{
    const QUrl root(base, QUrl::StrictMode);
    const QUrl url = QUrl(address, QUrl::TolerantMode).adjusted(QUrl::NormalizePathSegments);
    if (!WebAddress::isWeb(root) || !WebAddress::isWeb(url))
        return std::nullopt;
    if (url.scheme() != root.scheme() || url.host().compare(root.host(), Qt::CaseInsensitive) != 0
        || defaultPort(url) != defaultPort(root) || url.userInfo() != root.userInfo())
        return std::nullopt;
    const QString rootPath = root.path(QUrl::FullyEncoded) + QLatin1Char('/');
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(rootPath) || path.size() == rootPath.size())
        return std::nullopt;
    QString below = path.mid(rootPath.size());
    if (url.hasQuery())
        below += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return below;
}

} // namespace ContentAddress

ContentSource ContentSource::web(const QString &address)
{
    return {Kind::Web, ContentAddress::normalizedBase(address)};
}

ContentSource ContentSource::folder(const QString &path)
{
    const QFileInfo info(path);
    const QString absolute = info.canonicalFilePath().isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                                                                : info.canonicalFilePath();
    const QDir dir(absolute);
    // A copy of Sorvand/ alone holds the lists at its top and no Sorvand/.
    const bool listsAtTop = !dir.exists(ListsFolderName) && dir.exists(QStringLiteral("update.xml"));
    return {listsAtTop ? Kind::ListsFolder : Kind::Folder, absolute};
}

QString ContentSource::toText() const
{
    switch (kind) {
    case Kind::Web: return location;
    case Kind::Folder: return FolderPrefix + location;
    case Kind::ListsFolder: return ListsFolderPrefix + location;
    }
    return QString();
}

ContentSource ContentSource::fromText(const QString &text)
{
    for (const auto &[prefix, kind] :
         {std::pair{FolderPrefix, Kind::Folder}, std::pair{ListsFolderPrefix, Kind::ListsFolder}}) {
        if (!text.startsWith(prefix))
            continue;
        const QString path = text.mid(prefix.size());
        if (!QFileInfo(path).isAbsolute() || path.contains(QChar(0)))
            return {};
        return {kind, QDir::cleanPath(path)};
    }
    return web(text);
}

QString ContentSource::listPath(const QString &name)
{
    return ListsFolderName + QLatin1Char('/') + name;
}

QString ContentSource::addressOf(const QString &path) const
{
    return kind == Kind::Web ? location + QLatin1Char('/') + path : QString();
}

QString ContentSource::fileOf(const QString &path) const
{
    if (kind == Kind::Web)
        return QString();
    // A folder has no queries: what the address asks of the server is its path.
    const QString decoded = QUrl::fromPercentEncoding(path.section(QLatin1Char('?'), 0, 0).toUtf8());
    if (kind == Kind::Folder)
        return decoded;
    const QString top = ListsFolderName + QLatin1Char('/');
    return decoded.startsWith(top) ? decoded.mid(top.size()) : QString();
}

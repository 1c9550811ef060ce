#include "OnlineFixtures.h"

#include "online/OfferedRule.h"
#include "store/WorkingFiles.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <csignal>

namespace onlineFixtures {

QString demoKey()
{
    return QStringLiteral(SORVAND_DEMO_KEY);
}

} // namespace onlineFixtures

QString isolated(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

QStringList allFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

void addUserRecord(const QString &bookId, const QString &record)
{
    DBConnection db(QStringLiteral("db"));
    db.exec(QLatin1String("INSERT INTO table1Value (Text, BookId) VALUES (") + DBConnection::quote(record)
                + QLatin1String(", ") + bookId + QLatin1String(");"),
            QStringLiteral("ok"));
}

QByteArray largerLibrary(const QString &folder)
{
    const QString path = folder + QStringLiteral("/larger-library");
    seedLibrary(path);
    {
        DBConnection db(path);
        db.exec(QLatin1String("INSERT INTO table1Value (idText, Text, BookId) VALUES (1, ")
                    + DBConnection::quote(QString(20000, QLatin1Char('x'))) + QLatin1String(", 0);"),
                QStringLiteral("ok"));
    }
    const QByteArray content = readFile(path);
    QFile::remove(path);
    return content;
}

QString item(const QString &name, const QString &kind, const QString &text, const QString &url, const QString &size,
             const QString &sha256)
{
    const QString digest = sha256.isEmpty() ? QString() : QStringLiteral(" sha256=\"%1\"").arg(sha256);
    return QStringLiteral("<Item Name=\"%1\" type=\"item\" typep=\"%2\" text=\"%3\" url=\"%4\" size=\"%5\"%6/>")
        .arg(name, kind, text, url, size, digest);
}

QString digestOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool runMinisign(const QStringList &arguments)
{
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

bool signList(const QString &path, qint64 seconds, const QString &secretKey)
{
    const QString key = secretKey.isEmpty() ? QStringLiteral(SORVAND_DEMO_SECRET_KEY) : secretKey;
    return runMinisign({"-S", "-s", key, "-m", path, "-t",
                        QStringLiteral("timestamp:%1\tfile:%2").arg(seconds).arg(QFileInfo(path).fileName())});
}

bool serveSigned(const ServedFolder &server, const QByteArray &update, const QByteArray &weblogs, qint64 seconds)
{
    server.put("Sorvand/update.xml", update);
    server.put("Sorvand/weblogs.xml", weblogs);
    return signList(server.filePath("Sorvand/update.xml"), seconds)
        && signList(server.filePath("Sorvand/weblogs.xml"), seconds);
}

UpdateList listedEntries(const QList<UserEntryRecord::Entry> &pictures)
{
    return UpdateList::read(WorkingFiles::UpdateList, pictures,
                            OfferedRule(2, WorkingFiles::Library, ContentKey::isConfigured()));
}

bool hasCheckBox(const QTreeWidgetItem *row)
{
    return row->data(0, Qt::CheckStateRole).isValid();
}

bool isOffered(const QTreeWidgetItem *row)
{
    const QVariant state = row->data(0, Qt::CheckStateRole);
    return (row->flags() & Qt::ItemIsUserCheckable) && state.isValid() && state.toInt() == Qt::Unchecked;
}

QTreeWidgetItem *entryRow(QTreeWidget *tree, const QString &caption)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) == caption)
            return *it;
    }
    return nullptr;
}

Pages::Pages()
    : db(WorkingFiles::Library)
    , library(&db)
    , weblogs(&library)
    , update(&library, 2, WorkingFiles::Library)
{
    QObject::connect(&update, &UpdatePage::listsReplaced, &weblogs, &WeblogPage::treeChargeWeblogs);
    QObject::connect(&update, &UpdatePage::busyChanged, &weblogs, &WeblogPage::setFlowRunning);
    update.setTransferWaits(oneTry());
    update.setLayoutDirection(Qt::RightToLeft);
    weblogs.setLayoutDirection(Qt::RightToLeft);
    update.treeCharge();
    weblogs.treeChargeWeblogs();
}

QTreeWidget *Pages::updateList() const
{
    return update.findChild<QTreeWidget *>(QStringLiteral("treeWidgetUpdate"));
}

QTreeWidget *Pages::weblogList() const
{
    return weblogs.findChild<QTreeWidget *>(QStringLiteral("treeWidgetWeblog"));
}

RawServer::RawServer(const QByteArray &response)
    : response(response)
{
    server.listen(QHostAddress::LocalHost);
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write(this->response);
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString RawServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/list.xml").arg(server.serverPort());
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
}

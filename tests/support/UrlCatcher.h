#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the desktop's opener while it lives: every address handed
// to QDesktopServices::openUrl in one of `schemes` is recorded here instead
// of being opened.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    explicit UrlCatcher(const QStringList &schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                                      QStringLiteral("file"), QStringLiteral("javascript"),
                                                      QStringLiteral("ftp")});
    ~UrlCatcher() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url);

private:
    QStringList schemes;
};

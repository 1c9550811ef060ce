// Builds the demo content server's folder: pictures drawn here, a library a
// little larger than the seeded one, a program package note, weblog pages,
// and the two lists filled in with the server's address and the library's
// size. Nothing binary lives in the repository.
// Usage: sorvand_content SOURCE_DIR OUT_DIR SERVER_ADDRESSES (the first is the publisher's)

#include "store/DBConnection.h"
#include "store/Ordering.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "store/Transaction.h"
#include "store/Utility.h"
#include "store/WorkingFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter &, const QRectF &)>;

// The picture format follows from the suffix of the path. The folder must already exist, since
// saving does not create it; a failed save returns false.
bool drawPicture(const QString &path, int width, int height, const Drawing &draw)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(0, 0, width, height));
    // Painting has to be finished before the image is saved.
    painter.end();
    return image.save(path);
}

// All positions are fractions of the rectangle, so the scene scales with the picture size. Shapes
// drawn later cover earlier ones, so the sky comes first.
void minaret(QPainter &p, const QRectF &r)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(40, 50, 110));
    sky.setColorAt(0.6, QColor(230, 120, 80));
    sky.setColorAt(1, QColor(250, 210, 140));
    p.fillRect(r, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 25, 40));
    const qreal w = r.width(), h = r.height();
    p.drawRect(QRectF(w * 0.46, h * 0.25, w * 0.08, h * 0.75));
    p.drawRect(QRectF(w * 0.43, h * 0.42, w * 0.14, h * 0.03));
    QPainterPath cap;
    // Both curves bend towards the centre line at 0.5 w, which pulls the cap into a thin point at
    // 0.08 h. The open base is closed by the fill.
    cap.moveTo(w * 0.45, h * 0.25);
    cap.quadTo(w * 0.5, h * 0.12, w * 0.5, h * 0.08);
    cap.quadTo(w * 0.5, h * 0.12, w * 0.55, h * 0.25);
    p.drawPath(cap);
    QPainterPath dome;
    dome.moveTo(w * 0.05, h);
    dome.lineTo(w * 0.05, h * 0.75);
    dome.cubicTo(w * 0.1, h * 0.55, w * 0.3, h * 0.55, w * 0.35, h * 0.75);
    dome.lineTo(w * 0.35, h);
    p.drawPath(dome);
    p.drawRect(QRectF(0, h * 0.9, w, h * 0.1));
    p.setBrush(QColor(255, 250, 220));
    // Both radii come from the height, so the disc stays round whatever the proportions: 50 pixels
    // at a height of 1,000.
    p.drawEllipse(QPointF(w * 0.8, h * 0.2), h * 0.05, h * 0.05);
}

void garden(QPainter &p, const QRectF &r)
{
    const qreal w = r.width(), h = r.height();
    p.fillRect(r, QColor(120, 170, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 210, 175));
    p.drawRect(QRectF(w * 0.45, 0, w * 0.1, h));
    p.drawRect(QRectF(0, h * 0.45, w, h * 0.1));
    // The water is narrower than the path beneath it, 0.06 w against 0.1 w, so a strip of path
    // stays visible on both sides.
    p.setBrush(QColor(70, 140, 200));
    p.drawRect(QRectF(w * 0.47, h * 0.05, w * 0.06, h * 0.38));
    p.drawRect(QRectF(w * 0.47, h * 0.57, w * 0.06, h * 0.38));
    p.drawEllipse(QPointF(w / 2, h / 2), h * 0.08, h * 0.08);
    p.setBrush(QColor(40, 100, 50));
    for (int i = 0; i < 8; ++i) {
        // i % 4 picks the column, and the larger offset for columns 2 and 3 jumps over the central
        // path. With the 0.03 w added below, the centres lie at 0.09, 0.20, 0.81 and 0.92 of the
        // width.
        const qreal x = (i % 4) * w * 0.11 + (i % 4 >= 2 ? w * 0.56 : w * 0.06);
        for (const qreal y : {h * 0.2, h * 0.75})
            p.drawEllipse(QPointF(x + w * 0.03, y), w * 0.035, w * 0.035);
    }
}

void lanterns(QPainter &p, const QRectF &r)
{
    p.fillRect(r, QColor(25, 30, 55));
    const int columns = 5;
    const qreal cell = r.width() / columns;
    for (int i = 0; i < columns; ++i) {
        const qreal x = cell * i + cell / 2;
        // The sine staggers the heights: lantern 0 hangs at 0.35 of the height, lantern 1 at about
        // 0.47.
        const qreal y = r.height() * (0.35 + 0.12 * qSin(i * 1.3));
        p.setPen(QPen(QColor(200, 170, 90), 2));
        p.drawLine(QPointF(x, 0), QPointF(x, y - cell * 0.35));
        // The gradient is placed in picture coordinates, so each lantern needs its own. Its outer
        // colour is fully transparent, which lets the glow fade into the background without a rim.
        QRadialGradient glow(QPointF(x, y), cell * 0.45);
        glow.setColorAt(0, QColor(255, 220, 120));
        glow.setColorAt(1, QColor(255, 150, 40, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(x, y), cell * 0.45, cell * 0.45);
        p.setBrush(QColor(180, 60, 40));
        p.drawRoundedRect(QRectF(x - cell * 0.15, y - cell * 0.3, cell * 0.3, cell * 0.6), 8, 8);
    }
}

struct Chapter
{
    QString name;
    QString text;
};

// A new book beside the seeded ones, so that the library grows.
bool addBook(DBConnection &db)
{
    // The two literals join into 122030010. The chapters take the next 24 ids, up to 122030034, so
    // all of them lie inside the range checked below.
    const QString book = QStringLiteral("1220300"
                                        "10");
    const QString taken = db.selectValue(QLatin1String("SELECT count(*) FROM ") + TableCodes::TreeTable
                                         + QLatin1String(" WHERE id >= 122030010 AND id < 122030100;"));
    // Any answer other than a plain 0 refuses the book, so rows already using these ids are never
    // mixed with new ones.
    if (taken != QLatin1String("0"))
        return false;
    const QString ordering = QString::number(Ordering::next(&db, TableCodes::TreeTable, TableCodes::TopLevel));
    const QString paragraph = QString::fromUtf8(
        "اندرز نیکان چراغی است که راه را روشن می‌کند؛ هر که آن را بشنود و به کار بندد، در تاریکی‌های زندگی "
        "گام‌هایش استوارتر خواهد بود. این بخش از کتاب تازه، گزیده‌ای از سخنانی است که از نسلی به نسل دیگر "
        "رسیده و هنوز تازه و زنده است.");
    QList<Chapter> chapters;
    for (int i = 1; i <= 24; ++i) {
        QStringList paragraphs;
        for (int k = 0; k < 12; ++k)
            paragraphs.append(paragraph);
        chapters.append({QString::fromUtf8("اندرز %1").arg(i), paragraphs.join(QLatin1Char('\n'))});
    }
    // No columns are named, so the values must follow the column order of the tree table. The two
    // zeros are the parent and the type; chapters get the book as parent and type 1.
    QString sql = QLatin1String("INSERT INTO ") + TableCodes::TreeTable + QLatin1String(" VALUES(") + book
        + QLatin1Char(',')
        + DBConnection::quote(QString::fromUtf8("کتاب تازه: گزیده‌ای از اندرزها"))
        + QLatin1String(",0,0,'',") + ordering + QLatin1String(",'2026-12-20 03:00:10','');");
    for (int i = 0; i < chapters.size(); ++i) {
        const QString id = QString::number(book.toLongLong() + 1 + i);
        sql += QLatin1String("INSERT INTO ") + TableCodes::TreeTable + QLatin1String(" VALUES(") + id + QLatin1Char(',')
            + DBConnection::quote(chapters.at(i).name) + QLatin1Char(',') + book + QLatin1String(",1,'',")
            + QString::number(i + 1) + QLatin1String(",'2026-12-20 03:00:10','');");
        // The chapter id serves as both id and idText, linking the text to its tree row.
        sql += QLatin1String("INSERT INTO ") + TableCodes::TreeTable + TableCodes::TextTableSuffix
            + QLatin1String(" VALUES(") + id + QLatin1Char(',') + id + QLatin1Char(',')
            + DBConnection::quote(chapters.at(i).text) + QLatin1String(",'','');");
    }
    Transaction transaction(&db);
    // Each step runs only if the one before succeeded, so a failed insert is never followed by a
    // commit and the function returns false.
    return transaction.began() && db.run(sql) && transaction.commit();
}

bool fillTemplate(const QString &from, const QString &to, const QString &server, qint64 dataSize)
{
    QFile source(from);
    QFile target(to);
    // The target is opened, and thereby emptied, only once the source could be opened; a missing
    // template leaves an existing target as it was.
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    QString text = QString::fromUtf8(source.readAll());
    text.replace(QLatin1String("@SERVER@"), server);
    text.replace(QLatin1String("@DATA_SIZE@"), QString::number(dataSize));
    return target.write(text.toUtf8()) >= 0;
}

bool copyFile(const QString &from, const QString &to)
{
    // QFile::copy does not replace an existing file, so the old copy goes first. If the source is
    // missing, the old copy is lost all the same and the result is false.
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR OUT_DIR SERVER_ADDRESSES\n", argv[0]);
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]) + QLatin1String("/Sorvand"));
    // The publisher's own server is the first of the addresses; its mirrors
    // serve the same lists, with the same addresses in them.
    QString server = QString::fromLocal8Bit(argv[3]).simplified().section(QLatin1Char(' '), 0, 0);
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    for (const char *folder : {"pictures", "data", "app", "files", "weblogs"})
        out.mkpath(QLatin1String(folder));

    bool ok = true;
    ok &= drawPicture(out.filePath(QStringLiteral("pictures/minaret.jpg")), 800, 1000, minaret);
    ok &= drawPicture(out.filePath(QStringLiteral("pictures/garden.jpg")), 1000, 700, garden);
    ok &= drawPicture(out.filePath(QStringLiteral("pictures/lanterns.png")), 900, 500, lanterns);

    const QString library = out.filePath(QLatin1String("data/") + WorkingFiles::Library);
    QFile::remove(library);
    {
        DBConnection db(library);
        Seeding::seedIfNeeded(&db, Utility());
        ok &= Seeding::tableCount(&db) >= 2 && addBook(db);
    }
    const qint64 librarySize = QFileInfo(library).size();

    for (const char *page : {"weblogs/first.html", "weblogs/second.html"})
        ok &= copyFile(source.filePath(QLatin1String(page)), out.filePath(QLatin1String(page)));
    ok &= copyFile(source.filePath(QStringLiteral("app/sorvand-3.txt")),
                   out.filePath(QStringLiteral("app/sorvand-3.txt")));
    ok &= copyFile(source.filePath(QStringLiteral("files/reading-guide.txt")),
                   out.filePath(QStringLiteral("files/reading-guide.txt")));
    ok &= fillTemplate(source.filePath(QStringLiteral("update.xml.in")), out.filePath(WorkingFiles::UpdateList), server,
                       librarySize);
    ok &= fillTemplate(source.filePath(QStringLiteral("weblogs.xml.in")), out.filePath(WorkingFiles::WeblogList),
                       server, librarySize);
    if (!ok)
        std::fprintf(stderr, "could not build the content folder %s\n", qPrintable(out.path()));
    return ok ? 0 : 1;
}

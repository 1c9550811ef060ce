// Draws the program's icons and the sample pictures of a new working
// directory, so that no binary artwork has to live in the repository.
// Usage: sorvand_artwork ICON_DIR IMAGE_DIR [HICOLOR_DIR SIZE...]
// With HICOLOR_DIR, the desktop's application icon is also drawn at each SIZE
// into HICOLOR_DIR/SIZExSIZE/apps/sorvand.png.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Shared by the drawings below, so a change here recolours icons and sample pictures together.
const QColor teal(0x1f, 0x7a, 0x78);
const QColor gold(0xd9, 0xa4, 0x41);
const QColor ink(0x2b, 0x3a, 0x4a);

using Drawing = std::function<void(QPainter &, const QRectF &)>;

// Runs one drawing on a fresh image and writes it, with the format chosen from the path's suffix.
// The rectangle handed to `draw` starts at 0,0, and several drawings rely on that by using width
// and height directly as coordinates. A failed write is reported on stderr and returned as false.
bool save(const QString &path, int width, int height, const Drawing &draw, bool opaque = false)
{
    // JPEG keeps no alpha channel, so the .jpg pictures are drawn opaque on white; icons start
    // fully transparent.
    QImage image(width, height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(0, 0, width, height));
    // The painter must let go of the image before it is saved.
    painter.end();
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Takes `fraction` of the width and height off each side, not in total: 0.1 of a 100 by 50
// rectangle leaves 80 by 40, with the same centre and proportions.
QRectF inset(const QRectF &r, qreal fraction)
{
    const qreal dx = r.width() * fraction, dy = r.height() * fraction;
    return r.adjusted(dx, dy, -dx, -dy);
}

void book(QPainter &p, const QRectF &r)
{
    const QRectF b = inset(r, 0.12);
    p.setPen(QPen(ink, r.width() / 40));
    p.setBrush(teal);
    p.drawRoundedRect(b, b.width() / 14, b.width() / 14);
    p.setBrush(QColor(250, 246, 235));
    p.drawRect(QRectF(b.left() + b.width() * 0.12, b.top() + b.height() * 0.08, b.width() * 0.8, b.height() * 0.84));
    p.setPen(QPen(gold, r.width() / 30));
    for (int i = 1; i <= 4; ++i) {
        // The four lines fall at 0.30, 0.45, 0.60 and 0.75 of the cover's height, inside the page,
        // which spans 0.08 to 0.92.
        const qreal y = b.top() + b.height() * (0.15 + 0.15 * i);
        p.drawLine(QPointF(b.left() + b.width() * 0.25, y), QPointF(b.right() - b.width() * 0.15, y));
    }
}

void globe(QPainter &p, const QRectF &r)
{
    const QRectF g = inset(r, 0.1);
    p.setPen(QPen(ink, r.width() / 24));
    p.setBrush(QColor(120, 190, 230));
    p.drawEllipse(g);
    p.setBrush(Qt::NoBrush);
    // inset() by 0 leaves the circle's rectangle as it is; taking 0.3 off each side then gives an
    // ellipse 0.4 as wide, the globe's curved meridians.
    p.drawEllipse(inset(g, 0.0).adjusted(g.width() * 0.3, 0, -g.width() * 0.3, 0));
    p.drawLine(QPointF(g.left(), g.center().y()), QPointF(g.right(), g.center().y()));
    p.drawLine(QPointF(g.center().x(), g.top()), QPointF(g.center().x(), g.bottom()));
}

void arrowsInCircle(QPainter &p, const QRectF &r)
{
    const QRectF c = inset(r, 0.18);
    p.setPen(QPen(teal, r.width() / 10, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arcs cover 30 to 170 and 210 to 350 degrees, which leaves two gaps of 40 degrees.
    p.drawArc(c, 30 * 16, 140 * 16);
    p.drawArc(c, 210 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(teal);
    const qreal s = r.width() / 7;
    // The arrowheads sit where the arcs begin. At 30 degrees the point is 0.43 of the width right
    // of the centre and 0.25 of the height above it, hence the 0.07 from the edge; the other head
    // mirrors it at 210 degrees. One points down and one up, so both show clockwise motion.
    const QPointF a(c.right() - c.width() * 0.07, c.center().y() - c.height() * 0.25);
    const QPointF b(c.left() + c.width() * 0.07, c.center().y() + c.height() * 0.25);
    p.drawPolygon(QPolygonF({a + QPointF(-s, 0), a + QPointF(s, 0), a + QPointF(0, s * 1.2)}));
    p.drawPolygon(QPolygonF({b + QPointF(-s, 0), b + QPointF(s, 0), b + QPointF(0, -s * 1.2)}));
}

void downArrow(QPainter &p, const QRectF &r)
{
    // The outline is given as shares of the full width and height with no offset from `r`, so `r`
    // has to start at 0,0.
    const qreal w = r.width(), h = r.height();
    p.setPen(QPen(ink, w / 30));
    p.setBrush(QColor(70, 160, 90));
    p.drawPolygon(QPolygonF({QPointF(w * 0.35, h * 0.08), QPointF(w * 0.65, h * 0.08), QPointF(w * 0.65, h * 0.5),
                             QPointF(w * 0.85, h * 0.5), QPointF(w * 0.5, h * 0.92), QPointF(w * 0.15, h * 0.5),
                             QPointF(w * 0.35, h * 0.5)}));
}

void plus(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(ink, r.width() / 30));
    p.setBrush(QColor(70, 160, 90));
    p.drawEllipse(inset(r, 0.06));
    p.setPen(QPen(Qt::white, r.width() / 7, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    // Each arm reaches 0.25 of the width plus a round cap of half the pen, about 0.07. That is
    // 0.32, well within the disc's radius of 0.44.
    const qreal d = r.width() * 0.25;
    p.drawLine(c - QPointF(d, 0), c + QPointF(d, 0));
    p.drawLine(c - QPointF(0, d), c + QPointF(0, d));
}

void picture(QPainter &p, const QRectF &r)
{
    const QRectF f = inset(r, 0.1);
    p.setPen(QPen(ink, r.width() / 32));
    p.setBrush(QColor(200, 230, 250));
    p.drawRect(f);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawEllipse(QPointF(f.left() + f.width() * 0.72, f.top() + f.height() * 0.28), f.width() * 0.1, f.width() * 0.1);
    p.setBrush(teal);
    // The ridge is drawn after the sky and sun, since later shapes cover earlier ones. It runs
    // from the frame's lower left corner over two peaks to the lower right corner.
    p.drawPolygon(
        QPolygonF({QPointF(f.left(), f.bottom()), QPointF(f.left() + f.width() * 0.35, f.top() + f.height() * 0.4),
                   QPointF(f.left() + f.width() * 0.6, f.bottom() - f.height() * 0.25),
                   QPointF(f.left() + f.width() * 0.75, f.top() + f.height() * 0.55), QPointF(f.right(), f.bottom())}));
}

void page(QPainter &p, const QRectF &r)
{
    const qreal w = r.width(), h = r.height();
    p.setPen(QPen(ink, w / 30));
    p.setBrush(QColor(252, 250, 242));
    // The upper right corner is cut from 0.62 across to 0.26 down. The text lines start at 0.4 of
    // the height, so they stay clear of the cut.
    p.drawPolygon(QPolygonF({QPointF(w * 0.2, h * 0.06), QPointF(w * 0.62, h * 0.06), QPointF(w * 0.82, h * 0.26),
                             QPointF(w * 0.82, h * 0.94), QPointF(w * 0.2, h * 0.94)}));
    p.setPen(QPen(teal, w / 22));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(w * 0.3, h * (0.4 + 0.13 * i)), QPointF(w * 0.72, h * (0.4 + 0.13 * i)));
}

void magnifier(QPainter &p, const QRectF &r)
{
    const qreal w = r.width();
    p.setPen(QPen(ink, w / 11, Qt::SolidLine, Qt::RoundCap));
    // The handle goes first because it starts inside the lens: 0.6,0.6 lies about 0.25 of the
    // width from the lens centre, within its radius of 0.28. The lens then covers that end. Width
    // serves for both axes, so the canvas has to be square.
    p.drawLine(QPointF(w * 0.6, w * 0.6), QPointF(w * 0.88, w * 0.88));
    p.setPen(QPen(teal, w / 14));
    p.setBrush(QColor(220, 240, 245));
    p.drawEllipse(QPointF(w * 0.42, w * 0.42), w * 0.28, w * 0.28);
}

// An eight-pointed star, the program's emblem.
void star(QPainter &p, const QRectF &r, const QColor &fill)
{
    const QPointF c = r.center();
    // The shorter side sets the size, so the star stays regular in a rectangle that is not square.
    // A radius of 0.48 instead of 0.5 leaves room for the outline.
    const qreal outer = qMin(r.width(), r.height()) * 0.48, inner = outer * 0.62;
    QPolygonF points;
    for (int i = 0; i < 16; ++i) {
        // Sixteen points lie 22.5 degrees apart, and the first is turned by -90 degrees to stand
        // at the top, since y grows downwards. Even points are tips and odd ones notches, which
        // gives eight tips 45 degrees apart.
        const qreal angle = M_PI / 8 * i - M_PI / 2;
        const qreal radius = i % 2 ? inner : outer;
        points << c + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    // The pen never gets thinner than one pixel, so the outline stays visible on stars under 30
    // pixels wide.
    p.setPen(QPen(ink, qMax<qreal>(1, r.width() / 30)));
    p.setBrush(fill);
    p.drawPolygon(points);
}

void emblem(QPainter &p, const QRectF &r)
{
    star(p, r, teal);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawEllipse(r.center(), r.width() * 0.14, r.width() * 0.14);
}

// The menu and task bar icon: the emblem on a light tile, which keeps it
// readable on dark and light panels alike.
void appIcon(QPainter &p, const QRectF &r)
{
    const QRectF tile = inset(r, 0.04);
    // At size 48 the tile is about 44 pixels wide and the emblem's square, inset by another tenth
    // on each side, about 35. The emblem thus keeps clear of the rounded corners.
    const qreal radius = tile.width() * 0.18;
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    g.setColorAt(0, QColor(252, 249, 240));
    g.setColorAt(1, QColor(222, 236, 232));
    p.setPen(QPen(teal.darker(130), qMax<qreal>(1, r.width() / 48)));
    p.setBrush(g);
    p.drawRoundedRect(tile, radius, radius);
    emblem(p, inset(tile, 0.1));
}

// A faint grey emblem, a shade off any ground in light and dark themes alike.
void softBackground(QPainter &p, const QRectF &r, const QColor &tint)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(255, 255, 255, 0));
    g.setColorAt(1, tint);
    p.fillRect(r, g);
    QColor faint = tint;
    faint.setAlpha(60);
    // Both offsets and the side are taken from the width, so the star's box is a square that ends
    // 0.05 of the width before the right and bottom edges. On a 50 by 95 image it runs from 15,60
    // to 47.5,92.5.
    star(p, QRectF(r.right() - r.width() * 0.7, r.bottom() - r.width() * 0.7, r.width() * 0.65, r.width() * 0.65),
         faint);
}

// The tick of a ticked box: light on the box's filled selection colour,
// which is dark in every theme.
void tick(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(255, 255, 255), r.width() / 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPolygonF mark{QPointF(r.width() * 0.15, r.height() * 0.55), QPointF(r.width() * 0.42, r.height() * 0.8),
                         QPointF(r.width() * 0.85, r.height() * 0.22)};
    p.drawPolyline(mark);
}

// The arrows of spin boxes and drop-down lists: a mid grey that stands out
// from the buttons of light and dark themes alike.
void arrow(QPainter &p, const QRectF &r, bool up)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 132));
    const QPolygonF head = up
        ? QPolygonF{QPointF(0, r.height()), QPointF(r.width(), r.height()), QPointF(r.width() / 2, 0)}
        : QPolygonF{QPointF(0, 0), QPointF(r.width(), 0), QPointF(r.width() / 2, r.height())};
    p.drawPolygon(head);
}

void fitToggle(QPainter &p, const QRectF &r)
{
    const QRectF f = inset(r, 0.12);
    // These pen widths are fixed pixels and do not scale with `r` as the other shapes do; a much
    // larger canvas would make the lines look thin.
    p.setPen(QPen(ink, 3));
    p.setBrush(QColor(230, 240, 245));
    p.drawRect(f);
    p.setPen(QPen(teal, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(f.center() - QPointF(f.width() * 0.3, 0), f.center() + QPointF(f.width() * 0.3, 0));
    p.drawLine(f.center() - QPointF(0, f.height() * 0.3), f.center() + QPointF(0, f.height() * 0.3));
}

void navigation(QPainter &p, const QRectF &r, bool right)
{
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(240, 240, 240, 220));
    p.drawEllipse(inset(r, 0.06));
    const qreal w = r.width();
    // The left arrow mirrors the right one: 0.7 becomes 0.3 and 0.38 becomes 0.62. Heights are
    // taken from the width as well, so the canvas has to be square.
    const qreal tip = right ? 0.7 : 0.3, back = right ? 0.38 : 0.62;
    p.setPen(Qt::NoPen);
    p.setBrush(teal);
    p.drawPolygon(QPolygonF({QPointF(w * back, w * 0.25), QPointF(w * tip, w * 0.5), QPointF(w * back, w * 0.75)}));
}

// `seed` varies the scene without randomness, so the same arguments give the same picture. It
// moves the sun to the right by a tenth of the width per step and changes the number and phase of
// the hills' waves.
void landscape(QPainter &p, const QRectF &r, const QColor &sky, const QColor &hills, int seed)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, sky);
    g.setColorAt(1, Qt::white);
    p.fillRect(r, g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 160));
    p.drawEllipse(QPointF(r.width() * (0.2 + 0.1 * seed), r.height() * 0.25), r.height() * 0.09, r.height() * 0.09);
    // Layers go from back to front. Each sits 0.12 of the height lower and is darker than the one
    // before, so the nearer hills cover the farther ones.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath path(QPointF(0, r.height()));
        for (int x = 0; x <= 40; ++x) {
            // Forty straight steps stand in for the curve; on a picture 1200 wide each is 30
            // pixels. With seed 0 the back layer makes one full wave, and each further layer or
            // seed adds half a wave.
            const qreal t = x / 40.0;
            const qreal y = r.height() * (0.55 + 0.12 * layer)
                - r.height() * 0.12 * qSin(t * M_PI * (2 + layer + seed) + seed + layer);
            path.lineTo(t * r.width(), y);
        }
        // The path began at the lower left corner, so ending at the lower right one closes the
        // hill along the bottom edge when it is filled.
        path.lineTo(r.width(), r.height());
        p.setBrush(hills.darker(100 + 30 * layer));
        p.drawPath(path);
    }
}

void pattern(QPainter &p, const QRectF &r)
{
    p.fillRect(r, QColor(245, 238, 220));
    // Six square cells fill the width, and rows repeat at the same size until the height is used
    // up. The colour follows column plus row: cell 0,0 is gold, cell 1,0 teal, cell 1,1 gold
    // again.
    const qreal cell = r.width() / 6;
    for (qreal y = 0; y < r.height(); y += cell)
        for (qreal x = 0; x < r.width(); x += cell)
            star(p, QRectF(x, y, cell, cell), (int(x / cell + y / cell) % 2) ? teal : gold);
}

void arches(QPainter &p, const QRectF &r)
{
    p.fillRect(r, QColor(236, 226, 205));
    const qreal w = r.width() / 3;
    for (int i = 0; i < 3; ++i) {
        QPainterPath arch;
        // Each arch gives up 0.15 of its third on both sides. At a width of 500 that makes
        // openings of about 117 pixels with 50 between them.
        const qreal left = i * w + w * 0.15, right = (i + 1) * w - w * 0.15;
        arch.moveTo(left, r.height() * 0.95);
        arch.lineTo(left, r.height() * 0.45);
        // Two curves meet at the middle, 0.08 from the top. Their control points lie lower, at
        // 0.15 above the side walls, so the arch comes to a point instead of a round crown.
        arch.quadTo(left, r.height() * 0.15, (left + right) / 2, r.height() * 0.08);
        arch.quadTo(right, r.height() * 0.15, right, r.height() * 0.45);
        arch.lineTo(right, r.height() * 0.95);
        arch.closeSubpath();
        QLinearGradient g(0, 0, 0, r.height());
        g.setColorAt(0, QColor(40, 90, 140));
        g.setColorAt(1, QColor(20, 40, 70));
        p.setPen(QPen(gold, r.width() / 120));
        p.setBrush(g);
        p.drawPath(arch);
    }
}

void logo(QPainter &p, const QRectF &r)
{
    QRadialGradient g(r.center(), r.width() * 0.7);
    g.setColorAt(0, QColor(250, 248, 240));
    g.setColorAt(1, QColor(200, 225, 220));
    p.fillRect(r, g);
    star(p, QRectF(r.width() * 0.08, r.height() * 0.2, r.height() * 0.6, r.height() * 0.6), teal);
    p.setPen(ink);
    QFont font = p.font();
    // Pixel sizes tie the text to the image height whatever the screen's resolution: 260 high
    // gives 52 here and 23 for the smaller line.
    font.setPixelSize(int(r.height() * 0.2));
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(r.width() * 0.4, r.height() * 0.25, r.width() * 0.55, r.height() * 0.3), Qt::AlignCenter,
               QStringLiteral("Sorvand"));
    font.setPixelSize(int(r.height() * 0.09));
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRectF(r.width() * 0.4, r.height() * 0.55, r.width() * 0.55, r.height() * 0.2), Qt::AlignCenter,
               QStringLiteral("0.2"));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ICON_DIR IMAGE_DIR [HICOLOR_DIR SIZE...]\n", argv[0]);
        return 2;
    }
    const QDir icons(QString::fromLocal8Bit(argv[1]));
    const QDir images(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(icons.path());
    QDir().mkpath(images.path());
    const auto icon = [&icons](const char *name) { return icons.filePath(QLatin1String(name)); };
    const auto picture_ = [&images](const char *name) { return images.filePath(QLatin1String(name)); };

    bool ok = true;
    ok &= save(icon("book3.png"), 128, 128, book);
    ok &= save(icon("sites.png"), 48, 48, globe);
    ok &= save(icon("update.png"), 128, 128, arrowsInCircle);
    ok &= save(icon("down.png"), 48, 48, downArrow);
    ok &= save(icon("add.png"), 48, 48, plus);
    ok &= save(icon("image.png"), 128, 128, picture);
    ok &= save(icon("page.png"), 48, 48, page);
    ok &= save(icon("search.png"), 128, 128, magnifier);
    ok &= save(icon("sorvand.png"), 35, 36, emblem);
    ok &= save(icon("bg.png"), 50, 95,
               [](QPainter &p, const QRectF &r) { softBackground(p, r, QColor(128, 150, 150, 40)); });
    ok &= save(icon("bg2.png"), 80, 54,
               [](QPainter &p, const QRectF &r) { softBackground(p, r, QColor(128, 150, 140, 40)); });
    ok &= save(icon("tick.png"), 11, 11, tick);
    ok &= save(icon("arrow-up.png"), 9, 5, [](QPainter &p, const QRectF &r) { arrow(p, r, true); });
    ok &= save(icon("arrow-down.png"), 9, 5, [](QPainter &p, const QRectF &r) { arrow(p, r, false); });
    ok &= save(icon("Image_2.png"), 67, 52, fitToggle);
    ok &= save(icon("NavigationLeft_SelectionSubpicture.png"), 60, 60,
               [](QPainter &p, const QRectF &r) { navigation(p, r, false); });
    ok &= save(icon("NavigationRight_SelectionSubpicture.png"), 60, 60,
               [](QPainter &p, const QRectF &r) { navigation(p, r, true); });

    ok &= save(picture_("logo.jpg"), 480, 260, logo, true);
    ok &= save(
        picture_("Sorvand27.png"), 120, 90,
        [](QPainter &p, const QRectF &r) {
            p.fillRect(r, QColor(235, 240, 240));
            star(p, inset(r, 0.15), QColor(200, 210, 210));
        },
        true);
    ok &= save(
        picture_("valley.jpg"), 1200, 600,
        [](QPainter &p, const QRectF &r) { landscape(p, r, QColor(120, 180, 230), QColor(90, 150, 90), 0); }, true);
    ok &= save(
        picture_("dusk.jpg"), 900, 600,
        [](QPainter &p, const QRectF &r) { landscape(p, r, QColor(230, 150, 110), QColor(120, 90, 120), 1); }, true);
    ok &= save(picture_("tiles.png"), 600, 600, pattern, true);
    ok &= save(picture_("arches.jpg"), 500, 900, arches, true);

    if (argc > 3) {
        const QDir hicolor(QString::fromLocal8Bit(argv[3]));
        for (int i = 4; i < argc; ++i) {
            bool isNumber = false;
            const int size = QString::fromLocal8Bit(argv[i]).toInt(&isNumber);
            if (!isNumber || size < 8 || size > 1024) {
                std::fprintf(stderr, "bad icon size %s\n", argv[i]);
                return 2;
            }
            const QString folder = QStringLiteral("%1x%1/apps").arg(size);
            hicolor.mkpath(folder);
            ok &= save(hicolor.filePath(folder + QStringLiteral("/sorvand.png")), size, size, appIcon);
        }
    }
    return ok ? 0 : 1;
}

#include "app/MainWindow.h"
#include "app/ReaderPage.h"
#include "app/ReadingStyleDialog.h"
#include "app/TextPrinter.h"
#include "resources/AppFonts.h"
#include "resources/Contrast.h"
#include "resources/ReadingLook.h"
#include "resources/ReadingStyle.h"
#include "resources/TextColours.h"
#include "resources/Theme.h"
#include "resources/ThemeColours.h"
#include "search/Highlighter.h"
#include "search/ReadingPane.h"
#include "search/SearchPage.h"
#include "support/ModalAnswerer.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QToolBox>
#include <QToolButton>
#include <QToolTip>

Q_DECLARE_METATYPE(ThemeId)

namespace {

QString themeName(ThemeId theme)
{
    return ThemeColours::key(theme);
}

QAction *themeAction(QWidget *window, ThemeId theme)
{
    const char *names[] = {"themeLightAct", "themePaperAct", "themeNightAct"};
    return window->findChild<QAction *>(QLatin1String(names[int(theme)]));
}

void showAndWait(QWidget &window)
{
    window.showNormal();
    window.resize(1200, 760);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// The share of pixels of `image` lighter than mid grey, and whether some
// square of `cell` pixels is more than half light: a light area larger than
// any icon of the window.
struct LightAreas
{
    double share = 0;
    QRect largest;
};

LightAreas lightAreas(const QImage &image, int cell)
{
    LightAreas found;
    qint64 light = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            light += Contrast::relativeLuminance(image.pixelColor(x, y)) > 0.4;
    }
    found.share = double(light) / (qint64(image.width()) * image.height());
    for (int top = 0; top + cell <= image.height(); top += cell / 2) {
        for (int left = 0; left + cell <= image.width(); left += cell / 2) {
            int count = 0;
            for (int y = top; y < top + cell; y += 2) {
                for (int x = left; x < left + cell; x += 2)
                    count += Contrast::relativeLuminance(image.pixelColor(x, y)) > 0.4;
            }
            if (count * 2 > (cell / 2) * (cell / 2) && found.largest.isEmpty())
                found.largest = QRect(left, top, cell, cell);
        }
    }
    return found;
}

QString describe(const LightAreas &areas)
{
    return QStringLiteral("%1 % light, light square at %2,%3")
        .arg(areas.share * 100, 0, 'f', 1)
        .arg(areas.largest.x())
        .arg(areas.largest.y());
}

// The colour most pixels of `area` have: the ground of a widget.
QColor commonColour(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best);
}

// The pixel of `area` farthest from `ground`: the ink of text drawn on it.
double inkContrast(const QImage &image, const QRect &area, const QColor &ground)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, Contrast::ratio(image.pixelColor(x, y), ground));
    }
    return best;
}

// The colour a fragment is drawn in and the colour it is drawn on, as the
// pane paints them.
struct DrawnColours
{
    QColor text;
    QColor ground;
};

QList<DrawnColours> drawnColours(const QTextDocument *document, const QColor &paneText, const QColor &paneGround)
{
    QList<DrawnColours> drawn;
    QColor rootGround = paneGround;
    if (document->rootFrame()->frameFormat().background().style() != Qt::NoBrush)
        rootGround = document->rootFrame()->frameFormat().background().color();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QColor ground = rootGround;
        QTextCursor at(block);
        if (QTextTable *table = at.currentTable()) {
            const QBrush cell = table->cellAt(block.position()).format().background();
            if (cell.style() != Qt::NoBrush)
                ground = cell.color();
        }
        if (block.blockFormat().background().style() != Qt::NoBrush)
            ground = block.blockFormat().background().color();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (it.fragment().text().trimmed().isEmpty())
                continue;
            DrawnColours colours{paneText, ground};
            if (format.foreground().style() != Qt::NoBrush)
                colours.text = format.foreground().color();
            if (format.background().style() != Qt::NoBrush)
                colours.ground = format.background().color();
            drawn.append(colours);
        }
    }
    return drawn;
}

// Every colour the formats of `document` carry, in document order.
QStringList formatColours(const QTextDocument *document)
{
    QStringList colours;
    const auto add = [&colours](const QString &what, const QBrush &brush) {
        colours.append(what + QLatin1Char('=')
                       + (brush.style() == Qt::NoBrush ? QString("none") : brush.color().name()));
    };
    add("root", document->rootFrame()->frameFormat().background());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        add("block", block.blockFormat().background());
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            add("text", it.fragment().charFormat().foreground());
            add("ground", it.fragment().charFormat().background());
        }
    }
    return colours;
}

const QString persian = QStringLiteral(u"متن نمونه برای دیدن رنگ‌ها");

} // namespace

class TestThemes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void contrast_data();
    void contrast();
    void sheetFromOneTemplate();
    void watermarkOffText();
    void buttonCaptionsHaveRoom_data();
    void buttonCaptionsHaveRoom();
    void coloursInUse_data();
    void coloursInUse();
    void suitingDesktop_data();
    void suitingDesktop();
    void themeActionsAndKey();
    void nightHasNoLightAreas();
    void nightPopups();
    void storedColours_data();
    void storedColours();
    void storedColoursFollowTheme();
    void highlightFollowsTheme();
    void readingFaces();
    void readingStyleDialog();
    void panesFollowReadingStyle();
    void printedOnWhiteInChosenFace();
};

void TestThemes::init()
{
    // Each case starts from the light theme, as a new window on a light
    // desktop does.
    Theme::instance()->apply(ThemeId::Light, nullptr);
}

void TestThemes::contrast_data()
{
    QTest::addColumn<ThemeId>("theme");
    QTest::addColumn<int>("foreground");
    QTest::addColumn<QList<int>>("grounds");
    QTest::addColumn<double>("minimum");
    using C = ThemeColour;
    const auto roles = [](std::initializer_list<C> list) {
        QList<int> out;
        for (const C role : list)
            out.append(int(role));
        return out;
    };
    const QList<int> pane = roles({C::PaneEdge, C::PaneMiddle});
    const QList<int> views = roles({C::Base, C::ViewTop, C::ViewBottom, C::ViewPlain, C::AlternateBase});
    const QList<int> captions = roles({C::CaptionEdge, C::CaptionMiddle, C::CaptionCurrent});
    const QList<int> everyGround = roles({C::Window, C::Base, C::Button, C::PaneEdge, C::PaneMiddle, C::ViewTop,
                                          C::ViewBottom, C::ViewPlain, C::CaptionEdge, C::CaptionMiddle,
                                          C::CaptionCurrent});
    struct Pair
    {
        const char *what;
        C foreground;
        QList<int> grounds;
        double minimum;
    };
    const QList<Pair> pairs{
        {"body text on the reading panes", C::PaneText, pane, 7.0},
        {"body text on marked passages", C::PaneText, roles({C::MarkYellow, C::MarkGreen, C::MarkBlue, C::MarkPink}),
         7.0},
        {"labels on the window", C::WindowText, roles({C::Window}), 4.5},
        {"rows of trees, lists and inputs", C::Text, views, 4.5},
        {"button captions", C::ButtonText, roles({C::Button, C::CaptionCurrent}), 4.5},
        {"tab and tool box captions", C::CaptionText, captions, 4.5},
        {"the current row", C::SelectionText, roles({C::Selection}), 4.5},
        {"disabled text", C::DisabledText, roles({C::Window, C::Base, C::Button}), 4.5},
        {"links in texts", C::Link, pane, 4.5},
        {"tool tips", C::ToolTipText, roles({C::ToolTip}), 4.5},
        {"edges of controls", C::Border, everyGround, 4.5},
        {"the keyboard's place", C::Focus, everyGround, 4.5},
        {"the search mark from the text's ground", C::SearchMark, pane + roles({C::Base}), 3.0},
        {"text on the search mark", C::SearchMarkText, roles({C::SearchMark}), 4.5},
    };
    for (const ThemeId theme : ThemeColours::AllThemes) {
        for (const Pair &pair : pairs)
            QTest::addRow("%s: %s", qPrintable(themeName(theme)), pair.what)
                << theme << int(pair.foreground) << pair.grounds << pair.minimum;
    }
}

// Every pair of colours drawn one on the other stands far enough apart,
// computed from the table the style sheet and the palette are made from.
void TestThemes::contrast()
{
    QFETCH(ThemeId, theme);
    QFETCH(int, foreground);
    QFETCH(QList<int>, grounds);
    QFETCH(double, minimum);
    const QColor ink = ThemeColours::colour(theme, ThemeColour(foreground));
    for (const int ground : grounds) {
        const QColor under = ThemeColours::colour(theme, ThemeColour(ground));
        const double ratio = Contrast::ratio(ink, under);
        qInfo("%s on %s: %.2f", qPrintable(ThemeColours::name(ThemeColour(foreground))),
              qPrintable(ThemeColours::name(ThemeColour(ground))), ratio);
        QVERIFY2(
            ratio >= minimum,
            qPrintable(
                QStringLiteral("%1 on %2: %3 < %4").arg(ink.name(), under.name()).arg(ratio, 0, 'f', 2).arg(minimum)));
    }
    // The night ground is a dark grey, not black.
    if (theme == ThemeId::Night) {
        for (const ThemeColour ground : {ThemeColour::Window, ThemeColour::Base, ThemeColour::PaneEdge}) {
            const double luminance = Contrast::relativeLuminance(ThemeColours::colour(theme, ground));
            QVERIFY(luminance > 0.01 && luminance < 0.05);
        }
    }
}

// The three sheets are one template over three tables: no name is left
// unfilled, each theme's colours are in its sheet, and apart from the
// colours the sheets are the same text.
void TestThemes::sheetFromOneTemplate()
{
    QStringList withoutColours;
    for (const ThemeId theme : ThemeColours::AllThemes) {
        const QString sheet = Theme::styleSheet(theme);
        QVERIFY(!sheet.isEmpty());
        QVERIFY2(!sheet.contains(QLatin1Char('@')), qPrintable(themeName(theme)));
        for (const ThemeColour role : {ThemeColour::PaneText, ThemeColour::PaneMiddle, ThemeColour::Border,
                                       ThemeColour::Selection, ThemeColour::Focus}) {
            const QColor colour = ThemeColours::colour(theme, role);
            QVERIFY2(sheet.contains(
                         QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue())),
                     qPrintable(ThemeColours::name(role)));
        }
        QString plain = sheet;
        plain.replace(QRegularExpression("rgb\\(\\d+, \\d+, \\d+\\)"), "C");
        withoutColours.append(plain);
    }
    QCOMPARE(withoutColours.at(1), withoutColours.at(0));
    QCOMPARE(withoutColours.at(2), withoutColours.at(0));
    QVERIFY(Theme::styleSheet(ThemeId::Night) != Theme::styleSheet(ThemeId::Light));
}

// The emblem stands behind the gallery's tiles only, never under the text
// of a pane, a list, a tree or a form.
void TestThemes::watermarkOffText()
{
    const QString sheet = Theme::styleSheet(ThemeId::Light);
    const QRegularExpression rule("([^{}]+)\\{([^{}]*)\\}");
    QStringList pictured;
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString selector = match.captured(1);
        selector.remove(QRegularExpression("/\\*.*\\*/", QRegularExpression::DotMatchesEverythingOption));
        if (match.captured(2).contains("background-image"))
            pictured.append(selector.trimmed());
    }
    QCOMPARE(pictured, QStringList{"QListWidget#listWidget"});

    // On screen: a full reading pane shows the same pixels as one whose
    // sheet has no picture at all.
    WorkingDir dir;
    seedLibrary("db");
    MainWindow window;
    showAndWait(window);
    ReadingPane *pane = window.readerPage()->pane();
    window.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
    pane->setPlainText(QString(persian + QLatin1Char(' ')).repeated(400));
    QApplication::processEvents();
    const QImage shown = pane->grab().toImage();
    window.setStyleSheet(Theme::styleSheet(ThemeId::Light).remove(QRegularExpression("background-image:[^;]*;")));
    QApplication::processEvents();
    QCOMPARE(pane->grab().toImage(), shown);
}

void TestThemes::buttonCaptionsHaveRoom_data()
{
    QTest::addColumn<ThemeId>("theme");
    QTest::addColumn<QString>("caption");
    for (const ThemeId theme : ThemeColours::AllThemes) {
        const QByteArray name = themeName(theme).toUtf8();
        QTest::newRow(name + ", a long caption") << theme << QStringLiteral(u"دانلود انتخاب شدها");
        QTest::newRow(name + ", a short one") << theme << QStringLiteral(u"بله");
    }
}

// A button of the sheet leaves room beside its caption: with only the
// border, the words touch its edges.
void TestThemes::buttonCaptionsHaveRoom()
{
    QFETCH(ThemeId, theme);
    QFETCH(QString, caption);
    QWidget window;
    window.setStyleSheet(Theme::styleSheet(theme));
    QPushButton *button = new QPushButton(caption, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize hint = button->sizeHint();
    const QFontMetrics metrics = button->fontMetrics();
    QVERIFY2(hint.width() - metrics.horizontalAdvance(caption) >= 2 * 8, qPrintable(QString::number(hint.width())));
}

void TestThemes::coloursInUse_data()
{
    QTest::addColumn<ThemeId>("theme");
    for (const ThemeId theme : ThemeColours::AllThemes)
        QTest::newRow(qPrintable(themeName(theme))) << theme;
}

// Measured on the real widgets of the window: the ink of the reading pane's
// text against the ground the pane paints, the tree's rows, the query box
// and a disabled step of the navigation line.
void TestThemes::coloursInUse()
{
    QFETCH(ThemeId, theme);
    WorkingDir dir;
    seedLibrary("db");
    MainWindow window;
    themeAction(&window, theme)->trigger();
    QCOMPARE(Theme::instance()->current(), theme);
    showAndWait(window);
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    tabs->setCurrentIndex(1);
    ReadingPane *pane = window.readerPage()->pane();
    pane->zoomBy(5);
    pane->setPlainText(QStringLiteral(u"ا ب ل ك ی ا ب ل ك ی ا ب ل ك ی ا ب ل ك ی"));
    QApplication::processEvents();
    // As the screen shows it: the window grabbed whole, cut to the text.
    const QImage paneImage
        = window.grab(QRect(pane->viewport()->mapTo(&window, QPoint(0, 0)), pane->viewport()->size())).toImage();
    const QRect paneArea = paneImage.rect();
    const QColor paneGround = commonColour(paneImage, paneArea);
    const double body = inkContrast(paneImage, paneArea, paneGround);
    qInfo("%s body text %.2f on %s", qPrintable(themeName(theme)), body, qPrintable(paneGround.name()));
    QVERIFY2(body >= 7.0, qPrintable(QString::number(body)));
    // The ground is the pane's own gradient, not some other colour that
    // happens to read.
    const double offEdge = Contrast::ratio(paneGround, ThemeColours::colour(theme, ThemeColour::PaneEdge));
    const double offMiddle = Contrast::ratio(paneGround, ThemeColours::colour(theme, ThemeColour::PaneMiddle));
    QVERIFY2(std::min(offEdge, offMiddle) < 1.1, qPrintable(paneGround.name()));

    QWidget *tree = window.findChild<QWidget *>("page")->findChild<QAbstractItemView *>();
    QVERIFY(tree);
    const QImage treeImage = tree->grab().toImage();
    const QRect rows = treeImage.rect().adjusted(4, 4, -20, -4);
    const double treeText = inkContrast(treeImage, rows, commonColour(treeImage, rows));
    QVERIFY2(treeText >= 4.5, qPrintable(QString::number(treeText)));

    // The first text of the tree shown: the previous step is disabled.
    QToolButton *previous = nullptr;
    for (QToolButton *button : window.readerPage()->findChildren<QToolButton *>()) {
        if (button->defaultAction() && button->defaultAction()->objectName() == "previousTextAct")
            previous = button;
    }
    if (previous) {
        // At the largest interface size, where the strokes of the letters
        // are wide enough to show their full colour.
        window.setInterfaceSize(20);
        previous->defaultAction()->setEnabled(false);
        QApplication::processEvents();
        const QImage stepImage = previous->grab().toImage();
        const QRect inside = stepImage.rect().adjusted(3, 3, -3, -3);
        const double disabled = inkContrast(stepImage, inside, commonColour(stepImage, inside));
        qInfo("%s disabled step %.2f", qPrintable(themeName(theme)), disabled);
        QVERIFY2(disabled >= 4.5, qPrintable(QString::number(disabled)));
    }
}

void TestThemes::suitingDesktop_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<ThemeId>("expected");
    QTest::newRow("light desktop") << QColor(239, 239, 239) << QColor(Qt::black) << ThemeId::Light;
    QTest::newRow("dark desktop") << QColor(49, 54, 59) << QColor(239, 240, 241) << ThemeId::Night;
    QTest::newRow("white on black") << QColor(Qt::black) << QColor(Qt::white) << ThemeId::Night;
    QTest::newRow("black on yellow") << QColor(Qt::yellow) << QColor(Qt::black) << ThemeId::Light;
    QTest::newRow("mid grey, darker text") << QColor(128, 128, 128) << QColor(40, 40, 40) << ThemeId::Light;
}

// The first start picks night on a desktop whose windows are darker than
// their text; a stored choice wins over the desktop.
void TestThemes::suitingDesktop()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QFETCH(ThemeId, expected);
    QPalette desktop;
    desktop.setColor(QPalette::Window, window);
    desktop.setColor(QPalette::WindowText, text);
    QCOMPARE(Theme::suiting(desktop), expected);
}

// One group of three checkable actions in the tool bar's menu; Ctrl+Shift+N
// turns night on and goes back to the day theme chosen last, and has no
// other owner in the window.
void TestThemes::themeActionsAndKey()
{
    WorkingDir dir;
    seedLibrary("db");
    MainWindow window;
    showAndWait(window);
    auto *menu = window.findChild<QMenu *>("viewMenu");
    QVERIFY(menu);
    auto *button = window.findChild<QToolButton *>("viewMenuButton");
    QVERIFY(button);
    QCOMPARE(button->menu(), menu);
    QStringList captions;
    for (const ThemeId theme : ThemeColours::AllThemes) {
        QAction *action = themeAction(&window, theme);
        QVERIFY(action);
        QVERIFY(action->isCheckable());
        QVERIFY(action->actionGroup() && action->actionGroup()->isExclusive());
        QCOMPARE(action->actionGroup(), themeAction(&window, ThemeId::Light)->actionGroup());
        QVERIFY(menu->actions().contains(action));
        captions.append(action->text());
    }
    QCOMPARE(captions, (QStringList{QStringLiteral(u"روشن"), QStringLiteral(u"کاغذی"), QStringLiteral(u"شب")}));
    QAction *style = window.findChild<QAction *>("readingStyleAct");
    QVERIFY(style);
    QCOMPARE(style->text(), QStringLiteral(u"قلم و فاصله خطوط…"));
    QVERIFY(menu->actions().contains(style));

    const QKeySequence key(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
    int owners = 0;
    for (QAction *action : window.findChildren<QAction *>())
        owners += action->shortcuts().contains(key);
    for (QShortcut *shortcut : window.findChildren<QShortcut *>())
        owners += shortcut->keys().contains(key);
    QCOMPARE(owners, 1);

    themeAction(&window, ThemeId::Paper)->trigger();
    QCOMPARE(Theme::instance()->current(), ThemeId::Paper);
    window.findChild<QWidget *>("textBrowser")->setFocus();
    const auto press = [&window] {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_N,
                        Qt::ControlModifier | Qt::ShiftModifier);
    };
    press();
    QCOMPARE(Theme::instance()->current(), ThemeId::Night);
    QVERIFY(themeAction(&window, ThemeId::Night)->isChecked());
    QVERIFY(!themeAction(&window, ThemeId::Paper)->isChecked());
    QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 80);
    press();
    QCOMPARE(Theme::instance()->current(), ThemeId::Paper);
    QVERIFY(themeAction(&window, ThemeId::Paper)->isChecked());
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             ThemeColours::colour(ThemeId::Paper, ThemeColour::Window));
    QCOMPARE(window.styleSheet(), Theme::styleSheet(ThemeId::Paper));
}

// The night window, grabbed page by page from the real widgets, has no
// light area larger than an icon: the panes, the lists, the tree, the
// captions and the forms all went dark. The gallery's tiles are pictures
// and are left out.
void TestThemes::nightHasNoLightAreas()
{
    WorkingDir dir;
    seedLibrary("db");
    MainWindow window;
    themeAction(&window, ThemeId::Night)->trigger();
    showAndWait(window);
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    auto *toolBox = window.findChild<QToolBox *>("toolBox");
    QVERIFY(tabs && toolBox);

    // A search with its hits and one opened, so the marks are on screen.
    tabs->setCurrentIndex(2);
    auto *query = window.findChild<QLineEdit *>("lineEdit");
    QVERIFY(query);
    query->setText(QStringLiteral(u"علی"));
    window.searchPage()->on_pushButton_clicked();
    auto *hits = window.findChild<QTableView *>("tableView");
    QTRY_VERIFY(hits->model()->rowCount() > 0);
    hits->setCurrentIndex(hits->model()->index(0, 0));
    window.searchPage()->on_tableView_clicked(hits->model()->index(0, 0));

    for (const int tab : {1, 2}) {
        tabs->setCurrentIndex(tab);
        for (int page = 0; page < toolBox->count(); ++page) {
            toolBox->setCurrentIndex(page);
            QApplication::processEvents();
            const QImage shot = window.grab().toImage();
            const LightAreas areas = lightAreas(shot, 48);
            const QString where
                = QStringLiteral("tab %1, tool box page %2: %3").arg(tab).arg(page).arg(describe(areas));
            if (!areas.largest.isEmpty() || areas.share >= 0.03)
                shot.save(QDir::temp().filePath(QStringLiteral("sorvand-night-%1-%2.png").arg(tab).arg(page)));
            QVERIFY2(areas.largest.isEmpty(), qPrintable(where));
            QVERIFY2(areas.share < 0.03, qPrintable(where));
        }
    }
}

// A message box, the view menu and a tool tip in night are dark too, and
// their text stands out from them.
void TestThemes::nightPopups()
{
    WorkingDir dir;
    seedLibrary("db");
    MainWindow window;
    themeAction(&window, ThemeId::Night)->trigger();
    showAndWait(window);
    const auto check = [](QWidget *popup, const char *what) {
        QVERIFY2(QTest::qWaitForWindowExposed(popup), what);
        QImage shot = popup->grab().toImage();
        // A box's icon is a picture of the style's own.
        if (QWidget *icon = popup->findChild<QWidget *>("qt_msgboxex_icon_label")) {
            QPainter painter(&shot);
            painter.fillRect(QRect(icon->mapTo(popup, QPoint(0, 0)), icon->size()), commonColour(shot, shot.rect()));
        }
        // Light text is most of a small popup: its ground must be dark and
        // no light patch larger than a letter.
        const LightAreas areas = lightAreas(shot, 24);
        QVERIFY2(areas.largest.isEmpty(), qPrintable(QString("%1: %2").arg(what, describe(areas))));
        const QColor ground = commonColour(shot, shot.rect());
        QVERIFY2(Contrast::relativeLuminance(ground) < 0.05, what);
        const double text = inkContrast(shot, shot.rect(), ground);
        QVERIFY2(text >= 4.5, qPrintable(QString("%1: %2").arg(what).arg(text)));
    };

    QMessageBox box(QMessageBox::Question, QStringLiteral(u"توجه"),
                    QStringLiteral(u"این پیامی برای آزمون رنگ‌هاست"),
                    QMessageBox::Yes | QMessageBox::No, &window);
    box.show();
    check(&box, "message box");
    box.close();

    auto *menu = window.findChild<QMenu *>("viewMenu");
    menu->popup(window.mapToGlobal(QPoint(100, 100)));
    check(menu, "menu");
    // A disabled entry is still readable.
    themeAction(&window, ThemeId::Paper)->setEnabled(false);
    QApplication::processEvents();
    const QRect entry = menu->actionGeometry(themeAction(&window, ThemeId::Paper));
    const QImage shot = menu->grab().toImage();
    const double disabled = inkContrast(shot, entry, commonColour(shot, entry));
    QVERIFY2(disabled >= 4.5, qPrintable(QString::number(disabled)));
    themeAction(&window, ThemeId::Paper)->setEnabled(true);
    menu->close();

    QToolTip::showText(window.mapToGlobal(QPoint(200, 200)), QStringLiteral(u"راهنمای کوتاه برای آزمون"), &window);
    QWidget *tip = nullptr;
    QTRY_VERIFY((tip = [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible())
                return top;
        }
        return static_cast<QWidget *>(nullptr);
    }()));
    check(tip, "tool tip");
    QToolTip::hideText();
}

void TestThemes::storedColours_data()
{
    QTest::addColumn<ThemeId>("theme");
    QTest::addColumn<QString>("html");
    const QString words = persian;
    const QList<QPair<const char *, QString>> texts{
        {"black words", "<p><span style=\"color:#000000\">" + words + "</span></p>"},
        {"yellow words", "<p><span style=\"color:#ffff00\">" + words + "</span></p>"},
        {"navy words", "<p><font color=\"#000080\">" + words + "</font></p>"},
        {"black on white", "<p><span style=\"color:black;background-color:white\">" + words + "</span></p>"},
        {"white on black", "<p><span style=\"color:white;background-color:black\">" + words + "</span></p>"},
        {"a pale paragraph", "<p style=\"background-color:#ffffcc\">" + words + "</p>"},
        {"a white page", "<body bgcolor=\"#ffffff\"><p>" + words + "</p></body>"},
        {"a table of white cells",
         "<table bgcolor=\"#ffffff\"><tr><td bgcolor=\"#eeeeee\"><font color=\"#333333\">" + words + "</font></td><td>"
             + words + "</td></tr></table>"},
        {"a link", "<p><a href=\"https://example.org\">" + words + "</a></p>"},
        {"grey on grey", "<p><span style=\"color:#777777;background-color:#888888\">" + words + "</span></p>"},
    };
    for (const ThemeId theme : ThemeColours::AllThemes) {
        for (const auto &text : texts)
            QTest::addRow("%s: %s", qPrintable(themeName(theme)), text.first) << theme << text.second;
    }
}

// The colours a stored text gives itself follow the theme: every word keeps
// 4.5:1 from what it is drawn on, a dark theme turns light grounds dark,
// and the stored colours come back whole for the printed page.
void TestThemes::storedColours()
{
    QFETCH(ThemeId, theme);
    QFETCH(QString, html);
    Theme::instance()->apply(theme, nullptr);
    ReadingPane pane;
    new ReadingLook(&pane);
    pane.setText(html);
    QTextDocument stored;
    stored.setHtml(html);
    const QColor paneText = ThemeColours::colour(theme, ThemeColour::PaneText);
    for (const ThemeColour ground : {ThemeColour::PaneEdge, ThemeColour::PaneMiddle}) {
        const QList<DrawnColours> drawn = drawnColours(pane.document(), paneText, ThemeColours::colour(theme, ground));
        QVERIFY(!drawn.isEmpty());
        for (const DrawnColours &colours : drawn) {
            const double ratio = Contrast::ratio(colours.text, colours.ground);
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QString("%1 on %2: %3").arg(colours.text.name(), colours.ground.name()).arg(ratio)));
            if (ThemeColours::isDark(theme))
                QVERIFY2(Contrast::relativeLuminance(colours.ground) < 0.2, qPrintable(colours.ground.name()));
        }
    }
    // Printing takes the stored colours back.
    QTextDocument paper;
    QTextCursor(&paper).insertFragment(QTextDocumentFragment(pane.document()));
    TextColours::restoreStored(&paper);
    QTextDocument original;
    QTextCursor(&original).insertFragment(QTextDocumentFragment(&stored));
    QStringList printed = formatColours(&paper);
    QStringList expected = formatColours(&original);
    printed.removeFirst(); // the root frame's ground is no fragment's
    expected.removeFirst();
    QCOMPARE(printed, expected);
}

// A change of theme fits the stored colours again from the stored ones:
// back in the first theme, the text has exactly its own colours.
void TestThemes::storedColoursFollowTheme()
{
    ReadingPane pane;
    new ReadingLook(&pane);
    pane.setText("<p style=\"background-color:#ffffcc\"><span style=\"color:#222222\">" + persian + "</span></p>");
    const auto colours = [&pane] { return formatColours(pane.document()); };
    const QStringList light = colours();
    QVERIFY2(light.contains("text=#222222"), qPrintable(light.join(' ')));
    QVERIFY(light.contains("block=#ffffcc"));
    Theme::instance()->apply(ThemeId::Night, nullptr);
    const QStringList night = colours();
    QVERIFY(!night.contains("text=#222222"));
    QVERIFY(!night.contains("block=#ffffcc"));
    Theme::instance()->apply(ThemeId::Light, nullptr);
    QCOMPARE(colours(), light);
}

// The search mark takes the theme's colours and follows a change of theme
// while a hit is open.
void TestThemes::highlightFollowsTheme()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral(u"سلام علی و علی"));
    new Highlighter({QStringLiteral(u"علی")}, &document);
    const auto mark = [&document] {
        const QList<QTextLayout::FormatRange> ranges = document.begin().layout()->formats();
        return ranges.isEmpty() ? QTextCharFormat() : ranges.first().format;
    };
    QTRY_VERIFY(mark().background().style() == Qt::SolidPattern);
    QCOMPARE(mark().background().color(), ThemeColours::colour(ThemeId::Light, ThemeColour::SearchMark));
    QCOMPARE(mark().foreground().color(), ThemeColours::colour(ThemeId::Light, ThemeColour::SearchMarkText));
    Theme::instance()->apply(ThemeId::Night, nullptr);
    QTRY_COMPARE(mark().background().color(), ThemeColours::colour(ThemeId::Night, ThemeColour::SearchMark));
    QCOMPARE(mark().foreground().color(), ThemeColours::colour(ThemeId::Night, ThemeColour::SearchMarkText));
}

// The faces offered: the program's Naskh first, the installed faces that
// cover Persian after it, no face without the Persian letters.
void TestThemes::readingFaces()
{
    const QStringList faces = ReadingStyle::installedFaces();
    QVERIFY(!faces.isEmpty());
    QCOMPARE(faces.first(), AppFonts::family());
    QCOMPARE(faces.count(AppFonts::family()), 1);
    // The Naskh the program's name stands for is not offered twice.
    QVERIFY(!faces.contains("Noto Naskh Arabic"));
    for (const QString &family : {QString("Amiri"), QString("Scheherazade")}) {
        if (QFontDatabase::hasFamily(family)) {
            QVERIFY2(faces.contains(family), qPrintable(faces.join(", ")));
            QVERIFY(ReadingStyle::coversPersian(family));
        } else {
            qWarning("%s is not installed (scripts/setup.sh installs it)", qPrintable(family));
        }
    }
    QVERIFY(!faces.contains(AppFonts::latinFamily()));
    QVERIFY(!ReadingStyle::coversPersian(AppFonts::latinFamily()));
    QVERIFY(!ReadingStyle::coversPersian("No Such Face At All"));

    // A stored face that is not installed, or out of bounds, falls back.
    ReadingStyle stored;
    stored.family = "No Such Face At All";
    stored.lineSpacing = 9000;
    QCOMPARE(stored.bounded().family, QString());
    QCOMPARE(stored.bounded().lineSpacing, ReadingStyle::MaxLineSpacing);
    stored.lineSpacing = -3;
    QCOMPARE(stored.bounded().lineSpacing, ReadingStyle::MinLineSpacing);
}

// The dialog opens on the style in use, and its Persian preview follows
// every change at once.
void TestThemes::readingStyleDialog()
{
    const QStringList faces = ReadingStyle::installedFaces();
    ReadingStyle start;
    start.family = faces.value(1);
    start.lineSpacing = 150;
    start.justified = true;
    ReadingStyleDialog dialog(start, 18);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *faceBox = dialog.findChild<QComboBox *>("readingFaceBox");
    auto *spacing = dialog.findChild<QSpinBox *>("lineSpacingBox");
    auto *right = dialog.findChild<QRadioButton *>("alignRightButton");
    auto *justified = dialog.findChild<QRadioButton *>("alignJustifyButton");
    auto *preview = dialog.findChild<QTextEdit *>("readingPreview");
    QVERIFY(faceBox && spacing && right && justified && preview);
    QCOMPARE(faceBox->count(), faces.size());
    QCOMPARE(faceBox->currentData().toString(), start.face());
    QCOMPARE(spacing->minimum(), 100);
    QCOMPARE(spacing->maximum(), 250);
    QCOMPARE(spacing->value(), 150);
    QVERIFY(justified->isChecked());
    QCOMPARE(dialog.style(), start.bounded());
    QVERIFY(preview->toPlainText().contains(QStringLiteral(u"فاصله خطوط")));

    const auto previewSpacing = [preview] { return int(preview->document()->begin().blockFormat().lineHeight()); };
    QCOMPARE(previewSpacing(), 150);
    QCOMPARE(preview->document()->defaultTextOption().alignment(), Qt::AlignJustify);
    spacing->setValue(220);
    QCOMPARE(previewSpacing(), 220);
    right->setChecked(true);
    QCOMPARE(preview->document()->defaultTextOption().alignment(), Qt::AlignRight | Qt::AlignAbsolute);
    faceBox->setCurrentIndex(0);
    QCOMPARE(preview->font().family(), AppFonts::family());
    QCOMPARE(dialog.style().family, QString());
    QCOMPARE(dialog.style().lineSpacing, 220);
    QVERIFY(!dialog.style().justified);
}

// Chosen through the action, the style reaches both reading panes and
// every text shown after it.
void TestThemes::panesFollowReadingStyle()
{
    WorkingDir dir;
    seedLibrary("db");
    MainWindow window;
    showAndWait(window);
    const QStringList faces = ReadingStyle::installedFaces();
    const QString face = faces.contains("Amiri") ? QString("Amiri") : faces.last();
    {
        ModalAnswerer script;
        script.handle<ReadingStyleDialog>([&face](ReadingStyleDialog *dialog) {
            auto *faceBox = dialog->findChild<QComboBox *>("readingFaceBox");
            faceBox->setCurrentIndex(faceBox->findData(face));
            dialog->findChild<QSpinBox *>("lineSpacingBox")->setValue(180);
            dialog->findChild<QRadioButton *>("alignJustifyButton")->setChecked(true);
            dialog->accept();
        });
        window.findChild<QAction *>("readingStyleAct")->trigger();
    }
    ReadingPane *reading = window.readerPage()->pane();
    ReadingPane *hits = window.searchPage()->hitPane();
    const int zoom = reading->pixelSize();
    for (ReadingPane *pane : {reading, hits}) {
        pane->setPlainText(persian + "\n" + persian);
        QCOMPARE(pane->font().family(), face);
        QCOMPARE(pane->document()->defaultTextOption().alignment(), Qt::AlignJustify);
        for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
            QCOMPARE(int(block.blockFormat().lineHeight()), 180);
        }
    }
    // The zoom keeps the face, and the face keeps the zoom.
    QCOMPARE(reading->pixelSize(), zoom);
    reading->zoomBy(2);
    QCOMPARE(reading->font().family(), face);
    // A cancelled dialog changes nothing.
    {
        ModalAnswerer script;
        script.handle<ReadingStyleDialog>([](ReadingStyleDialog *dialog) {
            dialog->findChild<QSpinBox *>("lineSpacingBox")->setValue(100);
            dialog->reject();
        });
        window.findChild<QAction *>("readingStyleAct")->trigger();
    }
    QCOMPARE(int(reading->document()->begin().blockFormat().lineHeight()), 180);
}

// In night, the printed page is white with the text in its stored colours
// and in the reader's face.
void TestThemes::printedOnWhiteInChosenFace()
{
    const QStringList faces = ReadingStyle::installedFaces();
    const QString face = faces.contains("Amiri") ? QString("Amiri") : faces.last();
    Theme::instance()->apply(ThemeId::Night, nullptr);
    ReadingPane pane;
    auto *look = new ReadingLook(&pane);
    ReadingStyle style;
    style.family = face;
    look->setStyle(style);
    pane.setText("<p style=\"background-color:#ffffff\"><span style=\"color:#000080\">" + persian.repeated(4)
                 + "</span></p><p>" + persian.repeated(4) + "</p>");
    QTemporaryDir out;
    const QString file = out.filePath("night.pdf");
    writeFile(file, TextPrinter::pdf(QStringLiteral(u"عنوان"), pane.document(), pane.font()));

    QProcess fonts;
    fonts.start("pdffonts", {file});
    if (!fonts.waitForFinished(20000) || fonts.exitCode() != 0)
        QSKIP("pdffonts (poppler-utils) is not installed");
    const QString used = QString::fromUtf8(fonts.readAllStandardOutput());
    QString expectedFace = face;
    expectedFace.remove(' ');
    QVERIFY2(used.contains(expectedFace, Qt::CaseInsensitive), qPrintable(used));

    const auto rendered = [&out, &file](const QStringList &arguments) {
        QProcess render;
        render.start("pdftoppm", arguments + QStringList{"-png", "-singlefile", file, out.filePath("page")});
        render.waitForFinished(20000);
        return QImage(out.filePath("page.png"));
    };
    const QImage page = rendered({"-r", "40"});
    QVERIFY(!page.isNull());
    const LightAreas areas = lightAreas(page, 48);
    QVERIFY2(areas.share > 0.9, qPrintable(describe(areas)));
    QCOMPARE(commonColour(page, page.rect()), QColor(Qt::white));
    // Dark text on it, the stored navy and the plain black: the top of the
    // page, finely.
    const QImage top = rendered({"-r", "600", "-x", "0", "-y", "0", "-W", "4960", "-H", "1200"});
    QVERIFY(!top.isNull());
    const double ink = inkContrast(top, top.rect(), QColor(Qt::white));
    QVERIFY2(ink > 7, qPrintable(QString::number(ink)));
    // No ground of the night theme on paper: strokes of letters are thin,
    // a dark ground would fill whole squares.
    QImage inverted = top.convertToFormat(QImage::Format_RGB32);
    inverted.invertPixels();
    const LightAreas dark = lightAreas(inverted.scaled(inverted.size() / 4), 24);
    QVERIFY2(dark.largest.isEmpty(), qPrintable(describe(dark)));
    // The stored navy comes back: dark blue ink, not a colour fitted to night.
    bool navy = false;
    for (int y = 0; y < top.height() && !navy; y += 2) {
        for (int x = 0; x < top.width() && !navy; x += 2) {
            const QColor pixel = top.pixelColor(x, y);
            navy = pixel.blue() > 100 && pixel.red() < 40 && pixel.green() < 40;
        }
    }
    QVERIFY(navy);
}

QTEST_MAIN(TestThemes)
#include "TestThemes.moc"

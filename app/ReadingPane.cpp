#include "app/ReadingPane.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The compiled-in file a URL names, or an empty string when it names
// anything else (a path, a device, a network address, inline data).
QString resourceFile(const QUrl &name)
{
    if (name.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + name.path();
    if (name.scheme().isEmpty() && name.path().startsWith(QLatin1Char(':')))
        return name.path();
    return QString();
}

} // namespace

ReadingPane::ReadingPane(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ReadingPane::openLink);

    // Paragraphs read right to left, also when they start with a Latin word
    // or a digit: plain text takes the default; rich text comes with its
    // own direction (a whole HTML document is left to right unless it says
    // otherwise), which is turned as soon as the text is set.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    document()->setDefaultTextOption(option);
    connect(document(), &QTextDocument::contentsChange, this, &ReadingPane::turnRightToLeft);

    // Window-wide, so the keys reach the pane of the tab in front wherever
    // the focus is; a pane on a hidden tab does not react.
    const auto shortcut = [this](const QList<QKeySequence> &keys, auto slot) {
        auto *action = new QShortcut(this);
        action->setKeys(keys);
        action->setContext(Qt::WindowShortcut);
        connect(action, &QShortcut::activated, this, slot);
    };
    shortcut({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [this] { zoomBy(1); });
    shortcut({QKeySequence::ZoomOut}, [this] { zoomBy(-1); });
    shortcut({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { resetZoom(); });
}

QVariant ReadingPane::loadResource(int type, const QUrl &name)
{
    // A value in every case: given none, or a picture that does not decode,
    // the document and its picture handler open the named file themselves.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    const QVariant nothing = type == QTextDocument::ImageResource ? QVariant(blank) : QVariant(QString());
    const QString fileName = resourceFile(name);
    if (fileName.isEmpty())
        return nothing;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return nothing;
    const QByteArray data = file.readAll();
    if (type == QTextDocument::ImageResource) {
        const QImage image = QImage::fromData(data);
        return image.isNull() ? nothing : QVariant(image);
    }
    return QString::fromUtf8(data);
}

QStringList ReadingPane::itemTexts(DBConnection *db, const QString &id)
{
    const QList<QStringList> rows = db->select(QLatin1String("SELECT Text FROM ") + TableCodes::TreeTable
                                               + TableCodes::TextTableSuffix + QLatin1String(" WHERE idText =")
                                               + DBConnection::quote(id) + QLatin1String(" ORDER BY Page, rowid;"));
    return rows.value(0);
}

void ReadingPane::showTexts(const QStringList &texts)
{
    if (texts.size() <= 1) {
        setText(texts.value(0));
        return;
    }
    const bool rich = std::any_of(texts.cbegin(), texts.cend(),
                                  [](const QString &text) { return Qt::mightBeRichText(text); });
    if (!rich) {
        setPlainText(texts.join(QLatin1String("\n\n")));
        return;
    }
    // Mixed kinds: each plain text keeps its line breaks, each rich text its
    // markup, one block after the other.
    QString html;
    for (const QString &text : texts)
        html += QLatin1String("<div>") + (Qt::mightBeRichText(text) ? text : Qt::convertFromPlainText(text))
            + QLatin1String("</div><p></p>");
    setHtml(html);
}

int ReadingPane::pixelSize() const
{
    return font().pixelSize();
}

void ReadingPane::zoomBy(int steps)
{
    setPixelSize(pixelSize() + steps * ZoomStep);
}

void ReadingPane::resetZoom()
{
    setPixelSize(DefaultPixelSize);
}

void ReadingPane::setPixelSize(int size)
{
    QFont larger = font();
    larger.setPixelSize(std::clamp(size, MinimumPixelSize, MaximumPixelSize));
    setFont(larger);
}

void ReadingPane::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        wheelRemainder = 0;
        QTextBrowser::wheelEvent(event);
        return;
    }
    constexpr int notch = QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder += event->angleDelta().y();
    const int steps = wheelRemainder / notch;
    wheelRemainder -= steps * notch;
    if (steps)
        zoomBy(steps);
    event->accept();
}

void ReadingPane::turnRightToLeft(int position, int, int added)
{
    if (turning)
        return;
    const QScopedValueRollback<bool> guard(turning, true);
    QTextCursor cursor(document());
    bool editing = false;
    QTextBlockFormat rightToLeft;
    rightToLeft.setLayoutDirection(Qt::RightToLeft);
    const int end = position + added;
    for (QTextBlock block = document()->findBlock(position); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.blockFormat().layoutDirection() != Qt::LeftToRight)
            continue;
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(rightToLeft);
    }
    if (editing)
        cursor.endEditBlock();
}

void ReadingPane::openLink(const QUrl &link)
{
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(link);
}

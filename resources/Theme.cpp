#include "resources/Theme.h"

#include <QApplication>
#include <QFile>
#include <QToolTip>
#include <QWidget>

namespace {

// The template: the rules of the style sheet with "@name@" where a named
// colour goes. Read once; its lines are trimmed as the program has always
// loaded its style sheet.
const QString &styleTemplate()
{
    static const QString text = [] {
        QFile file(QStringLiteral(":Style.css"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = line.trimmed();
        return lines.join(QLatin1Char('\n'));
    }();
    return text;
}

QString cssColour(const QColor &colour)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

} // namespace

Theme::Theme()
    : desktopPalette(QGuiApplication::palette())
{
}

Theme *Theme::instance()
{
    static Theme *theme = new Theme;
    return theme;
}

QColor Theme::colour(ThemeColour role)
{
    return ThemeColours::colour(instance()->current(), role);
}

void Theme::apply(ThemeId id, QWidget *window)
{
    const bool other = id != theme;
    theme = id;
    const QPalette colours = palette(id);
    // The old sheet goes first: taken off after the palette changed, it
    // would give its widgets the old palette back.
    if (window && !window->styleSheet().isEmpty())
        window->setStyleSheet(QString());
    QApplication::setPalette(colours);
    // Tool tips are windows of their own, which the desktop's palette for
    // their class would give its colours.
    QApplication::setPalette(colours, "QTipLabel");
    QToolTip::setPalette(colours);
    if (window)
        window->setStyleSheet(styleSheet(id));
    if (other)
        emit changed(id);
}

QString Theme::styleSheet(ThemeId id)
{
    QString sheet = styleTemplate();
    for (const ThemeColour role : ThemeColours::all())
        sheet.replace(QLatin1Char('@') + ThemeColours::name(role) + QLatin1Char('@'),
                      cssColour(ThemeColours::colour(id, role)));
    return sheet;
}

QPalette Theme::palette(ThemeId id)
{
    const auto c = [id](ThemeColour role) { return ThemeColours::colour(id, role); };
    const QColor button = c(ThemeColour::Button);
    // The bevels of buttons and frames, from the button's own colour.
    QPalette colours(c(ThemeColour::ButtonText), button, button.lighter(130), button.darker(200), button.darker(150),
                     c(ThemeColour::Text), c(ThemeColour::SelectionText), c(ThemeColour::Base), c(ThemeColour::Window));
    colours.setColor(QPalette::WindowText, c(ThemeColour::WindowText));
    colours.setColor(QPalette::AlternateBase, c(ThemeColour::AlternateBase));
    colours.setColor(QPalette::Highlight, c(ThemeColour::Selection));
    colours.setColor(QPalette::HighlightedText, c(ThemeColour::SelectionText));
    colours.setColor(QPalette::ToolTipBase, c(ThemeColour::ToolTip));
    colours.setColor(QPalette::ToolTipText, c(ThemeColour::ToolTipText));
    colours.setColor(QPalette::Link, c(ThemeColour::Link));
    colours.setColor(QPalette::LinkVisited, c(ThemeColour::Link));
    colours.setColor(QPalette::PlaceholderText, c(ThemeColour::DisabledText));
    colours.setColor(QPalette::Shadow, ThemeColours::isDark(id) ? QColor(0, 0, 0) : button.darker(300));
    // Disabled text stays readable: a step that cannot be taken must still
    // say what it is.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(QPalette::Disabled, role, c(ThemeColour::DisabledText));
    colours.setColor(QPalette::Disabled, QPalette::Base, c(ThemeColour::Window));
    colours.setColor(QPalette::Disabled, QPalette::Highlight, c(ThemeColour::Border));
    colours.setColor(QPalette::Disabled, QPalette::HighlightedText, c(ThemeColour::Window));
    return colours;
}

ThemeId Theme::suiting(const QPalette &desktop)
{
    const bool dark = desktop.color(QPalette::Window).lightness() < desktop.color(QPalette::WindowText).lightness();
    return dark ? ThemeId::Night : ThemeId::Light;
}

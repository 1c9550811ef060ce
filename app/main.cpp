#include "app/AppFonts.h"
#include "app/MainWindow.h"
#include "app/ToolkitTranslation.h"

#include <QApplication>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    ToolkitTranslation::install();
    const QPixmap splashPicture(QStringLiteral("images/logo.jpg"));
    AppFonts::registerFonts();
    QSplashScreen splash(splashPicture);
    splash.show();
    QTimer showTimer;

    MainWindow window;

    // The timer repeats; after the first timeout both calls change nothing.
    QObject::connect(&showTimer, &QTimer::timeout, &window, &QWidget::show);
    QObject::connect(&showTimer, &QTimer::timeout, &splash, &QWidget::hide);
    showTimer.start(1000);
    return app.exec();
}

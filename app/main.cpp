#include "app/MainWindow.h"
#include "app/PlainMnemonicStyle.h"
#include "app/ToolkitTranslation.h"
#include "resources/AppFonts.h"
#include "store/FileLock.h"
#include "store/WorkingFiles.h"

#include <QApplication>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

int main(int argc, char *argv[])
{
    // Held while the program runs, so that the updater knows when it ended.
    // An updater at work holds it exclusively: wait until it is done (bounded).
    FileLock running(WorkingFiles::ProgramLock);
    running.lockShared(60000);
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    PlainMnemonicStyle::install();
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

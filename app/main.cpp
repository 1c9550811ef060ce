#include "app/MainWindow.h"
#include "app/PlainMnemonicStyle.h"
#include "app/ReaderState.h"
#include "app/ScrollAreaAccessible.h"
#include "app/ShowTimer.h"
#include "app/ToolkitTranslation.h"
#include "gallery/GalleryTiles.h"
#include "resources/AppFonts.h"
#include "resources/Theme.h"
#include "store/FileLock.h"
#include "store/WorkingFiles.h"

#include <QApplication>
#include <QPixmap>
#include <QSplashScreen>

int main(int argc, char *argv[])
{
    // Held while the program runs, so that the updater knows when it ended.
    // An updater at work holds it exclusively: wait until it is done (bounded).
    FileLock running(WorkingFiles::ProgramLock);
    running.lockShared(60000);
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    PlainMnemonicStyle::install();
    ScrollAreaAccessible::install();
    ToolkitTranslation::install();
    // The splash already has the reader's theme around its picture.
    ThemeId theme = Theme::instance()->suitingDesktop();
    ThemeColours::fromKey(ReaderState::load(WorkingFiles::ReaderState).theme, &theme);
    Theme::instance()->apply(theme, nullptr);
    const QPixmap splashPicture(GalleryTiles::SplashPicture);
    AppFonts::registerFonts();
    QSplashScreen splash(splashPicture);
    splash.show();
    ShowTimer showTimer;

    MainWindow window;
    window.setProgramLock(&running);

    showTimer.begin(&window, &splash);
    return app.exec();
}

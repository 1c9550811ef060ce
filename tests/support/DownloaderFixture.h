#pragma once

#include "online/Downloader.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QProgressBar>

// A downloader with the progress widgets it reports to, fetching into a
// fresh working directory from a served folder of its own. The test puts
// what it offers into `served` and starts it.
struct DownloaderFixture
{
    ServedFolder served;
    WorkingDir dir;
    QProgressBar bar;
    QLabel label;
    Downloader downloader{nullptr, &bar, &label};
};

#pragma once

#include "online/TransferFlow.h"

#include <QString>

// Refreshes the two list files from the content server: both lists, then
// both signatures, each taken only whole; then the signatures are checked
// against the publisher's key and both lists replace the ones in use
// together, or neither does. Tells the user how it went.
class RefreshFlow : public TransferFlow
{
    Q_OBJECT

public:
    RefreshFlow(Questions &questions, QObject *parent);

    // Refreshes from below the base address `contentServer`; true when the
    // lists in use were replaced (the success was told already).
    bool run(const QString &contentServer);
};

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

// A speech-dispatcher of the test's own, on a socket in a temporary folder:
// a test neither meets the desktop's service nor leaves one behind. It runs
// in a session of its own holding none of the test's descriptors (a lock
// that the test's runner holds must not live on in it), the process sees it
// through SPEECHD_ADDRESS, and it ends with all it started when this goes.
class PrivateSpeech
{
public:
    PrivateSpeech();
    ~PrivateSpeech();

    PrivateSpeech(const PrivateSpeech &) = delete;
    PrivateSpeech &operator=(const PrivateSpeech &) = delete;

    // Starts it and waits for its socket; false where speech-dispatcher is
    // not installed or did not come up.
    bool start();
    // "unix_socket:PATH", as SPEECHD_ADDRESS takes it.
    QByteArray address() const;

private:
    QTemporaryDir folder;
    QProcess service;
    QByteArray before;
    bool hadAddress = false;
};

/*
 * Carries SIGTERM into the Qt event loop through a pipe. The constructor installs the handler only
 * once the pipe and its notifier exist, and the destructor restores the default action before
 * closing them. The ends are shared by the whole process, since a handler receives no context, so
 * one instance at a time may live.
 */
#include "quit_on_termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};

void onTermination(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

} // namespace

QuitOnTermination::QuitOnTermination(QObject* parent)
    : QObject(parent) {
    // Non-blocking, so that the draining loop below stops at an empty pipe instead of hanging.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [] {
        char byte = 0;
        while (::read(pipeEnds[0], &byte, 1) == 1) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action after the first signal; SA_RESTART resumes
    // interrupted system calls.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, nullptr);
}

QuitOnTermination::~QuitOnTermination() {
    if (!m_notifier)
        return;
    ::signal(SIGTERM, SIG_DFL);
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

#include "close_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>
#include <utility>

#include "process_start.h"

namespace {

// The handler only writes the signal's number into a socket that the
// event loop watches: the one thing a handler may safely do.
int g_signalFds[2] = {-1, -1};

void Handler(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(g_signalFds[1], &number, 1);
  errno = saved;
}

}  // namespace

TCloseOnSignals::TCloseOnSignals(std::function<void()> close) : close_(std::move(close)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0) return;
  notifier_ = new QSocketNotifier(g_signalFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Arrived(); });
  const sigset_t heeded = HeededSignals({SIGHUP, SIGINT, SIGTERM});
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    if (!sigismember(&heeded, signal)) continue;
    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

TCloseOnSignals::~TCloseOnSignals() {
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == Handler) ::signal(signal, SIG_DFL);
  }
}

void TCloseOnSignals::Arrived() {
  unsigned char number = 0;
  while (::read(g_signalFds[0], &number, 1) == 1) {
    const bool repeated = closing_ && number != SIGHUP;
    if (repeated) _exit(128 + number);
    if (closing_) continue;
    closing_ = true;
    // As the operator's close: FormClose writes the files and ends the run.
    close_();
  }
}

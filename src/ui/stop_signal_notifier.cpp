#include "ui/stop_signal_notifier.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>

namespace kv::qt {
namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// The pipe the handler writes into: [0] read by the event loop, [1] written by the handler.
int signal_pipe[2] = {-1, -1};
std::array<struct sigaction, kStopSignals.size()> previous{};

extern "C" void note_signal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal_number);
  // A full pipe drops the byte: enough signals are already waiting to be read.
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

// While the event loop reads the pipe, every signal is handled; the handler resets itself on
// delivery and is armed again once the event loop has read the signal, so that a second
// signal to a program whose event loop is stuck ends it by the default action.
void arm(int signal_number) {
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

bool make_pipe() {
  if (::pipe(signal_pipe) != 0) return false;
  for (const int fd : signal_pipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

}  // namespace

StopSignalNotifier::StopSignalNotifier(QObject* parent) : QObject(parent) {
  if (!make_pipe()) return;  // the signals keep their default action
  notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { read_signals(); });
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], nullptr, &previous[i]);
    arm(kStopSignals[i]);
  }
}

StopSignalNotifier::~StopSignalNotifier() {
  if (notifier_ == nullptr) return;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &previous[i], nullptr);
  }
  ::close(signal_pipe[0]);
  ::close(signal_pipe[1]);
  signal_pipe[0] = signal_pipe[1] = -1;
}

void StopSignalNotifier::read_signals() {
  unsigned char byte = 0;
  while (::read(signal_pipe[0], &byte, 1) == 1) {
    arm(byte);
    if (on_signal) on_signal(byte);
  }
}

}  // namespace kv::qt

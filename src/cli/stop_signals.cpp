// Signal handlers that stop the command line's computation cooperatively.
#include "cli/stop_signals.h"

#include <signal.h>

#include <array>
#include <atomic>

namespace kv::cli {
namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// The handler may only touch lock-free atomics: RunControl's stop flag is one.
std::atomic<RunControl*> watched{nullptr};
volatile sig_atomic_t received_signal = 0;
std::array<struct sigaction, kStopSignals.size()> previous{};

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<RunControl*>::is_always_lock_free);

extern "C" void ask_to_stop(int signal_number) {
  received_signal = signal_number;
  if (RunControl* control = watched.load()) control->request_stop();
}

}  // namespace

StopOnSignals::StopOnSignals(RunControl& control) {
  received_signal = 0;
  watched.store(&control);
  struct sigaction action {};
  action.sa_handler = ask_to_stop;
  sigemptyset(&action.sa_mask);
  // A second signal of the same kind finds the default action back: the user can still end a
  // computation that does not poll its control.
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &action, &previous[i]);
  }
}

StopOnSignals::~StopOnSignals() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &previous[i], nullptr);
  }
  watched.store(nullptr);
}

int StopOnSignals::received() const { return received_signal; }

}  // namespace kv::cli

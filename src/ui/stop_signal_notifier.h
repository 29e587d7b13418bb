// SIGINT, SIGTERM and SIGHUP as events of the desktop program's event loop. The handler only
// writes the signal's number into a pipe (async-signal-safe); a socket notifier on the pipe's
// other end hands it to `on_signal` on the main thread, where a run can be stopped and the
// program ended as a user's command would.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kv::qt {

class StopSignalNotifier final : public QObject {
 public:
  // Installs the handlers; the signals' earlier handling comes back at destruction.
  explicit StopSignalNotifier(QObject* parent = nullptr);
  ~StopSignalNotifier() override;
  StopSignalNotifier(const StopSignalNotifier&) = delete;
  StopSignalNotifier& operator=(const StopSignalNotifier&) = delete;

  // Receives the signal's number on the main thread.
  std::function<void(int)> on_signal;

 private:
  void read_signals();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kv::qt

// Background tasks of the desktop program: the work runs on a worker thread while the event
// loop goes on; its progress reports and its end come back to the window's thread as queued
// calls, so the window paints and answers throughout.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ui_port/background_tasks.h"

namespace kv::qt {

class QtBackgroundTasks final : public QObject, public BackgroundTasks {
 public:
  explicit QtBackgroundTasks(QObject* parent = nullptr);
  // A task still running is asked to stop and waited for.
  ~QtBackgroundTasks() override;

  // A second task while one runs is refused (its finish is not called): the window dims the
  // commands that could start one.
  void start(std::string title, std::function<void(const RunControl&)> work,
             std::function<void(bool stopped)> finish,
             std::function<void(const RunProgress&)> show_progress) override;

  void stop() override;
  bool is_busy() const override { return task_ != nullptr; }

  // Called on the window's thread: a task began (true) or ended (false), before its finish.
  std::function<void(bool busy)> on_busy;
  // Called on the window's thread with the task's title and its latest progress.
  std::function<void(const std::string& title, const RunProgress& progress)> on_progress;

 private:
  struct Task;
  void end_task();

  std::unique_ptr<Task> task_;
};

}  // namespace kv::qt

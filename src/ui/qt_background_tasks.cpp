#include "ui/qt_background_tasks.h"

#include <QMetaObject>
#include <QPointer>
#include <mutex>

namespace kv::qt {

namespace {

// The latest progress report of a task, and whether a call to show it is on its way.
struct PendingProgress {
  std::mutex mutex;
  RunProgress latest;
  bool is_posted = false;
};

}  // namespace

struct QtBackgroundTasks::Task {
  std::string title;
  std::unique_ptr<RunControl> control;
  std::function<void(bool)> finish;
  std::function<void(const RunProgress&)> show_progress;
  std::thread worker;
};

QtBackgroundTasks::QtBackgroundTasks(QObject* parent) : QObject(parent) {}

QtBackgroundTasks::~QtBackgroundTasks() {
  if (!task_) return;
  task_->control->request_stop();
  if (task_->worker.joinable()) task_->worker.join();
}

void QtBackgroundTasks::start(std::string title, std::function<void(const RunControl&)> work,
                              std::function<void(bool stopped)> finish,
                              std::function<void(const RunProgress&)> show_progress) {
  if (task_) return;
  task_ = std::make_unique<Task>();
  task_->title = std::move(title);
  task_->finish = std::move(finish);
  task_->show_progress = std::move(show_progress);
  // Progress reports cross to the window's thread; one that arrives after the task ended
  // finds no task and is dropped. Reports coalesce: while one waits to be shown, a newer one
  // replaces it, so work that reports at every step (a fit) cannot flood the event loop.
  QPointer<QtBackgroundTasks> self(this);
  auto pending = std::make_shared<PendingProgress>();
  task_->control = std::make_unique<RunControl>([self, pending](const RunProgress& progress) {
    {
      const std::lock_guard<std::mutex> lock(pending->mutex);
      pending->latest = progress;
      if (pending->is_posted) return;
      pending->is_posted = true;
    }
    QMetaObject::invokeMethod(
        self.data(),
        [self, pending] {
          RunProgress latest;
          {
            const std::lock_guard<std::mutex> lock(pending->mutex);
            latest = pending->latest;
            pending->is_posted = false;
          }
          if (!self || !self->task_) return;
          if (self->task_->show_progress) self->task_->show_progress(latest);
          if (self->on_progress) self->on_progress(self->task_->title, latest);
        },
        Qt::QueuedConnection);
  });
  if (on_busy) on_busy(true);
  const RunControl* control = task_->control.get();
  task_->worker = std::thread([this, work = std::move(work), control] {
    work(*control);
    QMetaObject::invokeMethod(
        this, [this] { end_task(); }, Qt::QueuedConnection);
  });
}

void QtBackgroundTasks::stop() {
  if (task_) task_->control->request_stop();
}

void QtBackgroundTasks::end_task() {
  std::unique_ptr<Task> task = std::move(task_);
  if (!task) return;
  task->worker.join();
  const bool stopped = task->control->stop_requested();
  if (on_busy) on_busy(false);
  task->finish(stopped);
}

}  // namespace kv::qt

#include "ui/qt_background_tasks.h"

#include <QMetaObject>
#include <QPointer>

namespace kv::qt {

struct QtBackgroundTasks::Task {
  std::string title;
  std::unique_ptr<RunControl> control;
  std::function<void(bool)> finish;
  std::thread worker;
};

QtBackgroundTasks::QtBackgroundTasks(QObject* parent) : QObject(parent) {}

QtBackgroundTasks::~QtBackgroundTasks() {
  if (!task_) return;
  task_->control->request_stop();
  if (task_->worker.joinable()) task_->worker.join();
}

void QtBackgroundTasks::start(std::string title, std::function<void(const RunControl&)> work,
                              std::function<void(bool stopped)> finish) {
  if (task_) return;
  task_ = std::make_unique<Task>();
  task_->title = std::move(title);
  task_->finish = std::move(finish);
  // Progress reports cross to the window's thread; one that arrives after the task ended
  // finds no task and is dropped.
  QPointer<QtBackgroundTasks> self(this);
  task_->control = std::make_unique<RunControl>([self](const RunProgress& progress) {
    QMetaObject::invokeMethod(
        self.data(),
        [self, progress] {
          if (self && self->task_ && self->on_progress) {
            self->on_progress(self->task_->title, progress);
          }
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

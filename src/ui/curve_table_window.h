// The window of the data table: the measured, simulated and previous curves as columns of
// numbers, read-only, and a Copy button that puts the whole table on the clipboard as
// tab-separated text (a spreadsheet takes it as it is).
#pragma once

#include <QString>

#include "ui_port/ui_port.h"

class QAbstractTableModel;
class QTableView;
class QWidget;

namespace kv::qt {

class PanelWindow;

class CurveTableWindow {
 public:
  explicit CurveTableWindow(QWidget* owner);
  // Shows the window with this table.
  void show(TableContent table);
  // Shows the new table when the window is open.
  void update(TableContent table);
  bool is_open() const;
  // Puts the table on the clipboard; returns the text put there.
  QString copy_to_clipboard() const;
  PanelWindow* window() const { return window_; }
  QTableView* view() const { return view_; }

 private:
  PanelWindow* window_;
  QTableView* view_;
  QAbstractTableModel* model_;
};

}  // namespace kv::qt

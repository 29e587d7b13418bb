// The narrow interfaces through which the core talks to the user interface: the console,
// popups, panel fields, the two graphs and the event pump. The desktop program implements
// them with Qt; tests implement them with recorders.
#pragma once

#include <memory>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph_port/graph.h"
#include "ui_port/background_tasks.h"
#include "ui_port/controls.h"

namespace kv {

// Receives diagnostic lines, exactly as written (line ends included).
class Console {
 public:
  virtual ~Console() = default;
  virtual void print(std::string_view text) = 0;
};

struct FileDialogRequest {
  std::string start_directory;
  std::string default_pattern;  // e.g. "*.def"
  std::string patterns;         // e.g. "*.def;*.par;param*.*"
  std::string title;
  bool is_save = false;
};

class Popups {
 public:
  virtual ~Popups() = default;
  virtual void message(std::string_view title, std::string_view text) = 0;
  virtual bool confirm(std::string_view title, std::string_view text) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> select_file(const FileDialogRequest& request) = 0;
  // The answer, or nothing when the user cancelled.
  virtual std::optional<std::string> prompt(std::string_view title, std::string_view message,
                                            int max_length) = 0;
  // A question answered by one of `answers` or by Cancel: the index of the answer chosen, or
  // nothing when the user cancelled. Asked as a yes/no confirmation (yes: the first answer,
  // no: the second) where a user interface offers nothing better.
  virtual std::optional<int> choose(std::string_view title, std::string_view text,
                                    const std::vector<std::string>& answers) {
    return confirm(title, text) ? 0 : (answers.size() > 1 ? 1 : 0);
  }
};

// What a table control shows: column titles and rows of text cells. A row may carry a check box
// in its first cell (the user's toggle commits the control) and be flagged (shown marked).
struct TableRow {
  std::vector<std::string> cells;
  std::optional<bool> checked;  // nothing: no check box
  bool is_flagged = false;
  std::string note;  // shown when pointing at a flagged row
};
struct TableContent {
  std::vector<std::string> headers;
  std::vector<TableRow> rows;
};

// The system's clipboard: text put there can be pasted into other programs.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void set_text(std::string_view text) = 0;
};

// Values, dimming and visibility of panel controls; showing, hiding and printing panels.
class Panels {
 public:
  virtual ~Panels() = default;
  virtual double get_number(Ctl control) const = 0;
  virtual void set_number(Ctl control, double value) = 0;
  virtual int get_int(Ctl control) const = 0;
  virtual void set_int(Ctl control, int value) = 0;
  virtual std::string get_text(Ctl control) const = 0;
  virtual void set_text(Ctl control, std::string_view text) = 0;
  virtual void append_line(Ctl control, std::string_view line) = 0;
  virtual void set_dimmed(Ctl control, bool dimmed) = 0;
  virtual void set_visible(Ctl control, bool visible) = 0;
  virtual void set_menu_dimmed(MenuItem item, bool dimmed) = 0;
  virtual void show_panel(PanelId panel) = 0;
  virtual void hide_panel(PanelId panel) = 0;
  virtual void print_panel(PanelId panel) = 0;
  virtual void set_table(Ctl control, const TableContent& table) = 0;
  // The check boxes of a table's rows, in row order (false for a row without one).
  virtual std::vector<bool> get_checks(Ctl control) const = 0;
  // The graph of a plot control; nullptr when the control is no plot.
  virtual Graph* graph(Ctl control) = 0;
  // Dims or undims the item of a selector that carries `value` (the selector stays usable).
  virtual void set_choice_dimmed(Ctl /*control*/, int /*value*/, bool /*dimmed*/) {}
};

// Lets a long computation keep the window alive.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void process_pending() = 0;
};

struct KeptFits;

// Everything the core needs of the user interface, handed to every operation that uses it.
struct Ui {
  Console& console;
  Popups& popups;
  Panels& panels;
  Graph& main_graph;
  Graph& profile_graph;
  EventPump& events;
  // Where solver runs go; without it they run at once on the caller's thread.
  BackgroundTasks* tasks = nullptr;
  // Where copied results go; without it nothing can be copied.
  Clipboard* clipboard = nullptr;
  // The fits of this window's session, made by the commands at their first fit.
  std::shared_ptr<KeptFits> kept_fits;
};

}  // namespace kv

// In-memory implementations of the user-interface interfaces: panels that hold their values,
// a graph that records what it is asked to draw, a console that collects its lines, popups
// that answer from a script, and an event pump that counts. The command line runs the core
// on them; tests use them to check what the core showed.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graph_port/recording_graph.h"
#include "ui_port/ui_port.h"

namespace kv {

class MemoryPanels final : public Panels {
 public:
  double get_number(Ctl control) const override;
  void set_number(Ctl control, double value) override;
  int get_int(Ctl control) const override;
  void set_int(Ctl control, int value) override;
  std::string get_text(Ctl control) const override;
  void set_text(Ctl control, std::string_view text) override;
  void append_line(Ctl control, std::string_view line) override;
  void set_dimmed(Ctl control, bool dimmed) override;
  void set_visible(Ctl control, bool visible) override;
  void set_menu_dimmed(MenuItem item, bool dimmed) override;
  void show_panel(PanelId panel) override;
  void hide_panel(PanelId panel) override;
  void print_panel(PanelId panel) override;
  void set_table(Ctl control, const TableContent& table) override;
  std::vector<bool> get_checks(Ctl control) const override;
  Graph* graph(Ctl control) override;
  void set_choice_dimmed(Ctl control, int value, bool dimmed) override;

  // Checks or unchecks the box of a table row, as a user's toggle does (without the commit).
  void set_check(Ctl control, std::size_t row, bool checked);
  const TableContent& table(Ctl control) const;
  // The recording graph of a plot control (created when first asked for).
  RecordingGraph& recording_graph(Ctl control) { return graphs_[control]; }

  bool is_dimmed(Ctl control) const { return dimmed_.contains(control); }
  bool is_choice_dimmed(Ctl control, int value) const {
    return dimmed_choices_.contains({control, value});
  }
  bool is_visible(Ctl control) const { return !hidden_.contains(control); }
  bool is_menu_dimmed(MenuItem item) const { return dimmed_menu_.contains(item); }
  bool is_shown(PanelId panel) const { return shown_.contains(panel); }
  const std::vector<PanelId>& printed() const { return printed_; }
  const std::vector<std::string>& lines(Ctl control) const;

 private:
  std::map<Ctl, double> numbers_;
  std::map<Ctl, std::string> texts_;
  std::map<Ctl, std::vector<std::string>> lines_;
  std::map<Ctl, TableContent> tables_;
  std::map<Ctl, RecordingGraph> graphs_;
  std::set<Ctl> dimmed_;
  std::set<std::pair<Ctl, int>> dimmed_choices_;
  std::set<Ctl> hidden_;
  std::set<MenuItem> dimmed_menu_;
  std::set<PanelId> shown_;
  std::vector<PanelId> printed_;
};

class RecordingConsole final : public Console {
 public:
  // echo: also write every line to this callback (the command line passes stdout).
  explicit RecordingConsole(std::function<void(std::string_view)> echo = {})
      : echo_(std::move(echo)) {}
  void print(std::string_view text) override;
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::function<void(std::string_view)> echo_;
  std::string text_;
};

struct PopupMessage {
  std::string title, text;
};

// Popups that record every message and answer from queues; an empty queue means "cancel"
// (or "no" for a confirmation).
class ScriptedPopups final : public Popups {
 public:
  void message(std::string_view title, std::string_view text) override;
  bool confirm(std::string_view title, std::string_view text) override;
  std::optional<std::string> select_file(const FileDialogRequest& request) override;
  std::optional<std::string> prompt(std::string_view title, std::string_view message,
                                    int max_length) override;
  std::optional<int> choose(std::string_view title, std::string_view text,
                            const std::vector<std::string>& answers) override;

  std::deque<bool> confirm_answers;
  std::deque<std::optional<int>> choice_answers;  // empty: cancelled
  std::deque<std::optional<std::string>> file_answers;
  std::deque<std::optional<std::string>> prompt_answers;

  const std::vector<PopupMessage>& messages() const { return messages_; }
  const std::vector<PopupMessage>& confirmations() const { return confirmations_; }
  const std::vector<FileDialogRequest>& file_requests() const { return file_requests_; }
  const std::vector<PopupMessage>& prompts() const { return prompts_; }
  const std::vector<PopupMessage>& choices() const { return choices_; }

 private:
  std::vector<PopupMessage> messages_, confirmations_, prompts_, choices_;
  std::vector<FileDialogRequest> file_requests_;
};

// A clipboard that keeps what was put there last.
class MemoryClipboard final : public Clipboard {
 public:
  void set_text(std::string_view text) override { text_ = text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

class CountingEventPump final : public EventPump {
 public:
  void process_pending() override {
    ++count_;
    if (on_process) on_process(count_);
  }
  int count() const { return count_; }
  // Called at every processing of pending events with the running count (a test can press
  // Stop from here).
  std::function<void(int)> on_process;

 private:
  int count_ = 0;
};

// A complete in-memory user interface.
struct MemoryUi {
  MemoryPanels panels;
  RecordingGraph main_graph;
  RecordingGraph profile_graph;
  RecordingConsole console;
  ScriptedPopups popups;
  CountingEventPump events;
  MemoryClipboard clipboard;

  MemoryUi() = default;
  explicit MemoryUi(std::function<void(std::string_view)> console_echo)
      : console(std::move(console_echo)) {}
  MemoryUi(const MemoryUi&) = delete;
  MemoryUi& operator=(const MemoryUi&) = delete;

  Ui ui() {
    return Ui{console, popups, panels, main_graph, profile_graph, events, nullptr, &clipboard, {}};
  }
};

}  // namespace kv

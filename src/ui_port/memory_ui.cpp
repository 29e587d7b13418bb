/*
 * Keeps what a user interface would show in ordinary containers, so the core can run without a
 * window and its output can be read back. Panel setters write into maps and sets keyed by control,
 * and the getters read the same containers, with defaults for controls never set. Popups that
 * expect an answer first log the question and then take the front of a queue, so answers must be
 * queued beforehand, in the order the questions of that kind will come.
 */
#include "ui_port/memory_ui.h"

#include <cmath>

namespace kv {

// Looks up with find, so reading an unset control gives 0 without creating an entry.
double MemoryPanels::get_number(Ctl control) const {
  const auto it = numbers_.find(control);
  return it == numbers_.end() ? 0.0 : it->second;
}
void MemoryPanels::set_number(Ctl control, double value) { numbers_[control] = value; }
// Integers and doubles share numbers_, so a value stored by set_number can be read here, rounded
// to nearest with halves away from zero: 2.5 gives 3, -2.5 gives -3.
int MemoryPanels::get_int(Ctl control) const {
  return static_cast<int>(std::lround(get_number(control)));
}
void MemoryPanels::set_int(Ctl control, int value) { numbers_[control] = value; }
std::string MemoryPanels::get_text(Ctl control) const {
  const auto it = texts_.find(control);
  return it == texts_.end() ? std::string() : it->second;
}
void MemoryPanels::set_text(Ctl control, std::string_view text) {
  texts_[control] = std::string(text);
}
void MemoryPanels::append_line(Ctl control, std::string_view line) {
  lines_[control].emplace_back(line);
}
void MemoryPanels::set_dimmed(Ctl control, bool dimmed) {
  if (dimmed) {
    dimmed_.insert(control);
  } else {
    dimmed_.erase(control);
  }
}
void MemoryPanels::set_choice_dimmed(Ctl control, int value, bool dimmed) {
  if (dimmed) {
    dimmed_choices_.insert({control, value});
  } else {
    dimmed_choices_.erase({control, value});
  }
}
// Only hidden controls are stored, so a control never touched counts as visible.
void MemoryPanels::set_visible(Ctl control, bool visible) {
  if (visible) {
    hidden_.erase(control);
  } else {
    hidden_.insert(control);
  }
}
void MemoryPanels::set_menu_dimmed(MenuItem item, bool dimmed) {
  if (dimmed) {
    dimmed_menu_.insert(item);
  } else {
    dimmed_menu_.erase(item);
  }
}
void MemoryPanels::show_panel(PanelId panel) { shown_.insert(panel); }
void MemoryPanels::hide_panel(PanelId panel) { shown_.erase(panel); }
void MemoryPanels::print_panel(PanelId panel) { printed_.push_back(panel); }
void MemoryPanels::set_table(Ctl control, const TableContent& table) { tables_[control] = table; }
std::vector<bool> MemoryPanels::get_checks(Ctl control) const {
  std::vector<bool> checks;
  // Rows without a check box still add an entry, which keeps each index equal to its row number.
  for (const TableRow& row : table(control).rows) checks.push_back(row.checked.value_or(false));
  return checks;
}
// Creates the graph on first request, so the result is never null; map nodes stay put, so the
// pointer survives later insertions.
Graph* MemoryPanels::graph(Ctl control) { return &graphs_[control]; }
void MemoryPanels::set_check(Ctl control, std::size_t row, bool checked) {
  std::vector<TableRow>& rows = tables_[control].rows;
  // A row out of range or without a check box is left alone.
  if (row < rows.size() && rows[row].checked) rows[row].checked = checked;
}
const TableContent& MemoryPanels::table(Ctl control) const {
  // Static because a reference is returned and must outlive the call.
  static const TableContent none;
  const auto it = tables_.find(control);
  return it == tables_.end() ? none : it->second;
}
const std::vector<std::string>& MemoryPanels::lines(Ctl control) const {
  static const std::vector<std::string> none;
  const auto it = lines_.find(control);
  return it == lines_.end() ? none : it->second;
}

void RecordingConsole::print(std::string_view text) {
  text_.append(text);
  if (echo_) echo_(text);
}

void ScriptedPopups::message(std::string_view title, std::string_view text) {
  messages_.push_back({std::string(title), std::string(text)});
}
bool ScriptedPopups::confirm(std::string_view title, std::string_view text) {
  confirmations_.push_back({std::string(title), std::string(text)});
  if (confirm_answers.empty()) return false;
  const bool answer = confirm_answers.front();
  confirm_answers.pop_front();
  return answer;
}
std::optional<std::string> ScriptedPopups::select_file(const FileDialogRequest& request) {
  file_requests_.push_back(request);
  if (file_answers.empty()) return std::nullopt;
  auto answer = file_answers.front();
  file_answers.pop_front();
  return answer;
}
std::optional<int> ScriptedPopups::choose(std::string_view title, std::string_view text,
                                          const std::vector<std::string>&) {
  choices_.push_back({std::string(title), std::string(text)});
  if (choice_answers.empty()) return std::nullopt;
  // A queued nullopt is a scripted cancel and uses up its place, unlike an empty queue.
  const std::optional<int> answer = choice_answers.front();
  choice_answers.pop_front();
  return answer;
}
std::optional<std::string> ScriptedPopups::prompt(std::string_view title, std::string_view message,
                                                  int max_length) {
  prompts_.push_back({std::string(title), std::string(message)});
  if (prompt_answers.empty()) return std::nullopt;
  auto answer = prompt_answers.front();
  prompt_answers.pop_front();
  // Cuts by bytes, not characters: with max_length 4, "abcdef" becomes "abcd".
  if (answer && static_cast<int>(answer->size()) > max_length) answer->resize(max_length);
  return answer;
}

}  // namespace kv

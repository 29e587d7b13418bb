// A started program on an in-memory user interface, working in a scratch directory.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "commands/dispatch.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv::testing {

class ShellTest : public ::testing::Test {
 protected:
  // Starts the program; tests that need a param.def write it first.
  void start() { start_up(state(), ui); }

  int commit(Ctl control) { return control_event(state(), ui, control, EVENT_COMMIT); }
  int right_click(Ctl control) {
    return control_event(state(), ui, control, EVENT_RIGHT_CLICK);
  }
  MenuOutcome menu(MenuItem item) { return menu_command(state(), ui, item); }

  ModelState& state() { return *state_; }
  MemoryPanels& panels() { return mui.panels; }
  ScriptedPopups& popups() { return mui.popups; }

  ScratchDir dir;  // first: start-up looks for param.def in the working directory
  std::unique_ptr<ModelState> state_ = fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();
};

inline constexpr int kControlCount = static_cast<int>(Ctl::Count);
inline Ctl control_at(int index) { return static_cast<Ctl>(index); }

// Everything the panels show, control by control, for comparing before and after an action.
struct PanelSnapshot {
  std::vector<std::tuple<double, std::string, bool, bool, std::vector<std::string>>> controls;
  std::vector<bool> panels_shown;
  std::vector<bool> menus_dimmed;
  friend bool operator==(const PanelSnapshot&, const PanelSnapshot&) = default;
};

inline PanelSnapshot snapshot(const MemoryPanels& p) {
  PanelSnapshot s;
  for (int i = 0; i < kControlCount; ++i) {
    const Ctl c = control_at(i);
    s.controls.emplace_back(p.get_number(c), p.get_text(c), p.is_dimmed(c), p.is_visible(c),
                            p.lines(c));
  }
  for (int i = 0; i <= static_cast<int>(PanelId::FitProgress); ++i) {
    s.panels_shown.push_back(p.is_shown(static_cast<PanelId>(i)));
  }
  for (int i = 0; i <= static_cast<int>(MenuItem::WoodhullFit); ++i) {
    s.menus_dimmed.push_back(p.is_menu_dimmed(static_cast<MenuItem>(i)));
  }
  return s;
}

// The bytes of the model state: an action that must change nothing leaves them all equal.
inline std::vector<unsigned char> state_bytes(const ModelState& s) {
  std::vector<unsigned char> bytes(sizeof(ModelState));
  std::memcpy(bytes.data(), &s, sizeof(ModelState));
  return bytes;
}

}  // namespace kv::testing

// What a computation has to tell the user, returned as a value: console lines and popups in
// the order they arose. The commands layer shows them; the command line prints them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kv {

struct Message {
  // Warning: a console line that the command line prints on standard error.
  enum class Kind : std::uint8_t { Console, Popup, Warning };
  Kind kind = Kind::Console;
  std::string title;  // popups only, e.g. "! Error"
  std::string text;   // console text carries its own line ends
  friend bool operator==(const Message&, const Message&) = default;
};

class Messages {
 public:
  void console(std::string text) {
    items_.push_back({Message::Kind::Console, {}, std::move(text)});
  }
  void warning(std::string text) {
    items_.push_back({Message::Kind::Warning, {}, std::move(text)});
  }
  void popup(std::string title, std::string text) {
    items_.push_back({Message::Kind::Popup, std::move(title), std::move(text)});
  }
  void append(const Messages& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
  }
  const std::vector<Message>& items() const { return items_; }
  bool empty() const { return items_.empty(); }
  bool has_popup() const {
    for (const auto& m : items_) {
      if (m.kind == Message::Kind::Popup) return true;
    }
    return false;
  }

 private:
  std::vector<Message> items_;
};

}  // namespace kv

/*
 * Passes messages on in order: popups with their title, all other kinds as console text.
 */
#include "commands/show_messages.h"

namespace kv {

void show_messages(Ui& ui, const Messages& messages) {
  for (const Message& m : messages.items()) {
    if (m.kind == Message::Kind::Popup) {
      ui.popups.message(m.title, m.text);
    } else {
      ui.console.print(m.text);
    }
  }
}

}  // namespace kv

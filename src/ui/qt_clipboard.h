// The system clipboard for the core: copied fit results go to the application's clipboard.
#pragma once

#include "ui_port/ui_port.h"

namespace kv::qt {

class QtClipboard final : public Clipboard {
 public:
  void set_text(std::string_view text) override;
};

}  // namespace kv::qt

// Compiled as part of a core library, this file must fail: the core cannot see the
// user-interface port. Compiled as part of the commands layer, it must build.
#include "ui_port/ui_port.h"

int kv_layering_probe(kv::Console& console) {
  console.print("probe\n");
  return 0;
}

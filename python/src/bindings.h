// The parts of the kestrevane module, each added by its own file.
#pragma once

#include <pybind11/pybind11.h>

namespace kv::py {

void bind_fit(pybind11::module_& m);
void bind_iv(pybind11::module_& m);
void bind_recording(pybind11::module_& m);
void bind_run(pybind11::module_& m);

}  // namespace kv::py

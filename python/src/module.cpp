// The compiled part of the kestrevane module: the command line's requests as functions taking
// Python values, returning NumPy arrays and the command line's reports.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "errors.h"
#include "params.h"

PYBIND11_MODULE(_core, m) {
  m.doc() = "Ion permeation models, fits and recordings of Kestrevane";
  m.attr("__version__") = KESTREVANE_VERSION;
  kv::py::register_errors(m);
  kv::py::bind_params(m);
  kv::py::bind_fit(m);
  kv::py::bind_iv(m);
  kv::py::bind_recording(m);
  kv::py::bind_run(m);
}

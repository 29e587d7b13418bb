// The kestrevane Python module: the command line's requests as functions returning its JSON
// reports as Python objects, with curves as NumPy arrays.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "errors.h"
#include "params.h"

PYBIND11_MODULE(_core, m) {
  m.doc() = "Ion permeation models, fits and recordings of Kestrevane";
  pybind11::register_exception<kv::py::Failure>(m, "KestrevaneError");
  kv::py::bind_params(m);
  kv::py::bind_fit(m);
  kv::py::bind_iv(m);
  kv::py::bind_recording(m);
  kv::py::bind_run(m);
}

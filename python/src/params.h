// The parameters of every model as Python sees them: a model state read from a parameter file
// (or the built-in values), its values by their parameter-file names, and the fit limits.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "state/model_state.h"

namespace kv::py {

struct Params {
  std::shared_ptr<ModelState> state = std::make_shared<ModelState>();
};

// One parameter list of a Params, by its number 1..9.
struct ParamListView {
  std::shared_ptr<ModelState> state;
  int number = 1;
};

// Reads a parameter file as the command line does; Failure with its message when the file
// cannot be read or is refused.
std::shared_ptr<ModelState> load_state(const std::string& path);

// A copy of the state of a Params, or the state read from a parameter file given by its path.
std::shared_ptr<ModelState> state_of(const pybind11::object& params);

void bind_params(pybind11::module_& m);

}  // namespace kv::py

// JSON reports as Python objects: objects as dicts (in their order), every array of numbers as
// a NumPy array (float64, or int64 when every number is whole), other arrays as lists, null as
// None.
#pragma once

#include <pybind11/pybind11.h>

#include <nlohmann/json.hpp>

namespace kv::py {

pybind11::object to_python(const nlohmann::json& json);
pybind11::object to_python(const nlohmann::ordered_json& json);

}  // namespace kv::py

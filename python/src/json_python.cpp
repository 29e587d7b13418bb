/*
 * Converts a JSON tree to Python objects by walking it recursively, choosing the Python type from
 * the type of each node. Arrays are examined as a whole first, since one element that is not a
 * number turns the result from a NumPy array into a list. One template serves both JSON types, so
 * the two public overloads cannot differ in their rules. The caller must hold the interpreter
 * lock, as each step creates Python objects.
 */
#include "json_python.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cstdint>

#include "errors.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

template <class Json>
pyb::object convert(const Json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::null:
      return pyb::none();
    case nlohmann::json::value_t::boolean:
      return pyb::bool_(json.template get<bool>());
    case nlohmann::json::value_t::number_integer:
      return pyb::int_(json.template get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return pyb::int_(json.template get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return pyb::float_(json.template get<double>());
    case nlohmann::json::value_t::string:
      return decoded(json.template get_ref<const std::string&>());
    case nlohmann::json::value_t::object: {
      pyb::dict dict;
      // A Python dict keeps insertion order, so keys come out as the JSON type iterates them:
      // sorted for json, as inserted for ordered_json.
      for (const auto& [key, value] : json.items()) dict[pyb::str(key)] = convert(value);
      return dict;
    }
    case nlohmann::json::value_t::array: {
      // all_of is true for an empty array, so emptiness is tested apart and [] becomes an empty
      // list. [1.5, null] becomes the list [1.5, None].
      const bool numbers =
          !json.empty() &&
          std::all_of(json.begin(), json.end(), [](const Json& v) { return v.is_number(); });
      if (numbers) {
        // Signed and unsigned numbers both count as whole: [1, 2] becomes int64, while [1, 2.5]
        // becomes float64 with 1.0 and 2.5.
        const bool whole = std::all_of(json.begin(), json.end(),
                                       [](const Json& v) { return v.is_number_integer(); });
        if (whole) {
          pyb::array_t<std::int64_t> array(static_cast<pyb::ssize_t>(json.size()));
          auto out = array.mutable_unchecked<1>();
          for (std::size_t i = 0; i < json.size(); ++i) {
            out(static_cast<pyb::ssize_t>(i)) = json[i].template get<std::int64_t>();
          }
          return array;
        }
        pyb::array_t<double> array(static_cast<pyb::ssize_t>(json.size()));
        auto out = array.mutable_unchecked<1>();
        for (std::size_t i = 0; i < json.size(); ++i) {
          out(static_cast<pyb::ssize_t>(i)) = json[i].template get<double>();
        }
        return array;
      }
      pyb::list list;
      for (const auto& value : json) list.append(convert(value));
      return list;
    }
    default:
      return pyb::none();
  }
}

}  // namespace

pyb::object to_python(const nlohmann::json& json) { return convert(json); }
pyb::object to_python(const nlohmann::ordered_json& json) { return convert(json); }

}  // namespace kv::py

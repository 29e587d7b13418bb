// The errors the module raises, each with a message that may hold a file name in the file
// system's bytes (decoded for Python as the os module decodes names, with surrogate escapes).
//   Failure: what the command line reports with exit status 1 (a file that is read but cannot
//            be used, a fit that cannot start): kestrevane.KestrevaneError.
//   Usage:   a malformed request (the command line's usage errors): ValueError.
//   WrongType: an argument of the wrong kind: TypeError naming the argument.
#pragma once

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

namespace kv::py {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Usage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WrongType : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text from C++ (UTF-8, or a file name's bytes) as a Python str.
pybind11::str decoded(const std::string& text);

// Registers kestrevane.KestrevaneError and the translation of the errors above.
void register_errors(pybind11::module_& m);

}  // namespace kv::py

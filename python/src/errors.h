// Failures the command line reports with exit status 1 (a file that cannot be read or used, a
// fit that cannot start): raised in Python as kestrevane.KestrevaneError with the same message.
// Malformed requests (the command line's usage errors) are raised as ValueError.
#pragma once

#include <stdexcept>

namespace kv::py {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kv::py

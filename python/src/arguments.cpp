/*
 * Turns Python arguments into checked C++ values, throwing WrongType for a wrong kind and Usage
 * for a value outside its range, with the argument name passed in as the start of the message. The
 * optional forms map None to an empty optional and hand other values to the strict form. Paths
 * become file system bytes through os.fsencode and return to text through decoded. The functions
 * keep no state between calls, but they use the Python C API, so the caller must hold the GIL.
 */
#include "arguments.h"

#include <fcntl.h>
#include <pybind11/numpy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "errors.h"

namespace kv::py {

namespace pyb = pybind11;

namespace {

std::string type_name(pyb::handle value) {
  return pyb::str(pyb::type::handle_of(value).attr("__name__")).cast<std::string>();
}

[[noreturn]] void wrong_type(pyb::handle value, const std::string& name, const char* wanted) {
  throw WrongType(name + " takes " + wanted + ", not " + type_name(value));
}

bool is_text(pyb::handle value) { return PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()); }

}  // namespace

double number_argument(pyb::handle value, const std::string& name) {
  if (is_text(value) || !PyNumber_Check(value.ptr())) wrong_type(value, name, "a number");
  const double number = PyFloat_AsDouble(value.ptr());
  // -1.0 is both a legal value and the error return of PyFloat_AsDouble; only the pending
  // exception tells them apart. A complex number passes PyNumber_Check and is refused here.
  if (number == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    wrong_type(value, name, "a real number");
  }
  if (!std::isfinite(number)) {
    throw Usage(name + " takes a finite number, not " + pyb::repr(value).cast<std::string>());
  }
  return number;
}

std::optional<double> optional_number(pyb::handle value, const std::string& name) {
  if (value.is_none()) return std::nullopt;
  return number_argument(value, name);
}

long long whole_argument(pyb::handle value, const std::string& name) {
  // A float such as 2.0 is refused rather than truncated, while a bool passes as 0 or 1 because it
  // has an index value.
  if (is_text(value) || PyFloat_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
    wrong_type(value, name, "a whole number");
  }
  int overflow = 0;
  const pyb::object index = pyb::reinterpret_steal<pyb::object>(PyNumber_Index(value.ptr()));
  if (!index) throw pyb::error_already_set();
  // Overflow is reported through the flag without a Python exception, so a plain -1 needs no
  // further test.
  const long long whole = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0) throw Usage(name + " is out of range");
  return whole;
}

std::optional<int> optional_whole(pyb::handle value, const std::string& name) {
  if (value.is_none()) return std::nullopt;
  const long long whole = whole_argument(value, name);
  // The test comes before the cast: 2147483648 fits a long long but would not survive the
  // narrowing to int.
  if (whole < INT32_MIN || whole > INT32_MAX) throw Usage(name + " is out of range");
  return static_cast<int>(whole);
}

std::string text_argument(pyb::handle value, const std::string& name) {
  if (!PyUnicode_Check(value.ptr())) wrong_type(value, name, "a str");
  return value.cast<std::string>();
}

std::optional<std::string> optional_text(pyb::handle value, const std::string& name) {
  if (value.is_none()) return std::nullopt;
  return text_argument(value, name);
}

std::vector<double> number_column(pyb::handle value, const std::string& name) {
  if (is_text(value)) wrong_type(value, name, "a sequence of numbers");
  // Integers and other numeric types are converted to double, and a strided slice is copied into
  // contiguous storage, which the flat pointer range at the end relies on.
  auto array = pyb::array_t<double, pyb::array::c_style | pyb::array::forcecast>::ensure(value);
  if (!array) {
    PyErr_Clear();
    wrong_type(value, name, "a sequence of numbers");
  }
  // A single number converts to an array of 0 dimensions and is refused here.
  if (array.ndim() != 1) {
    throw WrongType(name + " takes a one-dimensional sequence of numbers, not one of " +
                    std::to_string(array.ndim()) + " dimensions");
  }
  return {array.data(), array.data() + array.size()};
}

std::vector<std::string> names_argument(pyb::handle value, const std::string& name) {
  if (value.is_none()) return {};
  // A str is itself iterable, so it is taken first; "a,b" stays one element and is not split here.
  if (PyUnicode_Check(value.ptr())) return {value.cast<std::string>()};
  if (!pyb::isinstance<pyb::iterable>(value) || PyBytes_Check(value.ptr())) {
    wrong_type(value, name, "a name or a sequence of names");
  }
  std::vector<std::string> names;
  for (const pyb::handle item : value) names.push_back(text_argument(item, name));
  return names;
}

bool is_path(pyb::handle value) {
  return is_text(value) || pyb::hasattr(value, "__fspath__");
}

std::string path_argument(pyb::handle value, const std::string& name) {
  if (!is_path(value)) wrong_type(value, name, "a path (str, bytes or os.PathLike)");
  const pyb::object os = pyb::module_::import("os");
  return os.attr("fsencode")(value).cast<std::string>();
}

pyb::str path_text(const std::string& path) { return decoded(path); }

void require_readable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct stat status {};
    // Opening a directory read-only succeeds on POSIX systems, so the type has to be asked for
    // separately.
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) error = EISDIR;
    ::close(fd);
  }
  if (error == 0) return;
  // PyErr_SetFromErrnoWithFilenameObject reads errno to choose the OSError subclass, ENOENT giving
  // FileNotFoundError, so the saved code is put back after fstat and close may have changed it.
  errno = error;
  const pyb::str filename = path_text(path);
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename.ptr());
  throw pyb::error_already_set();
}

}  // namespace kv::py

/*
 * Carries C++ exceptions into Python. register_errors installs a translator that rethrows the
 * caught exception, matches it against the module's three error types and sets the Python
 * exception with a message built by decoded. Other exception types leave the handler and pass to
 * the next translator.
 */
#include "errors.h"

namespace kv::py {

namespace pyb = pybind11;

pyb::str decoded(const std::string& text) {
  PyObject* str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                       "surrogateescape");
  if (str == nullptr) throw pyb::error_already_set();
  return pyb::reinterpret_steal<pyb::str>(str);
}

namespace {

// The message is decoded beforehand because PyErr_SetString would decode it as strict UTF-8 and
// fail on some file names.
void raise(PyObject* type, const char* what) {
  const pyb::str message = decoded(what);
  PyErr_SetObject(type, message.ptr());
}

}  // namespace

void register_errors(pyb::module_& m) {
  // Static, so that the captureless translator can still use it after this function returns.
  static pyb::exception<Failure> failure(m, "KestrevaneError");
  failure.doc() =
      "A file that was read but cannot be used, or a request that cannot be carried out with "
      "these values; the message is the command line's.";
  pyb::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const Failure& e) {
      raise(failure.ptr(), e.what());
    } catch (const Usage& e) {
      raise(PyExc_ValueError, e.what());
    } catch (const WrongType& e) {
      raise(PyExc_TypeError, e.what());
    }
  });
}

}  // namespace kv::py

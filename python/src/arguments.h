// Python arguments taken as C++ values. Each refuses what it cannot take with the argument's
// name: a value of the wrong kind raises TypeError, a number that is not finite ValueError.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

namespace kv::py {

// A finite number (int, float or a NumPy scalar; not text).
double number_argument(pybind11::handle value, const std::string& name);
std::optional<double> optional_number(pybind11::handle value, const std::string& name);

// A whole number (int or a NumPy integer; not a float or text).
long long whole_argument(pybind11::handle value, const std::string& name);
std::optional<int> optional_whole(pybind11::handle value, const std::string& name);

std::string text_argument(pybind11::handle value, const std::string& name);
std::optional<std::string> optional_text(pybind11::handle value, const std::string& name);

// A one-dimensional sequence of numbers as float64 values (they need not be finite).
std::vector<double> number_column(pybind11::handle value, const std::string& name);

// Names given as "a,b" or as a sequence of names; none for None.
std::vector<std::string> names_argument(pybind11::handle value, const std::string& name);

// A path given as str, bytes or os.PathLike, as the file system's bytes.
bool is_path(pybind11::handle value);
std::string path_argument(pybind11::handle value, const std::string& name);

// A path as Python shows it: str, with undecodable bytes as surrogate escapes.
pybind11::str path_text(const std::string& path);

// Raises the OSError of a file that cannot be opened for reading (FileNotFoundError,
// PermissionError, IsADirectoryError), with the path as its filename.
void require_readable(const std::string& path);

}  // namespace kv::py

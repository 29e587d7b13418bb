// Argument vectors for the option fuzz targets: the input bytes split at NUL bytes into at
// most 64 arguments, after the subcommand's name, as a shell would pass them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::fuzz {

struct Arguments {
  std::vector<std::string> texts;
  std::vector<const char*> argv;  // texts, after the subcommand's name
  int argc() const { return static_cast<int>(argv.size()); }
};

inline Arguments arguments_of(const std::uint8_t* data, std::size_t size, const char* command) {
  constexpr std::size_t kMaxArguments = 64;
  Arguments a;
  std::string current;
  for (std::size_t i = 0; i < size && a.texts.size() < kMaxArguments; ++i) {
    if (data[i] == 0) {
      a.texts.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty() && a.texts.size() < kMaxArguments) a.texts.push_back(current);
  a.argv.push_back(command);
  for (const std::string& text : a.texts) a.argv.push_back(text.c_str());
  return a;
}

}  // namespace kv::fuzz

// s3noftv2: computes the current-voltage curve of the two-ion 2-barrier 1-site model from
// thedat.dat, icons.dat and oithe.dat in the working directory and writes othe1.dat there.
#include <filesystem>
#include <iostream>

#include "s3noftv2/barrier_files.h"

int main() { return kv::barrier::run_s3noftv2(std::filesystem::current_path(), std::cerr); }

// e^x and e^x - 1 of whole arrays, through the C library's vector versions where it has them
// (four values per call on processors with AVX2, two on any other x86-64), else one by one.
// Each value is within a few units in the last place of std::exp / std::expm1.
#pragma once

#include <cstddef>

namespace kv::pnp {

// out[i] = e^in[i] for i < count; `in` and `out` may be the same array.
void exp_array(const double* in, double* out, std::size_t count);
// out[i] = e^in[i] - 1, accurate for small in[i] too; `in` and `out` may be the same array.
void expm1_array(const double* in, double* out, std::size_t count);

}  // namespace kv::pnp

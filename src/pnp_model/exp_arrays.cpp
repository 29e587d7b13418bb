// The vector versions are glibc's libmvec functions, called by their vector-ABI names; libm
// links libmvec in as needed. Which width is used is decided once, from the processor.
#include "pnp_model/exp_arrays.h"

#include <cmath>

#if defined(__x86_64__) && defined(__GLIBC__) && defined(__GNUC__) && !defined(__clang__)
#include <features.h>
#if __GLIBC_PREREQ(2, 35)  // the first glibc with a vector expm1
#define KV_HAS_LIBMVEC 1
#endif
#endif

#ifdef KV_HAS_LIBMVEC
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")
extern "C" {
__m128d _ZGVbN2v_exp(__m128d);
__m128d _ZGVbN2v_expm1(__m128d);
__m256d _ZGVdN4v_exp(__m256d);
__m256d _ZGVdN4v_expm1(__m256d);
}
#pragma GCC pop_options
#endif

namespace kv::pnp {
namespace {

#ifdef KV_HAS_LIBMVEC
// Whole vectors, then the rest padded into one more vector, so that every value goes through
// the same function.
template <__m128d (*f)(__m128d)>
void map_sse2(const double* in, double* out, std::size_t count) {
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) _mm_storeu_pd(out + i, f(_mm_loadu_pd(in + i)));
  if (i < count) {
    const __m128d rest = f(_mm_set_pd(0.0, in[i]));
    out[i] = _mm_cvtsd_f64(rest);
  }
}

template <__m256d (*f)(__m256d)>
__attribute__((target("avx2"))) void map_avx2(const double* in, double* out, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) _mm256_storeu_pd(out + i, f(_mm256_loadu_pd(in + i)));
  if (i < count) {
    alignas(32) double buffer[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t k = i; k < count; ++k) buffer[k - i] = in[k];
    _mm256_store_pd(buffer, f(_mm256_load_pd(buffer)));
    for (std::size_t k = i; k < count; ++k) out[k] = buffer[k - i];
  }
}

using ArrayMap = void (*)(const double*, double*, std::size_t);

bool has_avx2() {
  static const bool answer = __builtin_cpu_supports("avx2");
  return answer;
}
#endif

}  // namespace

void exp_array(const double* in, double* out, std::size_t count) {
#ifdef KV_HAS_LIBMVEC
  static const ArrayMap map = has_avx2() ? map_avx2<_ZGVdN4v_exp> : map_sse2<_ZGVbN2v_exp>;
  map(in, out, count);
#else
  for (std::size_t i = 0; i < count; ++i) out[i] = std::exp(in[i]);
#endif
}

void expm1_array(const double* in, double* out, std::size_t count) {
#ifdef KV_HAS_LIBMVEC
  static const ArrayMap map = has_avx2() ? map_avx2<_ZGVdN4v_expm1> : map_sse2<_ZGVbN2v_expm1>;
  map(in, out, count);
#else
  for (std::size_t i = 0; i < count; ++i) out[i] = std::expm1(in[i]);
#endif
}

}  // namespace kv::pnp

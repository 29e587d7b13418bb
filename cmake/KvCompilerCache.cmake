# Every compilation goes through ccache when it is installed. Paths below the checkout are
# hashed relative to it and the build folder is left out of the hash, so a second checkout on
# the same machine (or the fuzz build inside this one) rebuilds from the cache. The
# sloppiness lets ccache cache objects compiled against a precompiled header.
# The cache folder is CCACHE_DIR at configure time, else ~/.cache/kestrevane-ccache.
option(KESTREVANE_CCACHE "Compile through ccache when it is installed" ON)
find_program(KV_CCACHE_PROGRAM ccache)
if(KESTREVANE_CCACHE AND KV_CCACHE_PROGRAM)
  if(DEFINED ENV{CCACHE_DIR} AND NOT "$ENV{CCACHE_DIR}" STREQUAL "")
    set(kv_ccache_dir "$ENV{CCACHE_DIR}")
  else()
    set(kv_ccache_dir "$ENV{HOME}/.cache/kestrevane-ccache")
  endif()
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env "CCACHE_DIR=${kv_ccache_dir}" "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_PCH_EXTSUM=1
      ${KV_CCACHE_PROGRAM})
endif()

# GCC's precompiled headers differ from build to build even from the same input, so ccache
# would miss every object compiled against one in a new checkout. It compares, instead of the
# precompiled header, the checksum file beside it (pch_external_checksum), which
# kv_pch_checksum(TARGET TEXT) writes at configure time from what goes into the header: the
# compiler and its version, the flags, and TEXT (the headers and their package versions).
function(kv_pch_checksum target text)
  if(NOT KESTREVANE_CCACHE OR NOT KV_CCACHE_PROGRAM)
    return()
  endif()
  get_directory_property(options COMPILE_OPTIONS)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  # The checkout's own path (in the prefix map of __FILE__) is left out: every checkout of the
  # same sources shares the sum.
  string(REPLACE "${PROJECT_SOURCE_DIR}" "<checkout>" options "${options}")
  string(SHA256 sum "${CMAKE_CXX_COMPILER} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_CXX_STANDARD} \
${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}} ${options} ${text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx.gch.sum "${sum}\n")
endfunction()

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
      ${KV_CCACHE_PROGRAM})
endif()

# kv_unity_build(TARGET): the target's sources compiled in batches of
# KESTREVANE_UNITY_BATCH_SIZE files per translation unit, so that the shared headers are
# parsed once per batch instead of once per file. Names in anonymous namespaces must therefore
# differ between the files of one target.
option(KESTREVANE_UNITY_BUILD "Compile the libraries, the command line and the tests in batches" ON)
# 8, measured with bench/build/unity_batches.sh (cold builds without the compiler cache, 2 cores):
# 529, 402, 397 and 366 s of CPU at batches of 4, 8, 16 and 32, while a library's edited source
# rebuilds in 6 s at 8 against 23-24 s at 16 or 32.
set(KESTREVANE_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per batch of a unity build")
function(kv_unity_build target)
  if(KESTREVANE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${KESTREVANE_UNITY_BATCH_SIZE})
  endif()
endfunction()

# kv_library(NAME DEPS a b c): a core library made of every .cpp file in the current folder.
# A folder with no source yet gives an interface library, so the tree always configures.
function(kv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    kv_unity_build(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

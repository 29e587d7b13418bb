# The PNP solver's expected-output tests (dopnp_program_test.cpp) start the dopnp executable from
# KV_BIN_DIR in a scratch directory, so it is built before its tests; test_support.h reaches
# into src/.
if(TARGET dopnp_tests AND TARGET dopnp)
  add_dependencies(dopnp_tests dopnp)
  target_include_directories(dopnp_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
endif()

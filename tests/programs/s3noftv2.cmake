# The barrier solver's expected-output tests start the s3noftv2 executable from KV_BIN_DIR in a
# scratch directory, so it is built before its tests; test_support.h reaches into src/.
if(TARGET s3noftv2_tests AND TARGET s3noftv2)
  add_dependencies(s3noftv2_tests s3noftv2)
  target_include_directories(s3noftv2_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
endif()

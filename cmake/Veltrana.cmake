# Shared build helpers.

# veltrana_library(NAME <target> SOURCES ... [LIBS ...])
function(veltrana_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  target_compile_definitions(${A_NAME} PUBLIC
    VELTRANA_FILE_VERSION="${VELTRANA_FILE_VERSION}"
    VELTRANA_FILE_DESCRIPTION="${VELTRANA_FILE_DESCRIPTION}")
  target_compile_options(${A_NAME} PRIVATE -Wall -Wextra)
endfunction()

# veltrana_add_test(NAME <tst_x> SOURCES ... [LIBS ...])
# One QtTest executable per area; runs headless and talks to the private test server
# whose address test.sh exports (VELTRANA_TEST_DB_*).
function(veltrana_add_test)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${A_NAME} PRIVATE Qt6::Test veltrana_testsupport ${A_LIBS})
  add_test(NAME ${A_NAME} COMMAND ${A_NAME})
  set_tests_properties(${A_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELTRANA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELTRANA_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 600)
endfunction()

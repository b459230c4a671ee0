# Give the discovered tests both labels (area and layer). Deferred to the end
# of the directory so that this file is read after the discovery's own
# include file, which defines the list of test names.
set(_zev_labels_file ${CMAKE_BINARY_DIR}/${ZEV_TEST_TARGET}_labels.cmake)
file(WRITE ${_zev_labels_file}
  "if(${ZEV_TEST_TARGET}_TESTS)\n"
  "  set_tests_properties(\${${ZEV_TEST_TARGET}_TESTS} PROPERTIES LABELS \"ui_blocks;shell\")\n"
  "endif()\n")
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
  set_property DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${_zev_labels_file})

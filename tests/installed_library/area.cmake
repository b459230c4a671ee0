# The installed library as a plug-in author meets it: installs into a
# temporary prefix, compiles every public header alone, then builds and runs
# a small program through find_package(Corehall) and through pkg-config,
# linked against the installed libCorehall.so only. Also checks that every
# symbol the sources of public headers define is exported.
zev_test_area(LAYER shell LINK shared)
add_test(NAME installed_library
  COMMAND /bin/bash ${CMAKE_CURRENT_LIST_DIR}/check_installed.sh
    ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_LIST_DIR}/consumer ${CMAKE_BINARY_DIR}/installed_library ${CMAKE_CXX_COMPILER})
set_tests_properties(installed_library PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 600 RESOURCE_LOCK cmake_install)

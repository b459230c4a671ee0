# The plug-in framework's bus-layout checks and the companion plug-ins'
# layout rules, with the AAX rows reached through the wrapper type.
zev_test_area(LAYER plugin LINK shared)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_framework)
endif()
# The folder layering of the whole tree (Corehall, framework and tracker,
# plug-ins, stand-ins, fuzzers, tests, benchmarks, and the sub-folders of
# engine/, framework/ and spatialiser/): no include runs up or sideways
# against the order tests/support/include_layers.py lists, and the product's
# files include each other from the include root; and the checker itself on
# small trees with wrong includes of its own.
add_test(NAME plugin_framework.include_layers
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/support/include_layers.py ${CMAKE_SOURCE_DIR})
add_test(NAME plugin_framework.include_layers_self_test
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/support/include_layers.py --self-test)
set_tests_properties(plugin_framework.include_layers plugin_framework.include_layers_self_test
  PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 60)

# Mixlume's processor in process against the real shell of libCorehall.so:
# pass-through, metering lag, the head-locked stem, reconfiguration, state,
# fixed answers, and the loudness of a published test signal. Also checks
# the built LV2 bundle's ports with lilv's lv2info and runs it in jalv on
# JACK's dummy backend.
zev_test_area(LAYER plugin LINK shared)
if(ZEV_TEST_TARGET)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZEV_MIXLUME_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Mixlume PkgConfig::ZEV_MIXLUME_EBUR128)
endif()
add_test(NAME mixlume_lv2_ports
  COMMAND /bin/bash ${CMAKE_CURRENT_LIST_DIR}/check_lv2_ports.sh
    $<TARGET_FILE_DIR:Mixlume_LV2> http://www.merrowin.com/plugins/mixlume 16 16)
set_tests_properties(mixlume_lv2_ports PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)
add_test(NAME mixlume_jalv
  COMMAND /bin/bash ${CMAKE_CURRENT_LIST_DIR}/check_jalv.sh
    $<TARGET_FILE_DIR:Mixlume_LV2> http://www.merrowin.com/plugins/mixlume)
set_tests_properties(mixlume_jalv PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)

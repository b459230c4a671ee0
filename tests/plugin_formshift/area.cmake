# Formshift's processor in process against the real shell and UI server of
# libCorehall.so: parameters, buses and AAX answers, preparation through the
# host layout, the page's keys seen by a joined UI client, saved state, and
# a plane wave through processBlock. Also checks the built LV2 bundle's ports.
zev_test_area(LAYER plugin LINK shared)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Formshift)
endif()
add_test(NAME formshift_lv2_ports
  COMMAND /bin/bash ${CMAKE_SOURCE_DIR}/tests/plugin_mixlume/check_lv2_ports.sh
    $<TARGET_FILE_DIR:Formshift_LV2> http://www.merrowin.com/plugins/formshift 16 16)
set_tests_properties(formshift_lv2_ports PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)

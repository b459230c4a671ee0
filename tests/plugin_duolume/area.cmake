# Duolume's processor and editor, and the placeholder editor of both
# single-instance plug-ins, in process against the real shell of
# libCorehall.so on a virtual display (the editors are drawn and written as
# PNGs to look at); the built LV2 bundle's ports and a run in jalv.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp)
endif()
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Duolume X11::X11)
endif()
add_test(NAME duolume_lv2_ports
  COMMAND /bin/bash ${CMAKE_SOURCE_DIR}/tests/plugin_mixlume/check_lv2_ports.sh
    $<TARGET_FILE_DIR:Duolume_LV2> http://www.merrowin.com/plugins/duolume 2 2)
set_tests_properties(duolume_lv2_ports PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)
add_test(NAME duolume_jalv
  COMMAND /bin/bash ${CMAKE_SOURCE_DIR}/tests/plugin_mixlume/check_jalv.sh
    $<TARGET_FILE_DIR:Duolume_LV2> http://www.merrowin.com/plugins/duolume)
set_tests_properties(duolume_jalv PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)

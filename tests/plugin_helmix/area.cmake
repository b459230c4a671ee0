# Helmix's processor in process against the real shell and UI server of
# libCorehall.so, with a JUCE message thread as a host has: parameters,
# saved state and the keys a page sees, the single-instance guard and its
# placeholder, the timer's end on a host thread, and the built LV2 bundle's
# ports and a run in jalv on JACK's dummy backend.
zev_test_area(LAYER plugin LINK shared)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Helmix)
endif()
add_test(NAME helmix_lv2_ports
  COMMAND /bin/bash ${CMAKE_SOURCE_DIR}/tests/plugin_mixlume/check_lv2_ports.sh
    $<TARGET_FILE_DIR:Helmix_LV2> http://www.merrowin.com/plugins/helmix 16 16)
set_tests_properties(helmix_lv2_ports PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)
add_test(NAME helmix_jalv
  COMMAND /bin/bash ${CMAKE_SOURCE_DIR}/tests/plugin_mixlume/check_jalv.sh
    $<TARGET_FILE_DIR:Helmix_LV2> http://www.merrowin.com/plugins/helmix)
set_tests_properties(helmix_jalv PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)
# The clock in jalv, found through a private avahi-daemon.
add_test(NAME helmix_jalv_clock
  COMMAND /bin/bash ${CMAKE_SOURCE_DIR}/tests/support/with_private_avahi.sh
    /bin/bash ${CMAKE_CURRENT_LIST_DIR}/jalv_clock.sh
    $<TARGET_FILE_DIR:Helmix_LV2> http://www.merrowin.com/plugins/helmix)
set_tests_properties(helmix_jalv_clock PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120
  RESOURCE_LOCK private_avahi SKIP_REGULAR_EXPRESSION "DNS-SD tests are skipped")

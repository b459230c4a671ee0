# Pannora's processor in process: parameters, input paths, saved state and
# the UI link, against the real shell and UI server of libCorehall.so.
# Sanitized builds check our code; the JUCE library stays plain.
zev_test_area(LAYER plugin LINK shared CHECKS asan)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Pannora)
endif()

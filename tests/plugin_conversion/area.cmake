# Formshift's audio side without JUCE against the real engine and shell of
# libCorehall.so: format tables, rotation, plane-wave truth per output type,
# stale channels, cross-order gain, rate and size changes, every accepted
# layout, allocation, threads. No JUCE here, so the sanitizer builds do not
# compile JUCE.
zev_test_area(LAYER plugin LINK shared CHECKS asan tsan)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE formshift_conversion)
endif()

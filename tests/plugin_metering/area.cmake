# The audio side of the companion plug-ins without JUCE: the lock word, the
# block gate and Mixlume's metering against the real shell in libCorehall.so.
# No JUCE here, so the sanitizer builds do not compile JUCE.
zev_test_area(LAYER plugin LINK shared CHECKS asan tsan)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE mixlume_metering)
endif()

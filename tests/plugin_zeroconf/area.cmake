# The DNS-SD wrapper against avahi (the system's, or a private one on
# loopback), with avahi's own tools as the independent peers. No JUCE, so it
# runs under AddressSanitizer and UndefinedBehaviorSanitizer too.
zev_test_area(LAYER plugin LINK shared CHECKS asan AVAHI)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_zeroconf)
endif()

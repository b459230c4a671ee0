# Helmix's transport clock, the play-head snapshots it reads and the
# listener orientation rules, without JUCE, against the real shell of
# libCorehall.so; raw UDP sockets and python3-liblo are the clock's
# independent subscribers. No JUCE, so it runs under ThreadSanitizer too.
zev_test_area(LAYER plugin LINK shared CHECKS tsan)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE helmix_clock)
endif()

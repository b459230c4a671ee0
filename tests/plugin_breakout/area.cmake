# The breakout window's parts on a virtual display, with a private avahi for
# the head-tracker browsing: the mirror of a spatialiser instance against
# the real UI server of libCorehall.so, and the view's tracker sources with
# avahi-publish-service as the trackers' announcements and a UDP socket as
# the tracker that receives the shell's subscription.
zev_test_area(LAYER plugin LINK shared XVFB AVAHI)
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_zeroconf/DnsSdPeers.cpp)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Pannora X11::X11)
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_widgets
    ${CMAKE_SOURCE_DIR}/tests/plugin_spatialiser ${CMAKE_SOURCE_DIR}/tests/plugin_zeroconf)
endif()

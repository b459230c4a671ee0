# The breakout window on a virtual display (Mesa draws the player; the
# display is read back), with avahi (the system's or a private one) for the
# head-tracker browsing: the mirror of a spatialiser instance against the
# real UI server of libCorehall.so, the player, view and window, and the
# trackers announced by avahi-publish-service on hosts of the run's own,
# played by a UDP socket or by head_tracker.py (python3-liblo, run with
# /usr/bin/python3), and crowds of trackers announced through avahi's client
# library. Writes build/gallery/breakout_window.png.
zev_test_area(LAYER plugin LINK shared XVFB AVAHI)
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp
    ${CMAKE_SOURCE_DIR}/tests/plugin_zeroconf/DnsSdPeers.cpp ${CMAKE_SOURCE_DIR}/tests/plugin_zeroconf/ServiceCrowd.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/gui/screen_grab.cpp)
  if(NOT TARGET PkgConfig::ZEV_AVAHI_CLIENT)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ZEV_AVAHI_CLIENT REQUIRED IMPORTED_TARGET avahi-client)
  endif()
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Pannora X11::X11 PkgConfig::ZEV_AVAHI_CLIENT)
  target_compile_definitions(${ZEV_TEST_TARGET} PRIVATE ZEV_HEAD_TRACKER_PY="${CMAKE_CURRENT_LIST_DIR}/head_tracker.py")
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_widgets
    ${CMAKE_SOURCE_DIR}/tests/plugin_spatialiser ${CMAKE_SOURCE_DIR}/tests/plugin_zeroconf)
endif()
# The tests that time how fast the tracker list fills among hundreds of
# services run alone: every other test program that makes a Pannora instance
# browses for trackers on the same daemon and looks up the same services, a
# load a desktop's one host never puts beside them.
if(ZEV_TEST_TARGET)
  set(_crowds "TrackerCrowd.*:TrackerNetwork.AGenuineTrackerIsListedAtOnceAmongServicesWithoutAddress:TrackerNetwork.HostsThatWentMakeRoomForANewOne")
  set(ZEV_TEST_RUN_APART ${_crowds})
  add_test(NAME ${ZEV_TEST_TARGET}_crowds
    COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" /bin/bash ${CMAKE_SOURCE_DIR}/tests/support/with_private_avahi.sh
            $<TARGET_FILE:${ZEV_TEST_TARGET}> --gtest_filter=${_crowds})
  set_tests_properties(${ZEV_TEST_TARGET}_crowds PROPERTIES LABELS "${ZEV_TEST_LABELS}" RUN_SERIAL TRUE
    RESOURCE_LOCK private_avahi SKIP_REGULAR_EXPRESSION "DNS-SD tests are skipped")
endif()

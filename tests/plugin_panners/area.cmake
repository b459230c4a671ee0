# Pannora's panners on a virtual display: puck gestures through JUCE's real
# mouse dispatch, the 2D map's geometry, the GL primitives and camera, the
# 3D view drawn with Mesa, and a tracking failure over a clip played by our
# media-server stand-in; writes build/gallery/panners_2d.png and
# panners_3d.png to look at.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  # The video tests' folders of the outside programs, pointed into the build tree.
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/gui/screen_grab.cpp
    ${CMAKE_SOURCE_DIR}/tests/plugin_video/media_locations_for_tests.cpp)
endif()
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Pannora X11::X11)
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_widgets
    ${CMAKE_SOURCE_DIR}/tests/plugin_video)
  target_compile_definitions(${ZEV_TEST_TARGET} PRIVATE
    ZEV_TEST_MEDIA_ROOT="${CMAKE_BINARY_DIR}/test-media"
    ZEV_STANDIN_MEDIA_DIR="$<TARGET_FILE_DIR:OrvaneMediaServer>")
  add_dependencies(${ZEV_TEST_TARGET} OrvaneMediaServer)
endif()

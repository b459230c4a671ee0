# Pannora's panners on a virtual display: puck gestures through JUCE's real
# mouse dispatch, the 2D map's geometry, the GL primitives and camera, and
# the 3D view drawn with Mesa; writes build/gallery/panners_2d.png and
# panners_3d.png to look at.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp)
endif()
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Pannora X11::X11)
endif()

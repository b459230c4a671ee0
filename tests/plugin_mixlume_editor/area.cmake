# Mixlume's meter widgets and editor, drawn on a virtual display: bar
# meters, level markers, readouts, the settled layout and the editor hosted
# with its processor against the real shell of libCorehall.so.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Mixlume X11::X11)
endif()

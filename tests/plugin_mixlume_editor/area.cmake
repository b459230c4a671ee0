# Mixlume's meter widgets and editor, drawn on a virtual display: bar
# meters, level markers, readouts, the settled layout and the editor hosted
# with its processor against the real shell of libCorehall.so. Also writes
# the editor as a PNG to look at.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp)
endif()
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Mixlume X11::X11)

  add_executable(mixlume_editor_picture ${CMAKE_CURRENT_LIST_DIR}/picture/mixlume_editor_picture.cpp)
  target_link_libraries(mixlume_editor_picture PRIVATE Mixlume X11::X11 zev_own_flags)
  target_include_directories(mixlume_editor_picture PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(tests_plugin mixlume_editor_picture)
  add_test(NAME mixlume_editor_picture
    COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:mixlume_editor_picture>
            ${CMAKE_BINARY_DIR}/gallery/mixlume_editor.png)
  set_tests_properties(mixlume_editor_picture PROPERTIES LABELS "${ZEV_TEST_LABELS}")
endif()

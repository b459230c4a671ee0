# Pannora's editor on a virtual display: the input selector, the source
# settings panel, the equirect overlay, the panner view and the editor's
# layout, against the real shell of libCorehall.so. Writes the editor's
# picture to build/gallery/pannora_editor.png. The editor's size is checked
# on two screen sizes.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/gui/screen_grab.cpp)
endif()
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Pannora X11::X11)
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_widgets)
  # The video renderer loads our media-server stand-in from the build tree.
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_video/media_locations_for_tests.cpp)
  target_compile_definitions(${ZEV_TEST_TARGET} PRIVATE ZEV_STANDIN_MEDIA_DIR="$<TARGET_FILE_DIR:OrvaneMediaServer>")
  add_dependencies(${ZEV_TEST_TARGET} OrvaneMediaServer)
  add_test(NAME test_plugin_editor_small_screen
    COMMAND xvfb-run -a -s "-screen 0 1000x800x24" $<TARGET_FILE:${ZEV_TEST_TARGET}> --gtest_filter=EditorSize.*)
  set_tests_properties(test_plugin_editor_small_screen PROPERTIES LABELS "${ZEV_TEST_LABELS}")
endif()
# The Standalone program's window as a user sees it, grabbed from the screen.
add_test(NAME pannora_standalone_picture
  COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
    ${CMAKE_SOURCE_DIR}/tools/screenshots/window_screenshot.sh
    $<TARGET_FILE:Pannora_Standalone> Pannora ${CMAKE_BINARY_DIR}/gallery/pannora_standalone.png)
set_tests_properties(pannora_standalone_picture PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)

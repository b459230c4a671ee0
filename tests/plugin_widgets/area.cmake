# The framework's look-and-feel and widget kit, drawn on a virtual display.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp)
endif()
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_framework X11::X11)

  # The widget gallery: every widget on one page, written as a PNG to look at.
  add_executable(widget_gallery ${CMAKE_CURRENT_LIST_DIR}/gallery/widget_gallery.cpp)
  target_link_libraries(widget_gallery PRIVATE zev_framework zev_own_flags)
  target_include_directories(widget_gallery PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  add_dependencies(tests_plugin widget_gallery)
  add_test(NAME widget_gallery
    COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:widget_gallery>
            ${CMAKE_BINARY_DIR}/gallery/widget_gallery.png)
  set_tests_properties(widget_gallery PROPERTIES LABELS "${ZEV_TEST_LABELS}")
endif()

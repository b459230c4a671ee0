# Formshift's and Helmix's editors on a virtual display, against the real
# shell and UI server of libCorehall.so serving the pages of ui/: the web
# editors loading their pages in the system web view (WebKitGTK, forked
# from this program as from a host), the controller view's one-page rule,
# Helmix's height limit on screens of 700 and 1200 pixels, the forked
# child's exit, a web view closed while its process reports a page event,
# and the native editors. Writes a screen grab of each editor
# into build/gallery/.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp)
  find_package(X11 REQUIRED)
  # Helmix as a target; Formshift by its archive only, so that the program
  # is compiled with one plug-in's JucePlugin_* settings. Both archives
  # define the bundle entry createPluginFilter, which no test calls: the
  # linker keeps the first.
  add_dependencies(${ZEV_TEST_TARGET} Formshift)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Helmix $<TARGET_FILE:Formshift> formshift_conversion X11::X11
    -Wl,--allow-multiple-definition)
  set(ZEV_TEST_RUN_APART HelmixWebEditor.EditorOnTheVirtualScreen WebEditorsWithoutDisplay.*)
  foreach(_height 700 1200)
    add_test(NAME ${ZEV_TEST_TARGET}_screen_${_height}
      COMMAND xvfb-run -a -s "-screen 0 1280x${_height}x24" $<TARGET_FILE:${ZEV_TEST_TARGET}>
              --gtest_filter=HelmixWebEditor.EditorOnTheVirtualScreen)
    set_tests_properties(${ZEV_TEST_TARGET}_screen_${_height} PROPERTIES
      LABELS "${ZEV_TEST_LABELS}" ENVIRONMENT "ZEV_SCREEN_HEIGHT=${_height}")
  endforeach()
  add_test(NAME ${ZEV_TEST_TARGET}_no_display
    COMMAND env -u DISPLAY ZEV_NO_DISPLAY=1 $<TARGET_FILE:${ZEV_TEST_TARGET}>
            --gtest_filter=WebEditorsWithoutDisplay.*)
  set_tests_properties(${ZEV_TEST_TARGET}_no_display PROPERTIES LABELS "${ZEV_TEST_LABELS}")
endif()

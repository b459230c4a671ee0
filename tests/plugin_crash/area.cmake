# Start-up and crash reporting: the crash handler in forked children, the
# report, uploads to a local HTTP sink, the "Crash Found" dialog on a
# virtual display, and every editor of the suite doing the start-up work.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp)
endif()
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_framework X11::X11)
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_widgets)
  # The crash log names the test's own functions.
  set_target_properties(${ZEV_TEST_TARGET} PROPERTIES ENABLE_EXPORTS ON)
  # Every plug-in's editors, made in this program: the archives of all five,
  # compiled with their own JucePlugin_* settings, which no test reads. Each
  # defines the bundle entry createPluginFilter, which no test calls: the
  # linker keeps the first. Mixlume's target brings the framework and JUCE.
  add_dependencies(${ZEV_TEST_TARGET} Pannora Helmix Formshift Duolume)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE
    $<TARGET_FILE:Pannora> $<TARGET_FILE:Helmix> $<TARGET_FILE:Formshift> $<TARGET_FILE:Duolume>
    Mixlume helmix_audio helmix_clock formshift_conversion duolume_handover
    zev_zeroconf zev_staple_tracker ${CMAKE_DL_LIBS} -Wl,--allow-multiple-definition)
  target_compile_definitions(${ZEV_TEST_TARGET} PRIVATE ZEV_PROJECT_VERSION="${PROJECT_VERSION}")
  # The web editors without a display (see editor_start_up_test.cpp), in a
  # run of their own; the whole run under xvfb leaves them out.
  set(ZEV_TEST_RUN_APART EditorStartUpTest.WebEditorsWithoutDisplay*)
  add_test(NAME ${ZEV_TEST_TARGET}_web_editors_no_display
    COMMAND env -u DISPLAY $<TARGET_FILE:${ZEV_TEST_TARGET}>
            --gtest_filter=EditorStartUpTest.WebEditorsWithoutDisplay*)
  set_tests_properties(${ZEV_TEST_TARGET}_web_editors_no_display PROPERTIES LABELS "${ZEV_TEST_LABELS}")
endif()

# The web editors' GTK/WebKit in whole host processes, on a virtual display:
# every bundle unloaded after its editor was open, round after round with
# every core busy (the environment's ZEV_UNLOAD_ROUNDS rounds per bundle, a
# few by default; the full check is 100); no bundle needing WebKit or GTK; the
# web view's process ending with a killed host (the Standalone Helmix, and
# hosted editors). editor_host is the host; the test program starts it.
set(_editor_host_dir ${CMAKE_CURRENT_LIST_DIR})

add_executable(editor_host ${_editor_host_dir}/editor_host.cpp)
find_package(X11 REQUIRED)
target_link_libraries(editor_host PRIVATE zev_juce_hosting zev_own_flags X11::X11 ${CMAKE_DL_LIBS})

set(_rows "")
foreach(_plugin Pannora Mixlume Duolume Helmix Formshift)
  get_target_property(_uri ${_plugin} JUCE_LV2URI)
  string(APPEND _rows "    { \"${_plugin}\", \"$<TARGET_FILE:${_plugin}_VST3>\", \"$<TARGET_FILE:${_plugin}_LV2>\", \"${_uri}\" },\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/editor_host_include/EditorHostBundles.h CONTENT
"#pragma once
// The suite's built plug-ins: VST3 and LV2 binaries and LV2 URI.
struct EditorHostBundle {
    const char* name;
    const char* vst3Binary;
    const char* lv2Binary;
    const char* lv2Uri;
};
inline const EditorHostBundle kEditorHostBundles[] = {
${_rows}};
")

add_executable(test_web_editor_lifetime ${_editor_host_dir}/web_editor_lifetime_test.cpp)
target_include_directories(test_web_editor_lifetime PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/editor_host_include)
target_link_libraries(test_web_editor_lifetime PRIVATE zev_own_flags GTest::gtest GTest::gtest_main)
target_compile_definitions(test_web_editor_lifetime PRIVATE
  ZEV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  ZEV_EDITOR_HOST="$<TARGET_FILE:editor_host>"
  ZEV_HELMIX_STANDALONE="$<TARGET_FILE:Helmix_Standalone>")
add_dependencies(test_web_editor_lifetime editor_host Helmix_Standalone)
foreach(_plugin Pannora Mixlume Duolume Helmix Formshift)
  add_dependencies(test_web_editor_lifetime ${_plugin}_VST3 ${_plugin}_LV2)
endforeach()
add_dependencies(tests_plugin test_web_editor_lifetime)
add_test(NAME plugin_hosting.web_editor_lifetime
  COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_web_editor_lifetime>)
set_tests_properties(plugin_hosting.web_editor_lifetime PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 900)

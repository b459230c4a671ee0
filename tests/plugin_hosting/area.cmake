# The built bundles in real hosts: JUCE's VST3 and LV2 hosting (its own JUCE
# library, compiled with the hosting formats) loads them from the build's
# artefact folders, and jalv runs the LV2 bundle on a private JACK server
# with the dummy backend.
zev_test_area(LAYER plugin LINK shared)
if(TARGET Pannora_VST3)
  include(${CMAKE_SOURCE_DIR}/cmake/JuceHostingLibrary.cmake)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_juce_hosting ${CMAKE_DL_LIBS})
  foreach(_plugin Pannora Mixlume Duolume Helmix Formshift)
    zev_link_plugin_bundles(${ZEV_TEST_TARGET} ${_plugin})
    string(TOUPPER ${_plugin} _upper)
    get_target_property(_uri ${_plugin} JUCE_LV2URI)
    target_compile_definitions(${ZEV_TEST_TARGET} PRIVATE ZEV_${_upper}_LV2_URI="${_uri}")
  endforeach()
  get_target_property(_pannora_uri Pannora JUCE_LV2URI)
  get_target_property(_formshift_uri Formshift JUCE_LV2URI)
  # Mixlume's metering (no JUCE) reads Duolume's hand-over in this process:
  # a hosted Mixlume's readings cannot be asked from outside its bundle.
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE mixlume_metering)

  add_test(NAME plugin_hosting.jalv_runs_pannora
    COMMAND /bin/bash ${CMAKE_CURRENT_LIST_DIR}/jalv_run.sh
      "$<TARGET_FILE_DIR:Pannora_LV2>/.." "${_pannora_uri}" 16 16)
  set_tests_properties(plugin_hosting.jalv_runs_pannora PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)
  add_test(NAME plugin_hosting.jalv_runs_formshift
    COMMAND /bin/bash ${CMAKE_CURRENT_LIST_DIR}/jalv_run.sh
      "$<TARGET_FILE_DIR:Formshift_LV2>/.." "${_formshift_uri}" 16 16)
  set_tests_properties(plugin_hosting.jalv_runs_formshift PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)

  # Every bundle in jalv on a virtual display without a window manager (so
  # without its atoms): a plug-in instantiated without an editor must leave
  # the host running.
  foreach(_case "Pannora 16 16" "Helmix 16 16" "Formshift 16 16" "Mixlume 16 16" "Duolume 2 2")
    separate_arguments(_case)
    list(GET _case 0 _plugin)
    list(GET _case 1 _ins)
    list(GET _case 2 _outs)
    get_target_property(_uri ${_plugin} JUCE_LV2URI)
    string(TOLOWER ${_plugin} _lower)
    add_test(NAME plugin_hosting.jalv_bare_display_${_lower}
      COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" /bin/bash ${CMAKE_CURRENT_LIST_DIR}/jalv_run.sh
        "$<TARGET_FILE_DIR:${_plugin}_LV2>/.." "${_uri}" ${_ins} ${_outs})
    set_tests_properties(plugin_hosting.jalv_bare_display_${_lower} PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)
  endforeach()
  # Pannora's editor in jalv.gtk3 (JUCE's X11 editor embedded by suil) on
  # such a display.
  add_test(NAME plugin_hosting.jalv_bare_display_pannora_editor
    COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" /bin/bash ${CMAKE_CURRENT_LIST_DIR}/jalv_editor_run.sh
      "$<TARGET_FILE_DIR:Pannora_LV2>/.." "${_pannora_uri}" Pannora)
  set_tests_properties(plugin_hosting.jalv_bare_display_pannora_editor PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 120)

  # What command (1) installs, in a temporary prefix (the Standalone too).
  add_dependencies(${ZEV_TEST_TARGET} Pannora_Standalone Formshift_Standalone)
  add_test(NAME plugin_hosting.install_pannora
    COMMAND /bin/bash ${CMAKE_CURRENT_LIST_DIR}/check_install.sh
      ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/installed_plugins "${_pannora_uri}" Pannora)
  set_tests_properties(plugin_hosting.install_pannora PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 300 RESOURCE_LOCK cmake_install)
  add_test(NAME plugin_hosting.install_formshift
    COMMAND /bin/bash ${CMAKE_CURRENT_LIST_DIR}/check_install.sh
      ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/installed_formshift "${_formshift_uri}" Formshift)
  set_tests_properties(plugin_hosting.install_formshift PROPERTIES LABELS "${ZEV_TEST_LABELS}" TIMEOUT 300 RESOURCE_LOCK cmake_install)

  # Web editors in whole host processes (its own program, on a virtual display).
  include(${CMAKE_CURRENT_LIST_DIR}/editor_host/editor_host.cmake)
else()
  # Without the plug-ins there is nothing to host.
  set_target_properties(${ZEV_TEST_TARGET} PROPERTIES EXCLUDE_FROM_ALL ON)
  set(ZEV_TEST_TARGET "")
endif()

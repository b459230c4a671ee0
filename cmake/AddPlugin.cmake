# zev_add_plugin: makes one plug-in of the suite as LV2, VST3 and Standalone.
#
#   zev_add_plugin(<target>
#     PRODUCT_NAME <name>          e.g. Pannora (bundle and host name)
#     PLUGIN_CODE <4 chars>        e.g. SpaX
#     LV2_NAME <identifier>        last part of the LV2 URI, never changed once released
#     SOURCES <files...>
#     [DESCRIPTION <text>]
#     [LINK_LIBRARIES <targets...>])
#
# <target> is JUCE's shared-code static library (the plug-in's processor and
# editor); <target>_LV2, <target>_VST3 and <target>_Standalone are the
# bundles and the program, and <target>_All builds all three. The plug-in
# links the suite's one JUCE library (zev_juce), the framework and
# libCorehall.so; tests link <target> to run the processor in process.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Precompiled.cmake)

set(ZEV_COMPANY_NAME "Merrowin")
set(ZEV_COMPANY_CODE "Mrwn")
set(ZEV_COMPANY_WEBSITE "http://www.merrowin.com")
set(ZEV_COMPANY_EMAIL "support@merrowin.com")
set(ZEV_LV2_URI_BASE "http://www.merrowin.com/plugins")

function(zev_add_plugin target)
  cmake_parse_arguments(ZEV_PLUGIN "" "PRODUCT_NAME;PLUGIN_CODE;LV2_NAME;DESCRIPTION" "SOURCES;LINK_LIBRARIES" ${ARGN})
  foreach(_required PRODUCT_NAME PLUGIN_CODE LV2_NAME SOURCES)
    if(NOT ZEV_PLUGIN_${_required})
      message(FATAL_ERROR "zev_add_plugin(${target}): ${_required} is required")
    endif()
  endforeach()
  if(NOT ZEV_PLUGIN_DESCRIPTION)
    set(ZEV_PLUGIN_DESCRIPTION "${ZEV_PLUGIN_PRODUCT_NAME}")
  endif()
  set(_uri "${ZEV_LV2_URI_BASE}/${ZEV_PLUGIN_LV2_NAME}")

  juce_add_plugin(${target}
    PRODUCT_NAME "${ZEV_PLUGIN_PRODUCT_NAME}"
    PLUGIN_NAME "${ZEV_PLUGIN_PRODUCT_NAME}"
    DESCRIPTION "${ZEV_PLUGIN_DESCRIPTION}"
    VERSION ${PROJECT_VERSION}
    COMPANY_NAME "${ZEV_COMPANY_NAME}"
    PLUGIN_MANUFACTURER_CODE ${ZEV_COMPANY_CODE}
    PLUGIN_CODE ${ZEV_PLUGIN_PLUGIN_CODE}
    COMPANY_WEBSITE "${ZEV_COMPANY_WEBSITE}"
    COMPANY_EMAIL "${ZEV_COMPANY_EMAIL}"
    LV2URI "${_uri}"
    FORMATS LV2 VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Spatial)

  target_sources(${target} PRIVATE ${ZEV_PLUGIN_SOURCES})
  # The plug-in's folder is reached as <folder>/<file>.h through the plug-in
  # include root (never the source tree: Corehall's internals stay out of reach).
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${ZEV_PLUGIN_INCLUDE_DIR}/${_folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${ZEV_PLUGIN_INCLUDE_DIR})
  # Debian's JUCE does not carry the URI into the LV2 wrapper: the wrapper's
  # generated header only defines it when nobody has.
  target_compile_definitions(${target} PUBLIC
    JucePlugin_LV2URI="${_uri}"
    JUCE_VST3_CAN_REPLACE_VST2=0
    # VST3 parameter ids are the host index, as the LV2 ids carry it.
    JUCE_FORCE_USE_LEGACY_PARAM_IDS=1)
  target_link_libraries(${target}
    PUBLIC zev_juce zev_framework Corehall::Corehall ${ZEV_PLUGIN_LINK_LIBRARIES}
    PRIVATE zev_own_flags)
  zev_precompile_juce(${target})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  # Only the formats' entry points leave a bundle; hidden visibility alone
  # still exports weak std:: symbols that clash between bundles.
  target_link_options(${target}_VST3 PRIVATE
    -Wl,--version-script=${ZEV_PLUGIN_CMAKE_DIR}/plugin/vst3.map)
  target_link_options(${target}_LV2 PRIVATE
    -Wl,--version-script=${ZEV_PLUGIN_CMAKE_DIR}/plugin/lv2.map)
  set_property(TARGET ${target}_VST3 ${target}_LV2 APPEND PROPERTY LINK_DEPENDS
    ${ZEV_PLUGIN_CMAKE_DIR}/plugin/vst3.map ${ZEV_PLUGIN_CMAKE_DIR}/plugin/lv2.map)

  # The bundles and the program are part of the default build.
  add_custom_target(${target}_default ALL DEPENDS ${target}_All)

  # Command (1) installs the bundles and the program; install(TARGETS)
  # drops the build tree's RUNPATH, so the installed libCorehall.so is used.
  set(_products ${CMAKE_CURRENT_BINARY_DIR}/${target}_artefacts/$<CONFIG>)
  set(_lv2 lib/lv2/${ZEV_PLUGIN_PRODUCT_NAME}.lv2)
  install(TARGETS ${target}_LV2 LIBRARY DESTINATION ${_lv2})
  install(DIRECTORY ${_products}/LV2/${ZEV_PLUGIN_PRODUCT_NAME}.lv2/ DESTINATION ${_lv2}
    FILES_MATCHING PATTERN "*.ttl")
  install(TARGETS ${target}_VST3
    LIBRARY DESTINATION lib/vst3/${ZEV_PLUGIN_PRODUCT_NAME}.vst3/Contents/${JUCE_TARGET_ARCHITECTURE}-linux)
  install(TARGETS ${target}_Standalone RUNTIME DESTINATION bin)
endfunction()

set(ZEV_PLUGIN_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZEV_PLUGIN_INCLUDE_DIR ${CMAKE_BINARY_DIR}/plugin-include)
file(MAKE_DIRECTORY ${ZEV_PLUGIN_INCLUDE_DIR})

# Pannora's shared video renderer on a virtual display with Mesa: the
# media-server binding against variants of a scripted library (versions,
# missing entry points, a call log, scripted and oversize frames), the frame
# step read back through a client context, playback of clips that Debian's
# ffmpeg makes at test time through our media-server stand-in, lifecycle,
# saved settings, the VR player stand-in, and the two video overlays.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/gui/screen_grab.cpp)
endif()
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Pannora X11::X11 ${CMAKE_DL_LIBS})
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_widgets)
  set(_variants_root ${CMAKE_BINARY_DIR}/test-media)
  foreach(_variant instrumented v030302 v030304 noversion noclient)
    set(_lib zev_test_media_${_variant})
    add_library(${_lib} SHARED ${CMAKE_CURRENT_LIST_DIR}/variants/ScriptedMediaServer.cpp)
    target_include_directories(${_lib} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${_lib} PRIVATE zev_own_flags)
    set_target_properties(${_lib} PROPERTIES OUTPUT_NAME Orvane-MediaServer
      LIBRARY_OUTPUT_DIRECTORY ${_variants_root}/${_variant}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    add_dependencies(${ZEV_TEST_TARGET} ${_lib})
  endforeach()
  target_compile_definitions(zev_test_media_instrumented PRIVATE SCRIPTED_VERSION=0x030303)
  target_compile_definitions(zev_test_media_v030302 PRIVATE SCRIPTED_VERSION=0x030302)
  target_compile_definitions(zev_test_media_v030304 PRIVATE SCRIPTED_VERSION=0x030304)
  target_compile_definitions(zev_test_media_noclient PRIVATE SCRIPTED_VERSION=0x030303 SCRIPTED_NO_CLIENT)
  target_compile_definitions(${ZEV_TEST_TARGET} PRIVATE
    ZEV_TEST_MEDIA_ROOT="${_variants_root}"
    ZEV_STANDIN_MEDIA_DIR="$<TARGET_FILE_DIR:OrvaneMediaServer>"
    ZEV_VR_PLAYER_EXE="$<TARGET_FILE:zev_vr_player>")
  add_dependencies(${ZEV_TEST_TARGET} OrvaneMediaServer zev_vr_player)
endif()

# The FFmpeg installer's windows on a virtual display: the offer, the
# progress window with its cancel button and the closing boxes, all
# asynchronous; downloads come from the loopback server of
# tests/plugin_ffmpeg_download.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_framework X11::X11)
endif()

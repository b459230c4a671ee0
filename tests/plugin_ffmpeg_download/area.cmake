# The FFmpeg installer against a server of our own on 127.0.0.1 serving zip
# archives that Python's zipfile makes at test time: a good archive
# installs; bad hashes, path traversal, symbolic links and a second
# top-level folder are refused with the suite folder unchanged; cancelling
# leaves nothing behind; a missing or relative HOME refuses before any
# request. No address outside the loopback range is ever asked.
zev_test_area(LAYER plugin LINK shared)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_framework)
endif()

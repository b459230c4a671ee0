# The web pages of ui/, served by the real UI server of libCorehall.so from a
# temporary HOME holding a copy of the repository's ui/ (never an installed
# copy), driven in headless Debian chromium through chromium-driver and
# python3-selenium; a plug-in client of each page's instance logs what
# arrives. One browser for both pages keeps the run to a few seconds.
zev_test_area(LAYER plugin LINK shared)
if(ZEV_TEST_TARGET)
  target_compile_definitions(${ZEV_TEST_TARGET} PRIVATE
    ZEV_PAGES_DRIVER="${CMAKE_CURRENT_LIST_DIR}/drive_pages.py")
endif()

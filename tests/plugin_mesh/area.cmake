# The OBJ reader of the framework's textured mesh on small texts of our own,
# and the embedded projection sphere: counts, unit radius, texture
# coordinates against their closed form, the resource table, and the sphere
# drawn by Mesa on a virtual display as the video views set it up; the
# embedded warning icon.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_framework X11::X11)
endif()

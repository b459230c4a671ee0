# The OBJ reader of the framework's textured mesh on small texts of our own,
# and the embedded projection sphere: counts, unit radius, texture
# coordinates against their closed form, the resource table; and the
# embedded warning icon. No display needed: nothing here draws.
zev_test_area(LAYER plugin LINK shared)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_framework)
endif()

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

# The committed sphere and icon are what their generators write.
foreach(_zev_generated IN ITEMS "mesh/make_projection_sphere.py;ProjectionSphereBlend.obj"
                                "icons/make_warning_icon.py;warning_icon.png")
  list(GET _zev_generated 0 _zev_tool)
  list(GET _zev_generated 1 _zev_file)
  add_test(NAME generated_${_zev_file}
    COMMAND /bin/sh -c "/usr/bin/python3 \"$1\" \"$2\" && cmp \"$2\" \"$3\""
      sh ${CMAKE_SOURCE_DIR}/tools/${_zev_tool} ${CMAKE_BINARY_DIR}/generated_${_zev_file}
      ${CMAKE_SOURCE_DIR}/framework/resources/${_zev_file})
  set_tests_properties(generated_${_zev_file} PROPERTIES LABELS "${ZEV_TEST_LABELS}")
endforeach()

# The media-server stand-in, loaded from the build tree with dlopen as the
# renderer loads the library, on clips that Debian's ffmpeg makes at test
# time: exact frames after seeks, counts, codec words, refused paths, and
# no library thread left once its objects are gone.
zev_test_area(LAYER plugin LINK shared CHECKS asan)
if(ZEV_TEST_TARGET)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${ZEV_TEST_TARGET} PRIVATE ZEV_MEDIA_SERVER_SO="$<TARGET_FILE:OrvaneMediaServer>")
  add_dependencies(${ZEV_TEST_TARGET} OrvaneMediaServer)
endif()

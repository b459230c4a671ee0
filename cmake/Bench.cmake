# Every file bench/<name>.cpp is one benchmark program, bench_<name>.
# Built with everything else, never run by the tests. A bench/<name>.cmake
# beside it may add libraries to ${ZEV_BENCH_TARGET}, or set
# ZEV_BENCH_LINK to "shared" to use libCorehall.so through its public
# headers, as a plug-in does, instead of the library's objects.
find_package(benchmark REQUIRED)
file(GLOB _zev_benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(_src IN LISTS _zev_benches)
  get_filename_component(_name ${_src} NAME_WE)
  add_executable(bench_${_name} ${_src})
  target_link_libraries(bench_${_name} PRIVATE zev_own_flags benchmark::benchmark benchmark::benchmark_main)
  set(ZEV_BENCH_TARGET bench_${_name})
  set(ZEV_BENCH_LINK static)
  if(EXISTS ${CMAKE_SOURCE_DIR}/bench/${_name}.cmake)
    include(${CMAKE_SOURCE_DIR}/bench/${_name}.cmake)
  endif()
  if(ZEV_BENCH_LINK STREQUAL "static")
    target_include_directories(bench_${_name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(bench_${_name} PRIVATE corehall_static)
  endif()
endforeach()

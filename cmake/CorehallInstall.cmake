# Installs libCorehall.so with its public headers only, a CMake package
# (find_package(Corehall CONFIG) -> Corehall::Corehall) and corehall.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(COREHALL_CMAKE_DIR lib/cmake/Corehall)

install(TARGETS Corehall corehall_public_deps EXPORT CorehallTargets LIBRARY DESTINATION lib)
foreach(_h IN LISTS COREHALL_PUBLIC_HEADERS)
  get_filename_component(_dir ${_h} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${_h} DESTINATION include/Corehall/${_dir})
endforeach()

install(EXPORT CorehallTargets NAMESPACE Corehall:: DESTINATION ${COREHALL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/CorehallConfig.cmake.in
  ${CMAKE_BINARY_DIR}/CorehallConfig.cmake INSTALL_DESTINATION ${COREHALL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/CorehallConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/CorehallConfig.cmake ${CMAKE_BINARY_DIR}/CorehallConfigVersion.cmake
  DESTINATION ${COREHALL_CMAKE_DIR})

# pkg-config: the prefix is found from the file's own place, so a tree
# installed under any prefix works.
configure_file(${CMAKE_CURRENT_LIST_DIR}/corehall.pc.in ${CMAKE_BINARY_DIR}/corehall.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/corehall.pc DESTINATION lib/pkgconfig)

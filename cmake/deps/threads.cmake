find_package(Threads REQUIRED)
target_link_libraries(corehall_deps INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

# oscpack (Debian liboscpack-dev): UDP sockets, receive multiplexer with timers,
# OSC packet reading and writing. Headers are included as <oscpack/...>.
find_path(OSCPACK_INCLUDE_DIR oscpack/osc/OscPacketListener.h REQUIRED)
find_library(OSCPACK_LIBRARY oscpack REQUIRED)
target_include_directories(corehall_deps INTERFACE ${OSCPACK_INCLUDE_DIR})
target_link_libraries(corehall_deps INTERFACE ${OSCPACK_LIBRARY})

# Single instance and deep-link forwarding: plain POSIX and JSON, no window
# toolkit, so they join the services library and its tests.
file(GLOB INSTANCE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/instance/*.cpp)
target_sources(ombrail_services PRIVATE ${INSTANCE_SOURCES})

# The install step that registers the ombrail scheme, run into a throw-away home.
add_test(NAME desktop_entry.install COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop_entry_test.sh)

# Single instance and deep-link forwarding: plain POSIX and JSON, no window
# toolkit, so they join the services library and its tests.
file(GLOB INSTANCE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/instance/*.cpp)
target_sources(ombrail_services PRIVATE ${INSTANCE_SOURCES})

# The install step that registers the ombrail scheme, run into a throw-away home.
add_test(NAME desktop_entry.install COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop_entry_test.sh)

# The real program with a page that reports the links it receives, driven
# under a virtual display by run_instance_test.sh.
ombrail_asset_table(instance ${CMAKE_CURRENT_SOURCE_DIR}/tests/instance/page)
ombrail_program(ombrail_instance_test instance OMBRAIL_CONSOLE_TO_STDOUT=1)
add_test(NAME single_instance.deep_links
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/instance/run_instance_test.sh $<TARGET_FILE:ombrail_instance_test>)
set_tests_properties(single_instance.deep_links PROPERTIES TIMEOUT ${OMBRAIL_TEST_TIMEOUT})

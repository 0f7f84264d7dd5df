# The window's menu bar as the page describes it: plain data, no toolkit, so
# it joins the services library and its unit tests.
file(GLOB MENU_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/menu/*.cpp)
target_sources(ombrail_services PRIVATE ${MENU_SOURCES})

# The real program with a page that drives the menu bar, the dialogs and link
# clicks; its test hooks print external addresses instead of opening them and
# answer the dialogs. run_facilities_test.sh types and clicks with xdotool
# under a virtual display.
ombrail_asset_table(facilities ${CMAKE_CURRENT_SOURCE_DIR}/tests/facilities/page)
ombrail_program(ombrail_facilities_test facilities OMBRAIL_CONSOLE_TO_STDOUT=1 OMBRAIL_TEST_HOOKS=1 OMBRAIL_TEST_STANDINS=1)
add_test(NAME window.facilities
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/facilities/run_facilities_test.sh
                 $<TARGET_FILE:ombrail_facilities_test>)
set_tests_properties(window.facilities PROPERTIES TIMEOUT ${OMBRAIL_TEST_TIMEOUT})

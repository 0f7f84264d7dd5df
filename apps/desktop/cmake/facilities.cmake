# The window's menu bar as the page describes it: plain data, no toolkit, so
# it joins the services library and its unit tests.
file(GLOB MENU_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/menu/*.cpp)
target_sources(ombrail_services PRIVATE ${MENU_SOURCES})

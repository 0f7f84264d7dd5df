# The command host: the page's commands over JSON lines, for the web side's tests.
add_executable(ombrail-command-host tools/command_host/main.cpp)
target_link_libraries(ombrail-command-host PRIVATE ombrail_services)

add_test(NAME CommandHost.Session
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/command_host/session_test.sh $<TARGET_FILE:ombrail-command-host>)

# The web application's desktop build inside the real window: the page of
# apps/web/test/window, built by scripts/build.sh into dist-window-test, in a
# program of its own whose page console goes to its output.
set(OMBRAIL_WINDOW_TEST_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/../web/dist-window-test)
if(EXISTS ${OMBRAIL_WINDOW_TEST_PAGE}/index.html)
  ombrail_asset_table(window_test ${OMBRAIL_WINDOW_TEST_PAGE})
  ombrail_program(ombrail_window_test window_test OMBRAIL_CONSOLE_TO_STDOUT=1)
  add_test(NAME web_window COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/../web/test/window/run.sh
                                   $<TARGET_FILE:ombrail_window_test>)
  set_tests_properties(web_window PROPERTIES TIMEOUT 200)
endif()

# The web application's desktop build inside the real window: the page of
# apps/web/test/window, built by scripts/build.sh into dist-window-test, in a
# program of its own whose page console goes to its output, and whose folder
# chooser and updater can be stood in for from the environment.
set(OMBRAIL_WINDOW_TEST_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/../web/dist-window-test)
if(EXISTS ${OMBRAIL_WINDOW_TEST_PAGE}/index.html)
  ombrail_asset_table(window_test ${OMBRAIL_WINDOW_TEST_PAGE})
  ombrail_program(ombrail_window_test window_test OMBRAIL_CONSOLE_TO_STDOUT=1 OMBRAIL_EVALUATE_STDIN=1 OMBRAIL_TEST_STANDINS=1)
  # The scripts end their own run a minute before ctest's limit, so a hang
  # still prints what it saw.
  # A journey of apps/web/test/window against the local account server: the
  # tests naming its port run one at a time.
  function(window_journey name script)
    add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/../web/test/window/${script}.sh
                                  $<TARGET_FILE:ombrail_window_test> ${OMBRAIL_ACCOUNT_ORIGIN})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${OMBRAIL_TEST_TIMEOUT} RESOURCE_LOCK account_server_port)
  endfunction()
  add_test(NAME web_window COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/../web/test/window/run.sh
                                   $<TARGET_FILE:ombrail_window_test>)
  # Both name the local account server's port: one at a time.
  set_tests_properties(web_window PROPERTIES TIMEOUT ${OMBRAIL_TEST_TIMEOUT} RESOURCE_LOCK account_server_port)
  # Starts against the local account server: signed out, signed in, offline, by a link.
  window_journey(web_window_sessions sessions)
  # Keys typed in a workspace text, the window closed at once, the text there at the next start.
  add_test(NAME web_window_typing COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/../web/test/window/typing.sh
                                          $<TARGET_FILE:ombrail_window_test>)
  set_tests_properties(web_window_typing PROPERTIES TIMEOUT ${OMBRAIL_TEST_TIMEOUT})
  # Signing in, driven through the test program's standard input.
  window_journey(web_window_sign_in sign-in)
  # A newcomer's first book, then the account database it leaves read from outside.
  window_journey(web_window_library library)
  # The account, security, writing and sync settings at two window sizes, then a change of language.
  window_journey(web_window_settings settings)
  # The desktop settings: a backup folder, back up now, a restore and its restart, the updates, the shortcuts, at two window sizes.
  window_journey(web_window_desktop_settings desktop-settings)
  # A damaged account database at start: the cause said, the file set aside and kept, the library again.
  window_journey(web_window_damaged_database damaged-database)
  # The editor page: real keys, a scene added, the window closed, a restart, a browser device.
  window_journey(web_window_editor editor)
  # Focus mode: real keys in a scene, Escape out of full screen and focus, the text there at the next start.
  window_journey(web_window_focus focus)
  # Keys typed right before a click land in their text.
  window_journey(web_window_click_after_keys click-after-keys)
  # The frame of the library and the editor page at two window sizes; screenshots in build/artifacts/window.
  window_journey(web_window_layout layout)
  # The research page: PDFs drawn and selected under the program's scheme and policy, a captured page in its frame
  # whose links go to the system's browser.
  window_journey(web_window_research research)
  # A typing burst at 50 characters a second on the editor page and in focus mode: no key lost (and how far behind).
  window_journey(web_window_burst burst)
  # An invitation link given to a later launch reaches the running window.
  window_journey(web_window_invite invite)
  # `make bench` runs every build/desktop/bench_* program: this one prints the
  # web application's figures in the window under a virtual display.
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench_web_window
       CONTENT "#!/bin/sh\nexec xvfb-run -a -s '-screen 0 1920x1080x24' python3 ${CMAKE_CURRENT_SOURCE_DIR}/../web/test/window/measure.py $<TARGET_FILE:ombrail_window_test> $<TARGET_FILE:ombrail_bare_window> $<TARGET_FILE:ombrail-command-host>\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  # This one prints the start to a painted library and the close to exit, beside a bare web view.
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench_window_start
       CONTENT "#!/bin/sh\nexec bash ${CMAKE_CURRENT_SOURCE_DIR}/../web/test/window/start-bench.sh $<TARGET_FILE:ombrail_window_test> ${OMBRAIL_ACCOUNT_ORIGIN} $<TARGET_FILE:ombrail_bare_window>\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
else()
  # Without its page every window journey would silently leave the run: one
  # test stands in their place and fails, saying why.
  add_test(NAME web_window COMMAND sh -c "echo 'the window test page is not built (apps/web/dist-window-test): run scripts/build.sh' >&2; exit 1")
endif()

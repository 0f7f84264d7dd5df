# The desktop shell: the built-in configuration and the asset tables, both
# generated at build time; the program's start-up, dispatch and access control
# (src/lib, no window toolkit); the GTK + WebKitGTK layer (src/platform); and
# the executables: `ombrail`, and `ombrail_smoke` / `ombrail_bench` which carry
# a test page instead of the web application.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(BROTLI_PROGRAM brotli REQUIRED)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 libsoup-3.0)

set(OMBRAIL_ACCOUNT_ORIGIN "https://127.0.0.1:8787" CACHE STRING
    "HTTPS origin of the account server (connect-src and the updater's endpoint); http only to a loopback host")
set(OMBRAIL_UPDATER_PUBKEY "" CACHE STRING "minisign public key (base64) that update packages must be signed with")
set(OMBRAIL_UPDATER_INSTALLER "pkexec apt-get install --yes" CACHE STRING
    "Command (words separated by blanks, no shell) given the verified update package's path as its last argument")
option(OMBRAIL_DEVELOPMENT "Development build: the development page server is allowed, developer tools are on" OFF)

set(OMBRAIL_GENERATED ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${OMBRAIL_GENERATED})

# The built-in configuration.
file(GLOB OMBRAIL_CAPABILITIES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/capabilities/*.json)
set(config_args
    --config ${CMAKE_CURRENT_SOURCE_DIR}/ombrail.conf.json
    --capabilities ${OMBRAIL_CAPABILITIES}
    --account-origin ${OMBRAIL_ACCOUNT_ORIGIN}
    "--updater-pubkey=${OMBRAIL_UPDATER_PUBKEY}"
    "--updater-installer=${OMBRAIL_UPDATER_INSTALLER}"
    --output ${OMBRAIL_GENERATED}/app_config.cpp)
if(OMBRAIL_DEVELOPMENT)
  list(APPEND config_args --development)
endif()
add_custom_command(
  OUTPUT ${OMBRAIL_GENERATED}/app_config.cpp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/generate_config.py ${config_args}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/generate_config.py ${CMAKE_CURRENT_SOURCE_DIR}/tools/cpp_literal.py ${CMAKE_CURRENT_SOURCE_DIR}/ombrail.conf.json
          ${OMBRAIL_CAPABILITIES}
  COMMENT "Generating the built-in configuration")

# Start-up, dispatch, access control and asset serving: no window toolkit.
file(GLOB OMBRAIL_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/lib/*.cpp)
add_library(ombrail_shell STATIC ${OMBRAIL_SHELL_SOURCES} ${OMBRAIL_GENERATED}/app_config.cpp)
target_include_directories(ombrail_shell PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(ombrail_shell PUBLIC ombrail_services PkgConfig::BROTLIDEC)

# One asset table per page folder.
function(ombrail_asset_table name folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/*)
  set(source ${OMBRAIL_GENERATED}/assets_${name}.cpp)
  add_custom_command(
    OUTPUT ${source} ${OMBRAIL_GENERATED}/assets_${name}.bin
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/generate_assets.py
            --folder ${folder} --name ${name} --output ${source}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/generate_assets.py ${CMAKE_CURRENT_SOURCE_DIR}/tools/cpp_literal.py ${files}
    COMMENT "Packing the ${name} pages")
  add_library(ombrail_assets_${name} STATIC ${source})
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${OMBRAIL_GENERATED}/assets_${name}.bin)
  target_link_libraries(ombrail_assets_${name} PUBLIC ombrail_shell)
endfunction()

# The web application's desktop build once it exists; until then a page of
# the program's own that shows the bridge at work.
set(OMBRAIL_WEB_BUILD ${CMAKE_CURRENT_SOURCE_DIR}/../web/dist-desktop)
if(EXISTS ${OMBRAIL_WEB_BUILD}/index.html)
  ombrail_asset_table(app ${OMBRAIL_WEB_BUILD})
else()
  ombrail_asset_table(app ${CMAKE_CURRENT_SOURCE_DIR}/page)
endif()
ombrail_asset_table(smoke ${CMAKE_CURRENT_SOURCE_DIR}/tests/smoke/page)
add_test(NAME generate_assets COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/generate_assets_test.py)
ombrail_asset_table(bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/page)

# The window toolkit layer, with the window's icon built in as a resource.
set(OMBRAIL_ICONS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
file(GLOB_RECURSE icon_files CONFIGURE_DEPENDS ${OMBRAIL_ICONS}/hicolor/*.png)
add_custom_command(
  OUTPUT ${OMBRAIL_GENERATED}/icons_resource.c
  COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${OMBRAIL_ICONS} --generate-source --manual-register
          --c-name ombrail_icons --target=${OMBRAIL_GENERATED}/icons_resource.c ${OMBRAIL_ICONS}/icons.gresource.xml
  DEPENDS ${OMBRAIL_ICONS}/icons.gresource.xml ${icon_files}
  COMMENT "Building in the window's icon")
# The module the web view loads into the page's own process: the channel that
# carries call frames in memory files (src/web_process). Built beside the
# programs, where the window looks for it first.
pkg_check_modules(WEBKIT_WEB_PROCESS REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
add_library(ombrail_page_channel MODULE ${CMAKE_CURRENT_SOURCE_DIR}/src/web_process/page_channel.cpp
                                        ${CMAKE_CURRENT_SOURCE_DIR}/src/common/sealed_memory.cpp)
target_include_directories(ombrail_page_channel PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(ombrail_page_channel PRIVATE PkgConfig::WEBKIT_WEB_PROCESS nlohmann_json::nlohmann_json)
set_target_properties(ombrail_page_channel PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web-process
                                                      CXX_VISIBILITY_PRESET hidden)

file(GLOB OMBRAIL_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/*.cpp)
add_library(ombrail_platform STATIC ${OMBRAIL_PLATFORM_SOURCES} ${OMBRAIL_GENERATED}/icons_resource.c)
target_link_libraries(ombrail_platform PUBLIC ombrail_shell PkgConfig::WEBKIT)
add_dependencies(ombrail_platform ombrail_page_channel)

# main.cpp is compiled once per set of definitions, into an object library the
# programs with that set share: the test programs mostly differ only by their
# page.
function(ombrail_program target assets)
  set(definitions ${ARGN})
  list(SORT definitions)
  string(JOIN "_" key main ${definitions})
  string(REPLACE "OMBRAIL_" "" key "${key}")
  string(MAKE_C_IDENTIFIER "${key}" key)
  string(TOLOWER "ombrail_${key}" objects)
  if(NOT TARGET ${objects})
    add_library(${objects} OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/src/app/main.cpp)
    target_link_libraries(${objects} PRIVATE ombrail_platform ombrail_shell)
    target_compile_definitions(${objects} PRIVATE ${definitions})
  endif()
  add_executable(${target} $<TARGET_OBJECTS:${objects}>)
  target_link_libraries(${target} PRIVATE ombrail_platform ombrail_assets_${assets} ombrail_shell)
endfunction()

if(OMBRAIL_DEVELOPMENT)
  ombrail_program(ombrail app OMBRAIL_DEVELOPER_TOOLS=1)
else()
  ombrail_program(ombrail app)
endif()
ombrail_program(ombrail_smoke smoke OMBRAIL_CONSOLE_TO_STDOUT=1)
ombrail_program(ombrail_bench bench OMBRAIL_CONSOLE_TO_STDOUT=1)

# The bare web view the benchmark compares the start-up with.
add_executable(ombrail_bare_window ${CMAKE_CURRENT_SOURCE_DIR}/bench/bare_window.cpp)
target_link_libraries(ombrail_bare_window PRIVATE PkgConfig::WEBKIT)

# The tests reach the program's code and the smoke page's asset table; the
# smoke test runs the real window under a virtual display.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
target_link_libraries(ombrail_tests PRIVATE ombrail_shell ombrail_assets_smoke PkgConfig::GLIB)
add_test(NAME shell_smoke COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/smoke/run_smoke.sh
         $<TARGET_FILE:ombrail_smoke>)
set_tests_properties(shell_smoke PROPERTIES TIMEOUT ${OMBRAIL_TEST_TIMEOUT})

# `make bench` runs every build/desktop/bench_* program: this one prints the
# shell's figures under a virtual display.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench_shell
     CONTENT "#!/bin/sh\nexec bash ${CMAKE_CURRENT_SOURCE_DIR}/bench/run_bench.sh ${CMAKE_BINARY_DIR}\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

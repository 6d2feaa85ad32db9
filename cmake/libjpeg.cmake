# libjpeg (libjpeg-turbo) as the imported target kova::jpeg, for every build.
#
# Native builds use the system's library (Debian: libjpeg62-turbo-dev),
# found by CMake's FindJPEG.
#
# The Windows build has no mingw package to use: it compiles Debian's source
# package of libjpeg-turbo with this build's toolchain, once, into
# KOVA_DEPS_DIR/libjpeg-turbo-win64 (source, build and install prefix), and
# links the static library installed there. Later configures, of this build
# folder or another Windows one, reuse it while its stamp matches the source
# version, the toolchain and the options below. `apt-get source` needs a
# deb-src entry, which scripts/install-deps.sh adds; any failure stops the
# configure with a message that says so, and leaves nothing behind that a
# later configure would mistake for a finished build.

set(KOVA_DEPS_DIR "${PROJECT_SOURCE_DIR}/build/deps" CACHE PATH
    "Third-party libraries the Windows build compiles itself (shared by the Windows build folders)")

if(NOT KOVA_WINDOWS)
  find_package(JPEG)
  if(NOT JPEG_FOUND)
    message(FATAL_ERROR "libjpeg not found: run scripts/install-deps.sh (Debian package libjpeg62-turbo-dev)")
  endif()
  add_library(kova::jpeg INTERFACE IMPORTED)
  target_link_libraries(kova::jpeg INTERFACE JPEG::JPEG)
  return()
endif()

function(kova_fail_jpeg what log)
  message(FATAL_ERROR "libjpeg-turbo for Windows: ${what} (log: ${log}).\n"
                      "Run scripts/install-deps.sh (it adds the deb-src entry and installs dpkg-dev), "
                      "then configure again.")
endfunction()

# Runs one step of the dependency's build in `dir` with its output in `log`;
# stops the configure when it fails.
function(kova_jpeg_step what dir log)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_FILE ${log} ERROR_FILE ${log})
  if(NOT rc EQUAL 0)
    kova_fail_jpeg("${what} failed" ${log})
  endif()
endfunction()

function(kova_build_jpeg_win64 out_prefix)
  set(root "${KOVA_DEPS_DIR}/libjpeg-turbo-win64")
  set(prefix "${root}/install")
  set(stamp "${prefix}/kova-stamp.txt")
  file(MAKE_DIRECTORY ${root})
  # Two build folders configuring at once build it once; the second waits.
  file(LOCK ${root}/.lock GUARD FUNCTION TIMEOUT 1200 RESULT_VARIABLE lock_result)
  if(NOT lock_result STREQUAL "0")
    message(FATAL_ERROR "libjpeg-turbo for Windows: cannot lock ${root}/.lock: ${lock_result}")
  endif()

  set(toolchain "${CMAKE_TOOLCHAIN_FILE}")
  if(NOT toolchain)
    message(FATAL_ERROR "libjpeg-turbo for Windows: the build needs a toolchain file (cmake/mingw-w64-x86_64.cmake)")
  endif()
  if(NOT IS_ABSOLUTE "${toolchain}")
    # As CMake itself reads it: the build folder first, then the source tree.
    if(EXISTS "${CMAKE_BINARY_DIR}/${toolchain}")
      set(toolchain "${CMAKE_BINARY_DIR}/${toolchain}")
    else()
      set(toolchain "${CMAKE_SOURCE_DIR}/${toolchain}")
    endif()
  endif()
  get_filename_component(toolchain "${toolchain}" REALPATH)
  file(SHA256 "${toolchain}" toolchain_hash)
  set(options -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF
              -DWITH_TURBOJPEG=OFF)
  set(config "compiler ${CMAKE_C_COMPILER}\ntoolchain ${toolchain_hash}\noptions ${options}\n")

  # The version `apt-get source` picks, read from the name of its .dsc.
  execute_process(COMMAND apt-get source --print-uris -q libjpeg-turbo
                  RESULT_VARIABLE rc OUTPUT_VARIABLE uris ERROR_QUIET)
  set(version "")
  if(rc EQUAL 0 AND uris MATCHES "'[^' ]*/libjpeg-turbo_([^' /]+)\\.dsc'")
    set(version "${CMAKE_MATCH_1}")
  endif()

  if(EXISTS "${stamp}" AND EXISTS "${prefix}/lib/libjpeg.a" AND EXISTS "${prefix}/include/jpeglib.h")
    file(READ "${stamp}" have)
    # Without a source index (install-deps not run on this machine) a
    # finished build for the same toolchain and options is still good.
    if(have STREQUAL "libjpeg-turbo ${version}\n${config}" OR (version STREQUAL "" AND have MATCHES "^libjpeg-turbo [^\n]+\n(.*)$" AND CMAKE_MATCH_1 STREQUAL config))
      set(${out_prefix} ${prefix} PARENT_SCOPE)
      return()
    endif()
  endif()
  if(version STREQUAL "")
    message(FATAL_ERROR "libjpeg-turbo for Windows: `apt-get source` finds no source package libjpeg-turbo.\n"
                        "Run scripts/install-deps.sh (it adds the deb-src entry and installs dpkg-dev), "
                        "then configure again.")
  endif()

  message(STATUS "Building libjpeg-turbo ${version} for Windows in ${root} (once; about half a minute)")
  file(REMOVE_RECURSE "${root}/src" "${root}/build" "${prefix}")
  file(MAKE_DIRECTORY "${root}/src")
  # Downloaded and unpacked (Debian's patches applied by dpkg-source) inside
  # the deps folder, never in the source tree.
  kova_jpeg_step("apt-get source libjpeg-turbo" "${root}/src" "${root}/fetch.log"
                 apt-get source -q libjpeg-turbo)
  file(GLOB unpacked LIST_DIRECTORIES true "${root}/src/libjpeg-turbo-*/CMakeLists.txt")
  file(GLOB dsc "${root}/src/libjpeg-turbo_*.dsc")
  list(LENGTH unpacked count)
  list(LENGTH dsc dsc_count)
  if(NOT count EQUAL 1 OR NOT dsc_count EQUAL 1)
    kova_fail_jpeg("the unpacked source was not found in ${root}/src" "${root}/fetch.log")
  endif()
  # What was fetched, should the index have changed since the look above.
  string(REGEX REPLACE ".*/libjpeg-turbo_(.*)\\.dsc$" "\\1" version "${dsc}")
  get_filename_component(source "${unpacked}" DIRECTORY)

  set(generator_args -G "${CMAKE_GENERATOR}")
  if(CMAKE_MAKE_PROGRAM)
    list(APPEND generator_args -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM})
  endif()
  kova_jpeg_step("configuring" "${root}" "${root}/configure.log"
                 ${CMAKE_COMMAND} -S "${source}" -B "${root}/build" ${generator_args}
                 -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_INSTALL_PREFIX=${prefix} ${options})
  kova_jpeg_step("building" "${root}" "${root}/build.log" ${CMAKE_COMMAND} --build "${root}/build" --parallel 2)
  kova_jpeg_step("installing" "${root}" "${root}/install.log" ${CMAKE_COMMAND} --install "${root}/build")
  if(NOT EXISTS "${prefix}/lib/libjpeg.a" OR NOT EXISTS "${prefix}/include/jpeglib.h")
    kova_fail_jpeg("libjpeg.a or jpeglib.h missing after the install" "${root}/install.log")
  endif()
  # Written last: its presence means the prefix is complete.
  file(WRITE "${stamp}" "libjpeg-turbo ${version}\n${config}")
  set(${out_prefix} ${prefix} PARENT_SCOPE)
endfunction()

kova_build_jpeg_win64(KOVA_JPEG_PREFIX)
add_library(kova::jpeg STATIC IMPORTED)
set_target_properties(kova::jpeg PROPERTIES
  IMPORTED_LOCATION "${KOVA_JPEG_PREFIX}/lib/libjpeg.a"
  INTERFACE_INCLUDE_DIRECTORIES "${KOVA_JPEG_PREFIX}/include")

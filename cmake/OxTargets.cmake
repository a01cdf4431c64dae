# Helpers shared by every deliverable's CMakeLists.

# Environment every test runs in: headless video, silent audio, software GL.
# LeakSanitizer's scan of libraries' dynamic thread-local blocks crashes on a
# stale block of Mesa's, so the tests leave those blocks out of its scan.
set(OX_TEST_ENVIRONMENT
  SDL_VIDEODRIVER=offscreen
  SDL_AUDIODRIVER=dummy
  ALSOFT_DRIVERS=null
  LIBGL_ALWAYS_SOFTWARE=1
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
  LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan-mesa.supp:print_suppressions=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

# A plug-in: a shared module named by its deliverable's base name (no "lib"
# prefix), placed in its run-time folder, hidden visibility but for the
# extern "C" entry points, finding libNuMath/libOX2 one folder up.
function(ox_add_plugin name folder)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${OX_RUNTIME_DIR}/${folder}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN:$ORIGIN/.."
    INSTALL_RPATH "$ORIGIN:$ORIGIN/..")
  set_property(GLOBAL APPEND PROPERTY OX_PLUGIN_TARGETS ${name})
endfunction()

# A GoogleTest executable whose cases CTest runs one by one (in parallel).
# SERIAL names tests (gtest patterns) that judge the machine's speed: they
# run alone, as a full parallel run can starve them of the frames they time.
function(ox_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES;SERIAL" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  # A test's own files carry line tables only: a failure and a sanitizer's
  # report still name file and line, and writing the full debug information
  # of every assertion's expansion took a quarter of a test file's compile.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The discovered tests take each property as one value, so a list of
  # variables cannot go in ENVIRONMENT: the tests run under env instead.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${OX_TEST_ENVIRONMENT}")
  if(ARG_SERIAL)
    list(JOIN ARG_SERIAL ":" serial)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${serial}"
      PROPERTIES ${ARG_PROPERTIES})
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${serial}"
      PROPERTIES ${ARG_PROPERTIES} RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()

# A Linux layer in place of a platform service: a static library of its own,
# so the engine above it never sees the system headers it uses. With
# NUMATH, NuMath links it and serves its wrappers from it.
function(ox_add_platform_layer name)
  cmake_parse_arguments(ARG "NUMATH" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ARG_NUMATH)
    set_property(GLOBAL APPEND PROPERTY OX_NUMATH_PLATFORM_LAYERS ${name})
  endif()
endfunction()

# A libFuzzer target. With OX_FUZZ it is built with libFuzzer; otherwise a
# replay driver runs it over its kept corpus (seeds and every crash input)
# as an ordinary test.
function(ox_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  if(OX_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  elseif(OX_TESTS)
    # The replay driver is the same for every target: compiled once.
    if(NOT TARGET OxFuzzReplayMain)
      add_library(OxFuzzReplayMain OBJECT ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    endif()
    add_executable(${name}Replay ${ARG_SOURCES} $<TARGET_OBJECTS:OxFuzzReplayMain>)
    target_link_libraries(${name}Replay PRIVATE ${ARG_LIBS})
    set_target_properties(${name}Replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_test(NAME Fuzz.${name}.ReplayCorpus COMMAND ${name}Replay ${corpus})
    set_tests_properties(Fuzz.${name}.ReplayCorpus PROPERTIES ENVIRONMENT "${OX_TEST_ENVIRONMENT}")
  endif()
endfunction()

# Precompiled headers for the test programs. The C++ library headers
# nearly every file includes, the test framework's and the engine headers
# every test above the engine includes are compiled once per kind of test
# target and reused by every target of that kind; they are most of what a
# test file's compiler reads. A header precompiled with one set of code
# generation flags serves only targets that compile with the same ones, so
# the kind is what decides those flags: library (position-independent
# code) or program (position-independent executable), symbol visibility,
# and the target's own compile options; what the headers bring is decided
# by what the target links (the engine, the test framework).
#
# The product's own code is compiled without them: over precompiled C++
# library headers, GCC 12 takes std::string's own copies for reads and
# writes out of bounds (-Warray-bounds, -Wstringop-overflow,
# -Wstringop-overread) and std::regex's states for uninitialized
# (-Wmaybe-uninitialized) in files that compile clean without them, and the
# product keeps every warning. The test files compile without those
# flow-based warnings (the sanitizer tree checks every access of theirs as
# it runs).
#
# ox_precompile_headers() runs once, after every target is defined.
option(OX_PCH "Precompile the headers most test files include" ON)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(OX_PCH_FALSE_WARNINGS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict
    -Wno-maybe-uninitialized)
else()
  set(OX_PCH_FALSE_WARNINGS "")
endif()

set(OX_PCH_STANDARD_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <map> <memory> <mutex> <string> <string_view> <unordered_map> <utility> <vector>)
set(OX_PCH_ENGINE_HEADERS
  \"OXContext.h\" \"OXBehaviorPrototype.h\" \"OXBuiltinParameterTypes.h\" \"OXClassRegistry.h\"
  \"OXParameterIn.h\" \"OXParameterOut.h\" \"OXParameterManager.h\" \"OX3dEntity.h\" \"NuVector.h\" \"NuMatrix.h\")
set(OX_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)
# A kind of target with fewer C++ files than this compiles them without.
set(OX_PCH_MINIMUM_FILES 8)

# Every target defined in DIRECTORY and below it.
function(ox_collect_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    ox_collect_targets(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Appends TARGET's PROPERTY, where it has one, to the list OUT.
macro(ox_append_target_property out target property)
  get_target_property(ox_value ${target} ${property})
  if(ox_value)
    list(APPEND ${out} ${ox_value})
  endif()
endmacro()

# The targets whose usage requirements (include folders, options,
# definitions) TARGET compiles with, TARGET first: those it links, and what
# their interfaces pass on. A library that one of them links only for the
# linker (a static library's private one, $<LINK_ONLY:...>) adds nothing.
function(ox_usage_targets target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    set(links "")
    if(current STREQUAL target)
      ox_append_target_property(links ${current} LINK_LIBRARIES)
    endif()
    list(APPEND seen ${current})
    ox_append_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link ${links})
      if(TARGET ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(ox_precompile_headers)
  if(NOT OX_PCH OR OX_FUZZ)
    return()
  endif()
  ox_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(kinds "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(code program)
    elseif(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      set(code library)
    else()
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(files 0)
    set(other_language FALSE)
    foreach(source ${sources})
      if(source MATCHES "\\.(cpp|cc|cxx)$")
        math(EXPR files "${files} + 1")
      elseif(source MATCHES "\\.c$")
        set(other_language TRUE)
      endif()
    endforeach()
    get_target_property(own_headers ${target} PRECOMPILE_HEADERS)
    if(files EQUAL 0 OR other_language OR own_headers)
      continue()
    endif()
    ox_usage_targets(${target} linked)
    if(NOT "GTest::gtest" IN_LIST linked AND NOT "GTest::gmock" IN_LIST linked)
      continue()
    endif()
    if(OX_PCH_FALSE_WARNINGS)
      target_compile_options(${target} PRIVATE ${OX_PCH_FALSE_WARNINGS})
    endif()
    # The target's options and what the libraries it links add to them.
    set(options "")
    ox_append_target_property(options ${target} COMPILE_OPTIONS)
    set(definitions "")
    foreach(link ${linked})
      if(NOT link STREQUAL target)
        ox_append_target_property(options ${link} INTERFACE_COMPILE_OPTIONS)
      endif()
      ox_append_target_property(definitions ${link} INTERFACE_COMPILE_DEFINITIONS)
    endforeach()
    list(REMOVE_DUPLICATES options)
    list(REMOVE_DUPLICATES definitions)
    set(headers standard+tests)
    if("OX2" IN_LIST linked)
      string(APPEND headers "+engine")
    endif()
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(inlines ${target} VISIBILITY_INLINES_HIDDEN)
    if(NOT visibility)
      set(visibility "")
    endif()
    if(NOT inlines)
      set(inlines OFF)
    endif()
    string(MD5 kind "${code}|${headers}|${visibility}|${inlines}|${options}|${definitions}")
    if(NOT kind IN_LIST kinds)
      list(APPEND kinds ${kind})
      set(kind_${kind}_code ${code})
      set(kind_${kind}_headers ${headers})
      set(kind_${kind}_visibility ${visibility})
      set(kind_${kind}_inlines ${inlines})
      set(kind_${kind}_options "${options}")
      set(kind_${kind}_definitions "${definitions}")
      set(kind_${kind}_targets "")
      set(kind_${kind}_files 0)
    endif()
    list(APPEND kind_${kind}_targets ${target})
    math(EXPR kind_${kind}_files "${kind_${kind}_files} + ${files}")
  endforeach()

  set(index 0)
  foreach(kind ${kinds})
    if(kind_${kind}_files LESS OX_PCH_MINIMUM_FILES)
      continue()
    endif()
    math(EXPR index "${index} + 1")
    set(provider OxPrecompiled${index})
    # An object library of one empty file: it compiles the headers and
    # nothing links it.
    add_library(${provider} OBJECT ${CMAKE_SOURCE_DIR}/cmake/OxPrecompiled.cpp)
    if(kind_${kind}_visibility)
      set_target_properties(${provider} PROPERTIES CXX_VISIBILITY_PRESET ${kind_${kind}_visibility})
    endif()
    set_target_properties(${provider} PROPERTIES VISIBILITY_INLINES_HIDDEN ${kind_${kind}_inlines})
    if(kind_${kind}_code STREQUAL "program")
      set_target_properties(${provider} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${provider} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
    if(kind_${kind}_options)
      target_compile_options(${provider} PRIVATE ${kind_${kind}_options})
    endif()
    if(kind_${kind}_definitions)
      target_compile_definitions(${provider} PRIVATE ${kind_${kind}_definitions})
    endif()
    set(headers ${OX_PCH_STANDARD_HEADERS})
    if(kind_${kind}_headers MATCHES "engine")
      target_link_libraries(${provider} PRIVATE OX2)
      list(APPEND headers ${OX_PCH_ENGINE_HEADERS})
    endif()
    if(kind_${kind}_headers MATCHES "tests")
      target_link_libraries(${provider} PRIVATE GTest::gmock GTest::gtest)
      list(APPEND headers ${OX_PCH_TEST_HEADERS})
    endif()
    target_precompile_headers(${provider} PRIVATE ${headers})
    list(LENGTH kind_${kind}_targets count)
    message(VERBOSE "${provider}: ${kind_${kind}_code}, ${kind_${kind}_headers}, "
      "${count} targets, ${kind_${kind}_files} files: ${kind_${kind}_targets}")
    foreach(target ${kind_${kind}_targets})
      target_precompile_headers(${target} REUSE_FROM ${provider})
    endforeach()
  endforeach()
endfunction()

# Precompiled headers for the test build (clang): the standard library's, nlohmann/json's and, for
# the units that use them, GoogleTest's and the tests' own support headers are parsed, and the
# templates they use instantiated, once per set of compile flags instead of once in every unit.
# clang loads a header only into a unit compiled like it (the same optimisation, the same PIE or
# PIC code, the same options of the target), so the targets are grouped by those: the first of a
# group compiles the header, the others reuse it. A group of one gets none (the header would cost
# more than it saves).
#
# The sources never rely on it: every one still includes what it uses, and the release build (GCC,
# each source compiled alone, no precompiled header) would refuse one that did not.

set(CORVANE_PCH_COMMON
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <string_view> <thread> <tuple> <utility> <variant> <vector> <nlohmann/json.hpp>)
set(CORVANE_PCH_GTEST <gtest/gtest.h>)
# The support of the tests that drive the simulated desktop (tests/support), with the desktop's
# and the platform's headers they include.
set(CORVANE_PCH_TEST_SUPPORT
  "${PROJECT_SOURCE_DIR}/tests/support/scene.h" "${PROJECT_SOURCE_DIR}/tests/support/process.h")

# Whether TARGET links LIBRARY, directly or through the libraries it links.
function(corvane_links target library out)
  set(found OFF)
  get_target_property(deps ${target} LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(dep MATCHES "${library}")
      set(found ON)
    elseif(TARGET ${dep} AND NOT dep IN_LIST visited)
      list(APPEND visited ${dep})
      get_target_property(imported ${dep} IMPORTED)
      if(NOT imported)
        corvane_links(${dep} "${library}" found)
      endif()
    endif()
    if(found)
      break()
    endif()
  endforeach()
  set(visited ${visited} PARENT_SCOPE)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The group of TARGET ("" for a target that gets no header) and the headers of that group.
function(corvane_pch_group target group_out headers_out)
  set(${group_out} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(options ${target} COMPILE_OPTIONS)
  set(headers ${CORVANE_PCH_COMMON})
  set(visited)
  corvane_links(${target} "^GTest::" gtest)
  if(gtest)
    list(APPEND headers ${CORVANE_PCH_GTEST})
    set(visited)
    corvane_links(${target} "^test_support$" support)
    if(support OR target STREQUAL "test_support")
      list(APPEND headers ${CORVANE_PCH_TEST_SUPPORT})
    endif()
  endif()
  if(type STREQUAL "EXECUTABLE")
    set(code pie)
  else()
    set(code pic)
  endif()
  string(SHA1 group "${code};${options};${headers}")
  set(${group_out} ${group} PARENT_SCOPE)
  set(${headers_out} ${headers} PARENT_SCOPE)
endfunction()

function(corvane_precompiled_headers_in dir)
  corvane_targets_in(${dir} targets)
  set(groups)
  foreach(target IN LISTS targets)
    corvane_pch_group(${target} group headers)
    if(group)
      if(NOT group IN_LIST groups)
        list(APPEND groups ${group})
        set(headers_${group} ${headers})
      endif()
      list(APPEND members_${group} ${target})
    endif()
  endforeach()
  foreach(group IN LISTS groups)
    list(LENGTH members_${group} count)
    if(count LESS 2)
      continue()
    endif()
    list(POP_FRONT members_${group} first)
    set(precompiled)
    foreach(header IN LISTS headers_${group})
      list(APPEND precompiled "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${first} PRIVATE ${precompiled})
    # Without its time stamp the header is the same file in every build of the same sources, so
    # the compiler cache serves the units that load it (ccache's manual, "Precompiled headers").
    target_compile_options(${first} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
    set_target_properties(${first} PROPERTIES PCH_INSTANTIATE_TEMPLATES ON)
    foreach(target IN LISTS members_${group})
      target_precompile_headers(${target} REUSE_FROM ${first})
    endforeach()
  endforeach()
endfunction()

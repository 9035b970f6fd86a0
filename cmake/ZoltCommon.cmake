# Shared helpers for every component's CMakeLists.txt.

# Warnings on for our own targets (not for GoogleTest); errors under ZOLT_WERROR.
function(zolt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
  if(ZOLT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Native builds run under the sanitizers; Windows builds cannot.
function(zolt_sanitize target)
  if(NOT WIN32 AND ZOLT_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# zolt_gtest(name SOURCES a.cpp b.cpp [LIBS x y] [LABELS l] [TIMEOUT s] [WIN32_GUI])
# One GoogleTest program; each test case becomes a ctest test. Cross-built programs
# are listed and run through the Wine wrapper (the toolchain's emulator).
function(zolt_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT;PREFIX" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  zolt_warnings(${name})
  zolt_sanitize(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_LABELS)
    if(WIN32)
      set(T_LABELS win)
    else()
      set(T_LABELS unit)
    endif()
  endif()
  # A list is split into separate properties on its way into the generated test
  # script, so each test carries one label: "serial" wins, since test.sh runs those
  # one at a time.
  if("serial" IN_LIST T_LABELS)
    set(T_LABELS serial)
  else()
    list(GET T_LABELS 0 T_LABELS)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
    TEST_PREFIX "${ZOLT_CONFIG}.${T_PREFIX}")
endfunction()

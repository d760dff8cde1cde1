# Build helpers shared by every folder.
#
#   durezavor_library(<name> [WHOLE_ARCHIVE] SOURCES ... [DEPS ...])
#       A static library dz_<name> (alias dz::<name>). Includes are written from the
#       repository root ("runtime/disc/crc32.h"). A library under runtime/ is built with
#       the profile options DUREZAVOR_PGO asks for. WHOLE_ARCHIVE is for folders whose
#       objects register themselves at start-up (translated code): dz::<name> then links
#       every object, so the linker cannot drop a unit nobody references by name. A folder
#       whose SOURCES are still empty (headers only) is an interface library with the same
#       include path and DEPS.
#
#   durezavor_test(<name> LABEL <area> [RUN_SERIAL] SOURCES ... [LIBS ...] [ENVIRONMENT ...])
#       A GoogleTest executable; every test case becomes a CTest test with the label.
#       RUN_SERIAL: CTest runs its tests while no other test runs (they hold something
#       machine-wide that other tests need).
#
#   durezavor_bench(<name> SOURCES ... [LIBS ...])
#       A Google Benchmark program; built, never run by CTest.
#
#   durezavor_game_config_beside(<program>)
#       The game's configuration (runtime/config/game.toml) copied beside the program's
#       output file, where start-up finds it without --game; copied again whenever it
#       changes.
#
#   durezavor_translated_code(<name>)
#       The build of a library of translated routines (dz_<name>, written with the kit of
#       runtime/kit/translated_kit.h): line tables only, without the GCC optimisations
#       that find nothing in a body, the kit as a precompiled header.

include_guard(GLOBAL)

# Adds each listed folder (relative to the current source folder) that has a
# CMakeLists.txt. The folders and their parents are configure dependencies, so a folder
# that gains a CMakeLists.txt joins at the next build without a manual re-run of cmake.
function(durezavor_add_folders)
  foreach(folder IN LISTS ARGN)
    set(path "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
    while(NOT EXISTS "${path}")
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt")
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()

function(durezavor_library name)
  cmake_parse_arguments(ARG "WHOLE_ARCHIVE" "" "SOURCES;DEPS" ${ARGN})
  set(target dz_${name})
  if(NOT ARG_SOURCES)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    if(ARG_DEPS)
      target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
    add_library(dz::${name} ALIAS ${target})
    return()
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  if(DUREZAVOR_PGO_OPTIONS AND CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/runtime/")
    target_compile_options(${target} PRIVATE ${DUREZAVOR_PGO_OPTIONS})
  endif()
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_WHOLE_ARCHIVE)
    add_library(dz_${name}_whole INTERFACE)
    target_link_libraries(dz_${name}_whole INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
    add_library(dz::${name} ALIAS dz_${name}_whole)
  else()
    add_library(dz::${name} ALIAS ${target})
  endif()
endfunction()

function(durezavor_test name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "LABEL;FIXTURES_REQUIRED" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "durezavor_test(${name}) needs a LABEL")
  endif()
  set(sources ${ARG_SOURCES})
  if(ARG_ENVIRONMENT)
    # CTest's ENVIRONMENT does not survive gtest discovery with more than one entry, so the
    # executable sets its own variables before main: the same for discovery, ctest and a
    # test run by hand.
    set(env_source "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp")
    set(code "#include <cstdlib>\nnamespace {\nconst int s_environment = [] {\n")
    foreach(entry IN LISTS ARG_ENVIRONMENT)
      string(FIND "${entry}" "=" eq)
      if(eq LESS 1)
        message(FATAL_ERROR "durezavor_test(${name}): ENVIRONMENT entry '${entry}' is not NAME=VALUE")
      endif()
      string(SUBSTRING "${entry}" 0 ${eq} var)
      math(EXPR value_start "${eq} + 1")
      string(SUBSTRING "${entry}" ${value_start} -1 value)
      string(REPLACE "\\" "\\\\" value "${value}")
      string(REPLACE "\"" "\\\"" value "${value}")
      string(APPEND code "    setenv(\"${var}\", \"${value}\", 1);\n")
    endforeach()
    string(APPEND code "    return 0;\n}();\n} // namespace\n")
    file(CONFIGURE OUTPUT "${env_source}" CONTENT "${code}" @ONLY)
    list(APPEND sources "${env_source}")
  endif()
  add_executable(${name} ${sources})
  # The C++ runtime comes first: GoogleTest's archive refers to std::string members that
  # our C++20 objects also instantiate, and the linker would otherwise take such a member
  # from whichever of our archive objects comes first, with everything that object names
  # (a test that stands in doubles for a device would then get the real one as well).
  target_link_libraries(${name} PRIVATE stdc++ dz_test_support dz_core_rig ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  # The sanitizer build ignores leak reports of system libraries (the list names each one
  # and why); the leak checker reads its options when the process starts, so they come from
  # the test's environment.
  set(serial_property "")
  if(ARG_RUN_SERIAL)
    set(serial_property RUN_SERIAL TRUE)
  endif()
  # A test that reads what a CTest fixture makes (a disc the build's tool writes) runs after it.
  set(fixture_property "")
  if(ARG_FIXTURES_REQUIRED)
    set(fixture_property FIXTURES_REQUIRED "${ARG_FIXTURES_REQUIRED}")
  endif()
  set(lsan_property "")
  if(DUREZAVOR_SANITIZE)
    set(lsan_property ENVIRONMENT_MODIFICATION
        "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan-system.supp")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS "${ARG_LABEL}"
      ${lsan_property}
      ${serial_property}
      ${fixture_property}
  )
endfunction()

function(durezavor_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
endfunction()

#   durezavor_fuzz(<name> SOURCES ... [LIBS ...] [LABELS ...] [ITERATIONS n] [SECONDS t])
#       A fuzz target fuzz_<name> (one LLVMFuzzerTestOneInput) with its corpus in
#       tests/fuzz/corpus/<name>. With DUREZAVOR_FUZZ it links libFuzzer (scripts/fuzz);
#       otherwise our mutation driver, and a short run of it is a CTest test (label fuzz).
function(durezavor_fuzz name)
  cmake_parse_arguments(ARG "" "ITERATIONS;SECONDS" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_ITERATIONS)
    set(ARG_ITERATIONS 20000)
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 3)
  endif()
  set(target fuzz_${name})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE stdc++ dz_fuzz_scratch ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY DUREZAVOR_FUZZ_TARGETS ${name})
  if(DUREZAVOR_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    return()
  endif()
  target_link_libraries(${target} PRIVATE dz_fuzz_driver)
  set(corpus "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  add_test(NAME fuzz_${name}
    COMMAND ${target} "${corpus}" --iterations ${ARG_ITERATIONS} --seconds ${ARG_SECONDS}
            --crash-dir "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(fuzz_${name} PROPERTIES LABELS "fuzz;${ARG_LABELS}" TIMEOUT 120)
endfunction()

# A body is the kit's calls in a row with the guest arithmetic between them, its blocks
# checked at compile time, and a library of them is thousands of such bodies:
# - line tables only where the build carries debug information: full debug information
#   costs its compile time a third more, and a routine's own variables are guest registers,
#   which the debugger reads from the CPU context anyway;
# - without GCC's points-to analysis, partial redundancy elimination (tree and RTL),
#   value-range propagation, jump threading and the second scheduling pass, which find next
#   to nothing in a body (the same host code to within a few bytes, the same host
#   instructions run in bench_kit_speed) and cost a fifth of its compile time; nor, for
#   the same reason, the expensive RTL optimisations, the CSE that follows jumps, RTL dead
#   store elimination, code hoisting, dominator optimisations, the redundant-extension
#   pass, identical-code folding, devirtualisation, partial and heuristic inlining (the kit
#   inlines what it must) and the hot and cold split of a function, a tenth of what is left
#   (the bodies' code differs only in its register choices);
# - without the padding that aligns functions, jump targets and loops: a body's blocks are
#   short and mostly run once a call, many bodies are a few instructions long, and the
#   padding is about a twentieth of the code;
# - every unit includes the kit first, so it is parsed once for the library (a precompiled
#   header), not once per unit; ccache takes such a unit from the cache only with the
#   sloppiness set here.
set(DUREZAVOR_TRANSLATED_CODE_GCC_FLAGS
  -fno-tree-pta -fno-tree-pre -fno-gcse -fno-tree-vrp -fno-thread-jumps -fno-schedule-insns2
  -fno-expensive-optimizations -fno-cse-follow-jumps -fno-cse-skip-blocks -fno-rerun-cse-after-loop
  -fno-dse -fno-code-hoisting -fno-tree-dominator-opts -fno-ree -fno-ipa-icf -fno-devirtualize
  -fno-partial-inlining -fno-inline-functions -fno-reorder-blocks-and-partition
  -fno-align-functions -fno-align-jumps -fno-align-loops -fno-align-labels
  CACHE INTERNAL "GCC optimisations translated code is built without")
function(durezavor_translated_code name)
  set(target dz_${name})
  target_compile_options(${target} PRIVATE
    $<$<CONFIG:RelWithDebInfo,Debug>:$<IF:$<CXX_COMPILER_ID:Clang>,-gline-tables-only,-g1>>
    $<$<CXX_COMPILER_ID:GNU>:${DUREZAVOR_TRANSLATED_CODE_GCC_FLAGS}>)
  target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/runtime/kit/translated_kit.h")
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
endfunction()

set(DUREZAVOR_GAME_CONFIG "${PROJECT_SOURCE_DIR}/runtime/config/game.toml")

function(durezavor_game_config_beside program)
  get_target_property(dir ${program} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${program} BINARY_DIR)
  endif()
  # A configuration-time copy: CMake copies it again when the source changes.
  configure_file("${DUREZAVOR_GAME_CONFIG}" "${dir}/game.toml" COPYONLY)
endfunction()

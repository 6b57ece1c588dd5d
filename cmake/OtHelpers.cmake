# Shared build helpers. A folder is one library or one stage of it: its
# sources are every .cpp file that is not a unit test (<unit>_test.cpp) or a
# fuzz target (<unit>_fuzz.cpp). A library laid out in subfolders names them
# with DIRS; the default is the folder itself.

# The files matching `pattern` in each of the folders DIRS (default: the
# current folder), relative to the current source folder.
function(ot_glob_dirs out pattern)
  set(dirs ${ARGN})
  if(NOT dirs)
    set(dirs .)
  endif()
  set(found)
  foreach(dir ${dirs})
    file(GLOB matches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${pattern})
    list(APPEND found ${matches})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# ot_collect_sources(<out> [DIRS <folder>...])
function(ot_collect_sources out)
  cmake_parse_arguments(ARG "" "" "DIRS" ${ARGN})
  ot_glob_dirs(all *.cpp ${ARG_DIRS})
  list(FILTER all EXCLUDE REGEX "_(test|fuzz)\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Test programs are most of the build, and much of a test file's compile time
# is the headers and inline code it shares with its neighbours, compiled again
# for every file. So a test program is compiled in unity batches of
# OT_TEST_BATCH files each (a batch is one translation unit; 1 turns batching
# off) over one precompiled header per program. A test file in a batch must
# not rely on being alone: its file-local names must differ from those of the
# program's other test files, and a name it uses but does not define may bind
# to a neighbour's (a shared helper belongs in tests/support). Batches of
# sixteen compiled a program's test files in about seven eighths of the time
# batches of eight took, and batches of 32 in four fifths of the time of
# sixteen (two of the UI tests' batches: 41 s of CPU one by one, 33 s as one).
set(OT_TEST_BATCH 32 CACHE STRING "Test files compiled together as one unit (1: each alone)")
set(OT_TEST_PCH <gtest/gtest.h> <algorithm> <cstring> <filesystem> <fstream> <map> <memory>
    <sstream> <string> <vector>)

# Most of a small product file's compile time is the standard library's
# headers, parsed again for every file; the larger libraries parse them once,
# into a precompiled header. Only standard headers: files that include the
# host's own system headers (the socket layer) must keep them apart from the
# stand-in's.
set(OT_PRODUCT_PCH <algorithm> <array> <atomic> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <list>
    <map> <memory> <mutex> <new> <optional> <string> <string_view> <unordered_map> <vector>)

# The product's libraries are compiled in batches too: their files share
# large headers (the stand-in's, the framework's) and the inline code behind
# them, and a batch of eight compiled about three times as fast as its files
# one by one. The same rules hold as for test files: file-local names differ
# across a library's files, and every file includes what it uses (a batch
# size of 1 compiles each file alone, which shows a missing include).
set(OT_PRODUCT_BATCH 8 CACHE STRING "Product files compiled together as one unit (1: each alone)")

# ot_compile_product_in_batches(<target>...)
function(ot_compile_product_in_batches)
  foreach(target ${ARGN})
    ot_compile_in_batches(${target} ${OT_PRODUCT_BATCH})
  endforeach()
endfunction()

# ot_compile_product_in_folder_batches(<target>...)
# As above, but a batch never spans two folders. For libraries whose folders
# stand for modules that each keep their own small helpers (the stand-in's
# Windows modules, the management library's layers): a name two modules both
# define stays apart, and a file added to one module shifts only that
# module's batches. Files marked SKIP_UNITY_BUILD_INCLUSION stay alone.
function(ot_compile_product_in_folder_batches)
  foreach(target ${ARGN})
    if(OT_PRODUCT_BATCH LESS_EQUAL 1)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(folders)
    foreach(source ${sources})
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
      if(alone)
        continue()
      endif()
      get_filename_component(folder ${source} DIRECTORY)
      file(RELATIVE_PATH folder ${source_dir} ${folder})
      string(MAKE_C_IDENTIFIER "f_${folder}" key)
      if(NOT DEFINED count_${key})
        set(count_${key} 0)
        list(APPEND folders ${key})
      endif()
      math(EXPR batch "${count_${key}} / ${OT_PRODUCT_BATCH}")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
      math(EXPR count_${key} "${count_${key}} + 1")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()

# ot_precompile_std_headers(<target>...)
function(ot_precompile_std_headers)
  foreach(target ${ARGN})
    target_precompile_headers(${target} PRIVATE ${OT_PRODUCT_PCH})
  endforeach()
endfunction()

# Above the stand-in, nearly every file includes <windows.h>, itself or
# through the framework's headers, and parsing it and the standard headers
# again for each batch was most of the front end of the libraries that had
# no precompiled header. So the framework and everything built on it compile
# over one holding both: those libraries then compiled in about a fifth less
# time, in both builds. A precompiled header serves only files compiled with
# the options it was, so there are two: the framework's (otpf_common owns
# it), reused by the libraries compiled as it is, and ot_hidden_pch's, for
# the plug-ins' stages, which hide their symbols.
set(OT_WINDOWS_PCH ${OT_PRODUCT_PCH} <windows.h> <winspool.h>)
set(OT_HIDDEN_OPTIONS -fvisibility=hidden -fvisibility-inlines-hidden)

# ot_reuse_windows_pch(<target>... [HIDDEN])
# HIDDEN: the targets are compiled with OT_HIDDEN_OPTIONS (given here).
function(ot_reuse_windows_pch)
  cmake_parse_arguments(ARG "HIDDEN" "" "" ${ARGN})
  set(owner otpf_common)
  if(ARG_HIDDEN)
    set(owner ot_hidden_pch)
    if(NOT TARGET ot_hidden_pch)
      set(source ${PROJECT_BINARY_DIR}/ot_hidden_pch.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "// Owns the precompiled header of the plug-ins' stages.\n")
      add_library(ot_hidden_pch OBJECT ${source})
      target_compile_options(ot_hidden_pch PRIVATE ${OT_HIDDEN_OPTIONS})
      target_precompile_headers(ot_hidden_pch PRIVATE ${OT_WINDOWS_PCH})
    endif()
  endif()
  foreach(target ${ARG_UNPARSED_ARGUMENTS})
    if(ARG_HIDDEN)
      target_compile_options(${target} PRIVATE ${OT_HIDDEN_OPTIONS})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endforeach()
endfunction()

# ot_compile_in_batches(<target> <batch-size> [REUSE_FROM <target>] [<header>...])
function(ot_compile_in_batches target batch)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "" ${ARGN})
  if(batch GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # In a batch every file is an included one, so g++ takes a fixture in a
    # file's anonymous namespace for one in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  elseif(ARG_UNPARSED_ARGUMENTS)
    target_precompile_headers(${target} PRIVATE ${ARG_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# The options of every test program's own files. The code under test is built
# as the build type says, in its libraries; the test program itself only
# drives it, and optimising its many template instantiations would double the
# Release build's compile time for nothing. Even -Og's light optimisation was
# a fifth (Release) to over a quarter (sanitised) of their compile time. In the sanitised build the test
# files keep AddressSanitizer but leave out UndefinedBehaviorSanitizer: its
# checks on every assertion macro's expansion doubled their compile time,
# while the product's own files, where the checks matter, keep both.
#
# Nor do the test files carry debug information unless asked: describing
# every line and local of optimised code was two fifths of a test file's
# compile time. A failed assertion still names its file and line, and a
# sanitiser's report still names the test's functions and the product's
# lines; OT_TEST_DEBUG_INFO=ON brings it back for stepping through a test.
#
# The test files' own loads and stores are not checked either: the product
# code they call checks every access it makes, and the test files' stack
# frames and globals keep their red zones, so a product function that writes
# past a buffer a test hands it is still caught. Checking each access the
# assertion macros expand to was a fifth of a test file's compile time.
set(OT_TEST_PROGRAM_OPTIONS -O0)
if(OT_SANITIZE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND OT_TEST_PROGRAM_OPTIONS -fno-sanitize=undefined --param=asan-instrument-reads=0
         --param=asan-instrument-writes=0 --param=asan-memintrin=0)
  else()
    list(APPEND OT_TEST_PROGRAM_OPTIONS -fno-sanitize=undefined "SHELL:-mllvm -asan-instrument-reads=0"
         "SHELL:-mllvm -asan-instrument-writes=0")
  endif()
endif()
# Tests name an object's kind by typeid of the object a factory returns, which
# evaluates the call on purpose; clang would flag each such check.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND OT_TEST_PROGRAM_OPTIONS -Wno-potentially-evaluated-expression)
endif()
option(OT_TEST_DEBUG_INFO "Debug information in the test programs' own files" OFF)
if(NOT OT_TEST_DEBUG_INFO)
  list(APPEND OT_TEST_PROGRAM_OPTIONS -g0)
endif()

# Every test program is compiled with the same options, so one precompiled
# header serves them all: ot_test_pch, a program that only owns it, compiled
# as the test programs are. (A program whose options differ would be told so
# by -Winvalid-pch, an error under -Werror.)
function(ot_add_test_pch_owner)
  if(OT_FUZZ OR NOT OT_TEST_PCH OR TARGET ot_test_pch)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/ot_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
  add_executable(ot_test_pch ${source})
  target_link_libraries(ot_test_pch PRIVATE GTest::gtest GTest::gmock)
  ot_compile_in_batches(ot_test_pch ${OT_TEST_BATCH} ${OT_TEST_PCH})
  target_compile_options(ot_test_pch PRIVATE ${OT_TEST_PROGRAM_OPTIONS})
endfunction()

# The tests write their scratch files (machine roots with installed drivers,
# jobs, rendered pages) by the thousand and throw them away, and the product
# syncs every file it installs: on a disk, waiting for those writes was about
# a third of the time of the tests that install a printer. Where the machine
# has a memory file system, the tests' TMPDIR is a folder there, under this
# build's own (OT_TEST_SCRATCH), which ctest makes before the first test and
# removes after the last (fixture ot_scratch), so that nothing is left in
# memory after a run.
if(IS_DIRECTORY /dev/shm)
  string(MD5 ot_build_key "${PROJECT_BINARY_DIR}")
  string(SUBSTRING "${ot_build_key}" 0 12 ot_build_key)
  set(ot_default_scratch /dev/shm/otdriver-tests-${ot_build_key})
else()
  set(ot_default_scratch "")
endif()
set(OT_TEST_SCRATCH "${ot_default_scratch}" CACHE PATH "The tests' TMPDIR under ctest (empty: the system's)")

# ot_add_test_scratch(): the tests that make and remove the scratch folder.
# Each ctest run has a folder of its own under OT_TEST_SCRATCH, named when
# ctest starts (cmake/OtTestScratch.cmake): two runs in one build folder (two
# `ctest -R`, or a developer's beside CI's) never share a folder that the
# first to finish removes under the other's tests.
function(ot_add_test_scratch)
  if(NOT OT_TEST_SCRATCH)
    return()
  endif()
  set(include_file ${PROJECT_BINARY_DIR}/ot_scratch_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
       "set(OT_TEST_SCRATCH [==[${OT_TEST_SCRATCH}]==])
set(OT_SCRATCH_CMAKE [==[${CMAKE_COMMAND}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/OtTestScratch.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# ot_add_unit_tests(<test-program> [ONE_PROCESS] [LONG] LIBS <libraries>... [DIRS <folder>...])
# One test program per library, made of its folders' <unit>_test.cpp files
# and registered with ctest by test suite: a LONG program's suites each run in
# a process of its own, the others' a few to a process, their tests one after
# another, as they are written to run. (A process per test costs more than
# most tests do: under the sanitisers, loading a test program takes about a
# second.) ONE_PROCESS registers the
# whole program once more, all its tests in one process (<test-program>.all),
# so that state one suite leaves in the process shows in the next. LONG marks
# a program whose suites start the product's own programs and run long:
# ctest starts them before the others, so that on few cores the suite does
# not end with one long test running alone (a fresh build has no record of
# the tests' times to order them by).
function(ot_add_unit_tests exe)
  if(OT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "ONE_PROCESS;LONG" "" "LIBS;DIRS" ${ARGN})
  ot_glob_dirs(tests *_test.cpp ${ARG_DIRS})
  if(NOT tests)
    return()
  endif()
  add_executable(${exe} ${tests})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} ot_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  ot_add_test_pch_owner()
  if(TARGET ot_test_pch)
    ot_compile_in_batches(${exe} ${OT_TEST_BATCH} REUSE_FROM ot_test_pch)
  else()
    ot_compile_in_batches(${exe} ${OT_TEST_BATCH})
  endif()
  target_compile_options(${exe} PRIVATE ${OT_TEST_PROGRAM_OPTIONS})
  # TMPDIR, the run's scratch folder, is added when ctest starts.
  set(environment "OT_SOURCE_DIR=${PROJECT_SOURCE_DIR};OT_BINARY_DIR=${PROJECT_BINARY_DIR}")
  set(fixtures "")
  if(OT_TEST_SCRATCH)
    set(fixtures ot_scratch)
  endif()
  # The suites are listed when ctest starts, from the program as built.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites_include.cmake)
  if(ARG_LONG)
    set(cost 1000)
  else()
    set(cost 0)
  endif()
  file(GENERATE OUTPUT ${include_file} CONTENT
       "set(OT_SUITES_PROGRAM [==[$<TARGET_FILE:${exe}>]==])
set(OT_SUITES_COST ${cost})
set(OT_SUITES_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake]==])
set(OT_SUITES_ENVIRONMENT [==[${environment}]==])
set(OT_SUITES_FIXTURES [==[${fixtures}]==])
set(OT_SUITES_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(OT_SUITES_ONE_PROCESS ${ARG_ONE_PROCESS})
include([==[${PROJECT_SOURCE_DIR}/cmake/OtTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# ot_check_stage_links(<library>...)
# A stage's library links only the stages below it. A static library keeps
# its undefined references until something links it, and a program that
# also takes a higher stage would bind a call from the stage into that
# higher one quietly. So each library is linked once more, whole (every
# object, not only those a program asks for), with nothing but what it links
# itself, into a shared object that may leave nothing undefined
# (<library>_links, never loaded): a call upwards fails that link.
#
# clang links its sanitiser runtime into programs only, so an instrumented
# library linked alone leaves the runtime's entry points undefined: the
# sanitised clang build leaves this check to the others.
function(ot_check_stage_links)
  if(OT_FUZZ OR (OT_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    return()
  endif()
  foreach(library ${ARGN})
    set(check ${library}_links)
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${check}.cpp CONTENT "// The stage ${library}, linked alone.\n")
    add_library(${check} SHARED ${CMAKE_CURRENT_BINARY_DIR}/${check}.cpp)
    target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
    target_link_options(${check} PRIVATE LINKER:-z,defs)
  endforeach()
endfunction()

# ot_add_fuzzers(LIBS <libraries>... [DIRS <folder>...])
# Each <name>_fuzz.cpp of the folders becomes the libFuzzer program
# fuzz_<name>; its seed corpus lives in testdata/fuzz/<name>/.
function(ot_add_fuzzers)
  if(NOT OT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;DIRS" ${ARGN})
  ot_glob_dirs(fuzzers *_fuzz.cpp ${ARG_DIRS})
  foreach(src ${fuzzers})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${stem})
    add_executable(fuzz_${name} ${src})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    add_dependencies(ot_fuzzers fuzz_${name})
  endforeach()
endfunction()

# Adds the command that compiles a resource script with otrc into <file>,
# tracking the headers and files the script names. Folders are taken from
# the calling folder.
function(ot_otrc_command)
  cmake_parse_arguments(ARG "" "OUTPUT;SCRIPT;COMMENT" "INCLUDES" ${ARGN})
  get_filename_component(script ${ARG_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(dir ${ARG_OUTPUT} DIRECTORY)
  get_filename_component(name ${ARG_OUTPUT} NAME)
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${name}.d)
  set(includes)
  foreach(inc ${ARG_INCLUDES})
    get_filename_component(inc ${inc} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND includes -I ${inc})
  endforeach()
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND otrc ${includes} --depfile ${depfile} -o ${ARG_OUTPUT} ${script}
    DEPENDS otrc ${script}
    DEPFILE ${depfile}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
endfunction()

# ot_add_resource_module(<target> SCRIPT <file.rc> MODULE <name.dll>
#                        [INCLUDES <folder>...] [OUTPUT_DIRECTORY <folder>])
# Compiles a resource script with otrc into the resource module <name.dll>.
# The module lands in the build tree's module folder (the folder of otpal,
# which LoadLibraryExW searches for a bare module name) unless
# OUTPUT_DIRECTORY names another; the target's OT_MODULE_FILE property holds
# its path. Headers and the files the script names are tracked.
function(ot_add_resource_module target)
  cmake_parse_arguments(ARG "" "SCRIPT;MODULE;OUTPUT_DIRECTORY" "INCLUDES" ${ARGN})
  if(NOT ARG_SCRIPT OR NOT ARG_MODULE)
    message(FATAL_ERROR "ot_add_resource_module(${target}) needs SCRIPT and MODULE")
  endif()
  set(dir ${PROJECT_BINARY_DIR}/lib)
  if(ARG_OUTPUT_DIRECTORY)
    set(dir ${ARG_OUTPUT_DIRECTORY})
  endif()
  set(out ${dir}/${ARG_MODULE})
  ot_otrc_command(OUTPUT ${out} SCRIPT ${ARG_SCRIPT} INCLUDES ${ARG_INCLUDES}
                  COMMENT "Compiling resource module ${ARG_MODULE}")
  add_custom_target(${target} ALL DEPENDS ${out})
  set_target_properties(${target} PROPERTIES OT_MODULE_FILE ${out})
endfunction()

# ot_add_module_resources(<target> SCRIPT <file.rc> [INCLUDES <folder>...])
# Compiles a resource script with otrc into the shared library <target>
# itself, as a Windows module carries its resources: an ELF note (owner
# "OTRES") that FindResourceW reads from the loaded module, and the version
# and activation-context functions from the file read as data. The note's
# source names the compiled file with .incbin, which ccache does not cache.
function(ot_add_module_resources target)
  cmake_parse_arguments(ARG "" "SCRIPT" "INCLUDES" ${ARGN})
  if(NOT ARG_SCRIPT)
    message(FATAL_ERROR "ot_add_module_resources(${target}) needs SCRIPT")
  endif()
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}.res)
  ot_otrc_command(OUTPUT ${res} SCRIPT ${ARG_SCRIPT} INCLUDES ${ARG_INCLUDES}
                  COMMENT "Compiling the resources of ${target}")
  set(note ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.c)
  file(GENERATE OUTPUT ${note} CONTENT
"/* The resources of ${target}, compiled from ${ARG_SCRIPT}. */
__asm__(
    \".pushsection .note.otres,\\\"a\\\",@note\\n\"
    \".balign 4\\n\"
    \".long 6\\n\"
    \".long 2f - 1f\\n\"
    \".long 1\\n\"
    \".asciz \\\"OTRES\\\"\\n\"
    \".balign 4\\n\"
    \"1: .incbin \\\"${res}\\\"\\n\"
    \"2: .balign 4\\n\"
    \".popsection\\n\");
")
  target_sources(${target} PRIVATE ${note})
  set_source_files_properties(${note} PROPERTIES OBJECT_DEPENDS ${res} GENERATED TRUE)
endfunction()

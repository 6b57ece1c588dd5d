# Run by ctest before it starts (a directory's TEST_INCLUDE_FILES): registers
# the test suites of a GoogleTest program, each test running one suite, or a
# few, in one process. The program's list of suites is read again whenever
# the program (or this script) is newer than the list.
#
# Set by the including file:
#   OT_SUITES_PROGRAM      the test program
#   OT_SUITES_LIST         the generated list of add_test calls
#   OT_SUITES_ENVIRONMENT  the ENVIRONMENT of every test
#   OT_SUITES_FIXTURES     the FIXTURES_REQUIRED of every test
#   OT_SUITES_DIRECTORY    the tests' working directory
#   OT_SUITES_COST         the COST of every test (higher starts earlier)
#   OT_SUITES_ONE_PROCESS  true to register the whole program once more
#                          (<program>.all), all its tests in one process
# and, by cmake/OtTestScratch.cmake before it, OT_RUN_SCRATCH: this run's
# scratch folder, the tests' TMPDIR (none: the system's), which they also
# get by that name, to share what they make once for the whole run.

get_filename_component(ot_program_name "${OT_SUITES_PROGRAM}" NAME)
if(OT_RUN_SCRATCH)
  string(APPEND OT_SUITES_ENVIRONMENT ";TMPDIR=${OT_RUN_SCRATCH};OT_RUN_SCRATCH=${OT_RUN_SCRATCH}")
endif()
if(NOT EXISTS "${OT_SUITES_PROGRAM}")
  # Fails visibly instead of silently running nothing.
  add_test("${ot_program_name}_NOT_BUILT" "${ot_program_name}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${OT_SUITES_LIST}" OR "${OT_SUITES_PROGRAM}" IS_NEWER_THAN "${OT_SUITES_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${OT_SUITES_LIST}")
  execute_process(COMMAND "${OT_SUITES_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${OT_SUITES_DIRECTORY}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE ot_listing
                  ERROR_VARIABLE ot_listing_error
                  RESULT_VARIABLE ot_listing_result)
  if(NOT ot_listing_result EQUAL 0)
    message(FATAL_ERROR "${ot_program_name} --gtest_list_tests failed (${ot_listing_result}):\n${ot_listing_error}")
  endif()
  # A suite line starts in column one and ends with its dot, or with a
  # "# TypeParam = ..." note after it; test lines are indented.
  string(REPLACE ";" "," ot_listing "${ot_listing}")
  string(REGEX MATCHALL "[^\n]+" ot_lines "${ot_listing}")
  set(ot_suites "")
  set(ot_key "")
  foreach(ot_line IN LISTS ot_lines)
    if(ot_line MATCHES "^([^ #]+)\\.( .*)?$")
      list(APPEND ot_suites "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" ot_key)
      set(ot_values_${ot_key} "")
      set(ot_plain_${ot_key} FALSE)
    elseif(ot_line MATCHES "^  [^ #/]+/([^ #/]+)( .*)?$")
      list(APPEND ot_values_${ot_key} ${CMAKE_MATCH_1})
    else()
      set(ot_plain_${ot_key} TRUE)
    endif()
  endforeach()
  # A long program's suites run one a process, so that ctest can spread them
  # over the cores. The others' suites take a fraction of the second that
  # starting an instrumented program costs: they run a few to a process,
  # under a name that joins theirs (`ctest -R` still finds each).
  if(OT_SUITES_COST GREATER 0)
    set(ot_per_process 1)
  else()
    set(ot_per_process 8)
  endif()
  # Each entry: a name and the filter of its tests.
  set(ot_names "")
  set(ot_filters "")
  # A long program's suite that runs the same tests for each of a list of
  # values (the sample printers, say) runs a process per value: one such
  # suite took minutes alone, and on two cores ended the run by itself.
  if(OT_SUITES_COST GREATER 0)
    set(ot_whole "")
    foreach(ot_suite IN LISTS ot_suites)
      string(MAKE_C_IDENTIFIER "${ot_suite}" ot_key)
      set(ot_values ${ot_values_${ot_key}})
      if(ot_plain_${ot_key} OR NOT ot_values)
        list(APPEND ot_whole "${ot_suite}")
        continue()
      endif()
      list(REMOVE_DUPLICATES ot_values)
      foreach(ot_value IN LISTS ot_values)
        list(APPEND ot_names "${ot_suite}/${ot_value}")
        list(APPEND ot_filters "${ot_suite}.*/${ot_value}")
      endforeach()
    endforeach()
    set(ot_suites ${ot_whole})
  endif()
  list(LENGTH ot_suites ot_count)
  set(ot_first 0)
  while(ot_first LESS ot_count)
    list(SUBLIST ot_suites ${ot_first} ${ot_per_process} ot_group)
    math(EXPR ot_first "${ot_first} + ${ot_per_process}")
    list(JOIN ot_group "+" ot_name)
    list(TRANSFORM ot_group APPEND ".*")
    list(JOIN ot_group ":" ot_filter)
    list(APPEND ot_names "${ot_name}")
    list(APPEND ot_filters "${ot_filter}")
  endwhile()
  set(ot_script "")
  foreach(ot_name ot_filter IN ZIP_LISTS ot_names ot_filters)
    string(APPEND ot_script
           "add_test([==[${ot_name}]==] [==[${OT_SUITES_PROGRAM}]==] [==[--gtest_filter=${ot_filter}]==])\n"
           "set_tests_properties([==[${ot_name}]==] PROPERTIES ENVIRONMENT \"\${OT_SUITES_ENVIRONMENT}\""
           " FIXTURES_REQUIRED \"\${OT_SUITES_FIXTURES}\""
           " WORKING_DIRECTORY [==[${OT_SUITES_DIRECTORY}]==] COST \${OT_SUITES_COST})\n")
  endforeach()
  # Written whole under a name of this run's own, then renamed: a second
  # ctest starting in the same build folder reads the old list or the new
  # one, never one half written.
  string(RANDOM LENGTH 10 ALPHABET 0123456789abcdef ot_part)
  file(WRITE "${OT_SUITES_LIST}.${ot_part}" "${ot_script}")
  file(RENAME "${OT_SUITES_LIST}.${ot_part}" "${OT_SUITES_LIST}")
endif()
include("${OT_SUITES_LIST}")
if(OT_SUITES_ONE_PROCESS)
  add_test("${ot_program_name}.all" "${OT_SUITES_PROGRAM}")
  set_tests_properties("${ot_program_name}.all" PROPERTIES ENVIRONMENT "${OT_SUITES_ENVIRONMENT}"
                       FIXTURES_REQUIRED "${OT_SUITES_FIXTURES}" WORKING_DIRECTORY "${OT_SUITES_DIRECTORY}")
endif()

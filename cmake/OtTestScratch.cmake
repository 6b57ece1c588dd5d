# Run by ctest before it starts (the top folder's TEST_INCLUDE_FILES, read
# before any test program's suites): names this run's scratch folder under
# OT_TEST_SCRATCH, OT_RUN_SCRATCH, which every test program's suites take as
# their TMPDIR (cmake/OtTestSuites.cmake), and registers the tests that make
# it before the first test and remove it after the last (fixture ot_scratch).
# The name is random (CMake seeds it from the system's random source), so two
# runs in one build folder each have their own.
#
# Set by the including file:
#   OT_TEST_SCRATCH   the build's scratch folder
#   OT_SCRATCH_CMAKE  the cmake program

string(RANDOM LENGTH 10 ALPHABET 0123456789abcdef ot_run)
set(OT_RUN_SCRATCH "${OT_TEST_SCRATCH}/run-${ot_run}")
add_test(ot_scratch_make "${OT_SCRATCH_CMAKE}" -E make_directory "${OT_RUN_SCRATCH}")
add_test(ot_scratch_remove "${OT_SCRATCH_CMAKE}" "-DOT_RUN_SCRATCH=${OT_RUN_SCRATCH}"
         -P "${CMAKE_CURRENT_LIST_DIR}/OtTestScratchRemove.cmake")
set_tests_properties(ot_scratch_make PROPERTIES FIXTURES_SETUP ot_scratch)
set_tests_properties(ot_scratch_remove PROPERTIES FIXTURES_CLEANUP ot_scratch)

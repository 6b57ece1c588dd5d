# The last test of a ctest run (cmake -P): removes the run's scratch folder,
# OT_RUN_SCRATCH, and those of runs that were stopped before their end (a
# run takes well under half a day; a running one writes into its folder all
# the time, which keeps its time of change recent), and then the build's
# scratch folder when no run is left in it: each fresh clone's build has its
# own, which would otherwise stay behind in memory after every CI run.

file(REMOVE_RECURSE "${OT_RUN_SCRATCH}")
get_filename_component(ot_scratch "${OT_RUN_SCRATCH}" DIRECTORY)
file(GLOB ot_runs LIST_DIRECTORIES true "${ot_scratch}/run-*")
string(TIMESTAMP ot_now "%s" UTC)
foreach(ot_run IN LISTS ot_runs)
  file(TIMESTAMP "${ot_run}" ot_changed "%s" UTC)
  if(ot_changed)
    math(EXPR ot_age "${ot_now} - ${ot_changed}")
    if(ot_age GREATER 43200)
      file(REMOVE_RECURSE "${ot_run}")
    endif()
  endif()
endforeach()
# rmdir removes only an empty folder, so a run that started meanwhile keeps
# its folder and its parent.
execute_process(COMMAND rmdir "${ot_scratch}" RESULT_VARIABLE ot_ignored ERROR_QUIET)

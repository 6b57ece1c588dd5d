# Writes the classes of the control names that no row of the name tables
# gives a class of its own: for each OT_CTRL_RULE(group, name, base, rest)
# row, the class base_rest derived directly from base with base's
# constructors. A class several names share is written once.
#
#   cmake -DTABLE=<CtrlNameTable.def> -DOUTPUT=<header> -P GenerateCtrlRuleClasses.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT TABLE OR NOT OUTPUT)
  message(FATAL_ERROR "GenerateCtrlRuleClasses: TABLE and OUTPUT are required")
endif()

file(STRINGS "${TABLE}" rows REGEX "^OT_CTRL_RULE\\(")
set(classes "")
set(text "#pragma once\n// Generated from CtrlNameTable.def by GenerateCtrlRuleClasses.cmake: do not edit.\n\n")
string(APPEND text "#include \"ui/controls/Controls.h\"\n\nnamespace Otpf {\n")
foreach(row IN LISTS rows)
  if(NOT row MATCHES "^OT_CTRL_RULE\\([0-9]+, \"[A-Za-z0-9_]+\", ([A-Za-z0-9_]+), ([A-Za-z0-9_]+)\\)")
    message(FATAL_ERROR "GenerateCtrlRuleClasses: cannot read the row: ${row}")
  endif()
  set(base "${CMAKE_MATCH_1}")
  set(class "${CMAKE_MATCH_1}_${CMAKE_MATCH_2}")
  if(class IN_LIST classes)
    continue()
  endif()
  list(APPEND classes "${class}")
  string(APPEND text "\nclass ${class} : public ${base} {\n public:\n  using ${base}::${base};\n};\n")
endforeach()
string(APPEND text "\n}  // namespace Otpf\n")

file(WRITE "${OUTPUT}" "${text}")

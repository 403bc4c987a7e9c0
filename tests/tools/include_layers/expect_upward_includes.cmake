# Runs the include check on the tree ROOT and fails unless the check fails naming exactly
# the includes listed in EXPECTED, in order.
# Run as: cmake -DROOT=<tree> -DEXPECTED=<file> -DCHECK=<check script> -P expect_upward_includes.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -P ${CHECK}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX MATCHALL "upward include: [^\n]*" found "${output}")
file(STRINGS ${EXPECTED} expected)
if(result EQUAL 0)
  message(FATAL_ERROR "the check accepted the tree:\n${output}")
endif()
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n" expected_lines "${expected}")
  message(FATAL_ERROR "expected:\n${expected_lines}\ngot:\n${output}")
endif()

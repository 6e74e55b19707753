# What each label of tests runs, so that the edit-and-test round (`scripts/test --changed`) runs
# every test whose program, the tools it starts or the files it reads changed since the last run
# that passed. A path in the build is a file that test runs; a path in the source tree is a folder
# whose files the test reads. `scripts/changed-tests` reads the list.
function(corvane_test_inputs label)
  get_property(labels GLOBAL PROPERTY CORVANE_TEST_LABELS)
  if(NOT label IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_LABELS ${label})
  endif()
  set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_INPUTS_${label} ${ARGN})
endfunction()

# A test that is not a GoogleTest program's, with its label and the time-out every test has.
function(corvane_label_test test label)
  set_tests_properties(${test} PROPERTIES LABELS ${label} TIMEOUT ${CORVANE_TEST_TIMEOUT})
endfunction()

# Writes BUILD/test-inputs.txt: one line per input, "LABEL<tab>PATH".
function(corvane_write_test_inputs)
  get_property(labels GLOBAL PROPERTY CORVANE_TEST_LABELS)
  set(content "")
  foreach(label IN LISTS labels)
    get_property(inputs GLOBAL PROPERTY CORVANE_TEST_INPUTS_${label})
    list(REMOVE_DUPLICATES inputs)
    foreach(input IN LISTS inputs)
      string(APPEND content "${label}\t${input}\n")
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-inputs.txt CONTENT "${content}")
endfunction()

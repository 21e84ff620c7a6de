# Run by ctest before it runs anything (a directory's TEST_INCLUDE_FILES):
# registers a test program's GoogleTest suites as ctest tests.
#
# A program starts in about a second (the model runtime's libraries load
# with it), so its suites share processes: they are packed into groups of
# about vondrel_test_group_seconds each, by the durations in
# cmake/VondrelTestTimes.txt (longest first, each into the group with the
# least so far), and each group is one ctest test named <program>.<n> whose
# COST is its expected duration, so ctest starts the long ones first even
# in a fresh build. Suites the program names as OWN_PROCESS (they change
# what a process keeps: the application object, environment, singletons)
# stay tests of their own, named after the suite.
#
# With VONDREL_TEST_EACH_SUITE=1 in the environment every suite is a test of
# its own, named after the suite (tools/test sets it for -R and -E).
#
# Each process writes GoogleTest's XML report to Testing/Suites/<program>/,
# where tools/test-times reads the suites' durations.
#
# Set by the including file: vondrel_test_program, vondrel_test_target,
# vondrel_test_label, vondrel_test_list (the suite list kept between runs),
# vondrel_test_sound_server (ON when the suites share the sound server),
# vondrel_test_own_process (suites run alone), vondrel_test_times and
# vondrel_test_results.

if(NOT EXISTS "${vondrel_test_program}")
  add_test("${vondrel_test_target}_NOT_BUILT" "${vondrel_test_target}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${vondrel_test_list}" OR "${vondrel_test_program}" IS_NEWER_THAN "${vondrel_test_list}")
  execute_process(COMMAND "${vondrel_test_program}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
  if(NOT status EQUAL 0)
    add_test("${vondrel_test_target}_NOT_LISTED" "${vondrel_test_program}" --gtest_list_tests)
    return()
  endif()
  # Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = …").
  string(REGEX MATCHALL "(^|\n)[^ \n][^\n]*" lines "${listing}")
  set(suites)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(REGEX REPLACE "\\..*$" "" suite "${line}")
    if(suite AND NOT suite MATCHES "^DISABLED_")
      list(APPEND suites "${suite}")
    endif()
  endforeach()
  file(WRITE "${vondrel_test_list}" "${suites}")
endif()
file(READ "${vondrel_test_list}" suites)

# A suite missing from the durations (a new one) counts as this long.
set(vondrel_test_default_ms 2000)
# A group about this long keeps the start-up's share small, and groups short
# enough that two cores stay busy to the end.
set(vondrel_test_group_seconds 25)

function(vondrel_register_test name filter cost)
  file(MAKE_DIRECTORY "${vondrel_test_results}")
  string(REPLACE "/" "_" report "${name}")
  add_test("${name}" "${vondrel_test_program}" "--gtest_filter=${filter}"
    "--gtest_output=xml:${vondrel_test_results}/${report}.xml")
  set_tests_properties("${name}" PROPERTIES
    LABELS "${vondrel_test_label}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    SKIP_RETURN_CODE 77
    COST ${cost})
  if(vondrel_test_sound_server)
    set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK vondrel_test_sound_server)
  endif()
endfunction()

# Expected milliseconds per suite, from the lines "<program> <suite> <seconds>".
if(EXISTS "${vondrel_test_times}")
  file(STRINGS "${vondrel_test_times}" lines REGEX "^${vondrel_test_target} ")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[^ ]+ ([^ ]+) ([0-9]+)\\.([0-9][0-9][0-9])$")
      math(EXPR ms "${CMAKE_MATCH_2} * 1000 + 1${CMAKE_MATCH_3} - 1000")
      set("ms_${CMAKE_MATCH_1}" ${ms})
    endif()
  endforeach()
endif()

set(grouped)
set(total 0)
foreach(suite IN LISTS suites)
  if(NOT DEFINED "ms_${suite}")
    set("ms_${suite}" ${vondrel_test_default_ms})
  endif()
  # (IN_LIST is not to be had here: ctest reads this file under old policies.)
  list(FIND vondrel_test_own_process "${suite}" own)
  if("$ENV{VONDREL_TEST_EACH_SUITE}" OR own GREATER -1)
    math(EXPR cost "${ms_${suite}} / 1000 + 1")
    vondrel_register_test("${suite}" "${suite}.*" ${cost})
  else()
    # Zero-padded so that sorting the text sorts the durations.
    string(LENGTH "${ms_${suite}}" digits)
    math(EXPR pad "9 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    list(APPEND grouped "${zeros}${ms_${suite}} ${suite}")
    math(EXPR total "${total} + ${ms_${suite}}")
  endif()
endforeach()

if(grouped)
  list(LENGTH grouped count)
  math(EXPR groups "(${total} + ${vondrel_test_group_seconds} * 1000 - 1) / (${vondrel_test_group_seconds} * 1000)")
  if(groups LESS 1)
    set(groups 1)
  elseif(groups GREATER count)
    set(groups ${count})
  endif()
  math(EXPR last "${groups} - 1")
  foreach(g RANGE ${last})
    set(load_${g} 0)
    set(filter_${g})
  endforeach()
  list(SORT grouped ORDER DESCENDING)
  foreach(entry IN LISTS grouped)
    string(REGEX MATCH "^0*([0-9]+) (.*)$" entry "${entry}")
    set(ms ${CMAKE_MATCH_1})
    set(suite "${CMAKE_MATCH_2}")
    set(lightest 0)
    foreach(g RANGE ${last})
      if(load_${g} LESS load_${lightest})
        set(lightest ${g})
      endif()
    endforeach()
    math(EXPR load_${lightest} "${load_${lightest}} + ${ms}")
    list(APPEND filter_${lightest} "${suite}.*")
  endforeach()
  foreach(g RANGE ${last})
    math(EXPR number "${g} + 1")
    math(EXPR cost "${load_${g}} / 1000 + 1")
    list(JOIN filter_${g} ":" filter)
    vondrel_register_test("${vondrel_test_target}.${number}" "${filter}" ${cost})
  endforeach()
endif()

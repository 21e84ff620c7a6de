# Run by ctest before it runs anything (a directory's TEST_INCLUDE_FILES):
# registers one test per GoogleTest suite of a test program. A program starts
# in about a second (the model runtime's libraries load with it), so one
# process per suite rather than per test keeps the run short.
#
# Set by the including file: vondrel_test_program, vondrel_test_target,
# vondrel_test_label, vondrel_test_list (the suite list kept between runs)
# and vondrel_test_sound_server (ON when the suites share the sound server).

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
foreach(suite IN LISTS suites)
  add_test("${suite}" "${vondrel_test_program}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}" PROPERTIES
    LABELS "${vondrel_test_label}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    SKIP_RETURN_CODE 77)
  if(vondrel_test_sound_server)
    set_tests_properties("${suite}" PROPERTIES RESOURCE_LOCK vondrel_test_sound_server)
  endif()
endforeach()

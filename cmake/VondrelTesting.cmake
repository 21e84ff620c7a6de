# Test folders mirror the source folders: the tests of VondrelCore/Records
# live in VondrelCore/tests/Records. A test program builds the test folders
# it names (by default the folder of its CMakeLists.txt), with the same
# globbing as the libraries (vondrel_sources).

# vondrel_add_gtest(<target> LABEL <module> [<label>...] [FOLDERS <folder>...] LIBS ...
#                   [SOUND_SERVER] [APPLICATION <Qt application class>]
#                   [OWN_PROCESS <suite>...])
# Labels after the module's pick out tests across modules (RealModels).
# One test executable per module or group of areas keeps link time down.
# Its GoogleTest suites are registered when ctest runs, several to a process
# (cmake/VondrelTestSuites.cmake says how).
# SOUND_SERVER: the program's tests use the private sound server, which takes
# one test at a time; ctest then runs them one after the other and,
# meanwhile, other tests rather than one that would only wait for the server.
# APPLICATION: the richest Qt application class the suites ask for
# (QGuiApplication, QApplication); the program makes it before the first
# test, as a process has one application and a lesser one made first by
# another suite could not serve.
# OWN_PROCESS: suites that must not share a process (they leave something
# process-wide changed, or need it untouched); say why beside the list.
function(vondrel_add_gtest target)
  cmake_parse_arguments(ARG "SOUND_SERVER" "APPLICATION" "LABEL;FOLDERS;LIBS;OWN_PROCESS" ${ARGN})
  vondrel_sources(sources ${ARG_FOLDERS})
  vondrel_claim_test_sources(${target} ${sources})
  add_executable(${target} ${sources})
  vondrel_unity_build(${target})
  vondrel_test_program_flags(${target})
  if(ARG_LABEL MATCHES "^Vondrel")
    vondrel_precompile_test_headers(${target} qt ${VONDREL_TEST_HEADERS} ${VONDREL_QT_MODULE_HEADERS})
  else()
    vondrel_precompile_test_headers(${target} plain ${VONDREL_TEST_HEADERS})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} vondrel_platform_testing vondrel_test_main GTest::gtest GTest::gmock)
  if(ARG_APPLICATION)
    set(application_source "${CMAKE_CURRENT_BINARY_DIR}/${target}_application.cpp")
    file(CONFIGURE OUTPUT "${application_source}" @ONLY CONTENT
"// Made by vondrel_add_gtest: the program's one @ARG_APPLICATION@, made before its first test.
#include \"VondrelCore/Testing/TestApplication.h\"

#include <@ARG_APPLICATION@>

#include <gtest/gtest.h>

namespace {

class ApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override { vondrel::testsupport::application<@ARG_APPLICATION@>(); }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace
")
    target_sources(${target} PRIVATE "${application_source}")
    set_source_files_properties("${application_source}" PROPERTIES
      SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  # Suites are registered when ctest runs, from the built program's list.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(sound_server OFF)
  if(ARG_SOUND_SERVER)
    set(sound_server ON)
  endif()
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(vondrel_test_program \"$<TARGET_FILE:${target}>\")
set(vondrel_test_target \"${target}\")
set(vondrel_test_label \"${ARG_LABEL}\")
set(vondrel_test_list \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt\")
set(vondrel_test_sound_server ${sound_server})
set(vondrel_test_own_process \"${ARG_OWN_PROCESS}\")
set(vondrel_test_times \"${PROJECT_SOURCE_DIR}/cmake/VondrelTestTimes.txt\")
set(vondrel_test_results \"${CMAKE_BINARY_DIR}/Testing/Suites/${target}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/VondrelTestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# vondrel_add_quick_test(<target> LABEL <module> FOLDER <qml test folder> LIBS ... [SOUND_SERVER])
# The folder holds the tst_*.qml files and the program's C++ set-up.
# SOUND_SERVER: as for vondrel_add_gtest, the program takes the test sound
# server, one test at a time.
function(vondrel_add_quick_test target)
  cmake_parse_arguments(ARG "SOUND_SERVER" "LABEL;FOLDER" "LIBS" ${ARGN})
  cmake_path(ABSOLUTE_PATH ARG_FOLDER BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  vondrel_sources(sources ${ARG_FOLDER})
  vondrel_claim_test_sources(${target} ${sources})
  add_executable(${target} ${sources})
  vondrel_unity_build(${target})
  vondrel_test_program_flags(${target})
  vondrel_precompile_headers(${target} ${VONDREL_QT_MODULE_HEADERS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::QuickTest Qt6::Qml Qt6::Quick)
  target_compile_definitions(${target} PRIVATE QUICK_TEST_SOURCE_DIR="${ARG_FOLDER}")
  # One process per test file, so ctest runs the files side by side; only
  # the files that use the test sound server wait for each other.
  file(GLOB test_files CONFIGURE_DEPENDS ${ARG_FOLDER}/tst_*.qml)
  foreach(test_file IN LISTS test_files)
    get_filename_component(test_name ${test_file} NAME_WE)
    string(REGEX REPLACE "^tst_" "" test_name ${test_name})
    add_test(NAME ${target}.${test_name} COMMAND ${target} -input ${test_file})
    set_tests_properties(${target}.${test_name} PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    file(READ ${test_file} test_text)
    string(FIND "${test_text}" "soundServer" uses_sound_server)
    if(ARG_SOUND_SERVER AND NOT uses_sound_server EQUAL -1)
      set_tests_properties(${target}.${test_name} PROPERTIES RESOURCE_LOCK vondrel_test_sound_server)
    endif()
  endforeach()
endfunction()

# Each test source belongs to exactly one test program.
function(vondrel_claim_test_sources target)
  get_property(claimed GLOBAL PROPERTY VONDREL_TEST_SOURCES)
  foreach(source IN LISTS ARGN)
    if(source IN_LIST claimed)
      message(FATAL_ERROR "${source} is in two test programs (the second is ${target})")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VONDREL_TEST_SOURCES ${ARGN})
endfunction()

# vondrel_check_test_sources(<module>...)
# Fails the configuration when a test source under a module's tests/ folder
# is in no test program: a test folder no program names would never run.
function(vondrel_check_test_sources)
  get_property(claimed GLOBAL PROPERTY VONDREL_TEST_SOURCES)
  set(orphans)
  foreach(module IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${module}/tests/*.cpp)
    foreach(source IN LISTS found)
      if(NOT source IN_LIST claimed)
        list(APPEND orphans ${source})
      endif()
    endforeach()
  endforeach()
  if(orphans)
    list(JOIN orphans "\n  " orphans)
    message(FATAL_ERROR "No test program builds these test sources; name their folder in a "
      "vondrel_add_gtest() of the module's tests/CMakeLists.txt:\n  ${orphans}")
  endif()
endfunction()

# vondrel_add_qmllint_test(<QML module target> LABEL <module> [LENIENT_IMPORTS <file>...])
# Lints the module's QML files against the QML modules of the build (and
# Qt's own); any warning fails the test. LENIENT_IMPORTS files import a Qt
# module whose type descriptions Debian leaves out: a second test lints them
# with import failures as notes, every other check still a warning.
function(vondrel_add_qmllint_test target)
  cmake_parse_arguments(ARG "" "LABEL" "LENIENT_IMPORTS" ${ARGN})
  get_target_property(files ${target} QT_QML_LINT_FILES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  if(ARG_LENIENT_IMPORTS)
    list(TRANSFORM ARG_LENIENT_IMPORTS PREPEND "${source_dir}/")
    list(REMOVE_ITEM files ${ARG_LENIENT_IMPORTS})
  endif()
  get_target_property(output_dir ${target} QT_QML_MODULE_OUTPUT_DIRECTORY)
  get_target_property(target_path ${target} QT_QML_MODULE_TARGET_PATH)
  string(REGEX REPLACE "/${target_path}$" "" import_root "${output_dir}")
  add_test(NAME ${target}_qmllint
    COMMAND $<TARGET_FILE:Qt6::qmllint> -I ${import_root} ${files}
    WORKING_DIRECTORY ${source_dir})
  set_tests_properties(${target}_qmllint PROPERTIES LABELS ${ARG_LABEL} FAIL_REGULAR_EXPRESSION "Warning:")
  if(ARG_LENIENT_IMPORTS)
    add_test(NAME ${target}_qmllint_lenient_imports
      COMMAND $<TARGET_FILE:Qt6::qmllint> --import info -I ${import_root} ${ARG_LENIENT_IMPORTS}
      WORKING_DIRECTORY ${source_dir})
    set_tests_properties(${target}_qmllint_lenient_imports PROPERTIES LABELS ${ARG_LABEL}
      FAIL_REGULAR_EXPRESSION "Warning:")
  endif()
endfunction()

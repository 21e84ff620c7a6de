include(GoogleTest)

# vondrel_add_gtest(<target> LABEL <module> SOURCES ... LIBS ...)
# One test executable per module keeps link time down; tests are discovered
# when ctest runs, not at build time.
function(vondrel_add_gtest target)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} vondrel_platform_testing GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# vondrel_add_quick_test(<name> LABEL <module> DIR <qml test folder> SOURCES ... LIBS ...)
function(vondrel_add_quick_test target)
  cmake_parse_arguments(ARG "" "LABEL;DIR" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::QuickTest Qt6::Qml Qt6::Quick)
  target_compile_definitions(${target} PRIVATE QUICK_TEST_SOURCE_DIR="${ARG_DIR}")
  add_test(NAME ${target} COMMAND ${target} -input ${ARG_DIR})
  set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# vondrel_add_qmllint_test(<QML module target> LABEL <module>)
# Lints the module's QML files against the QML modules of the build (and
# Qt's own); any warning fails the test.
function(vondrel_add_qmllint_test target)
  cmake_parse_arguments(ARG "" "LABEL" "" ${ARGN})
  get_target_property(files ${target} QT_QML_LINT_FILES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(output_dir ${target} QT_QML_MODULE_OUTPUT_DIRECTORY)
  get_target_property(target_path ${target} QT_QML_MODULE_TARGET_PATH)
  string(REGEX REPLACE "/${target_path}$" "" import_root "${output_dir}")
  add_test(NAME ${target}_qmllint
    COMMAND $<TARGET_FILE:Qt6::qmllint> -I ${import_root} ${files}
    WORKING_DIRECTORY ${source_dir})
  set_tests_properties(${target}_qmllint PROPERTIES LABELS ${ARG_LABEL} FAIL_REGULAR_EXPRESSION "Warning:")
endfunction()

# Clean builds have to fit CI's time on two cores. Most of a source's
# compile time goes to the headers every source of a module includes
# (nlohmann/json, Qt, GoogleTest) and to the templates they instantiate, so:
# - precompiled headers: the heavy common headers of a module are compiled
#   once per target (vondrel_precompile_headers);
# - unity builds: a target whose sources allow it compiles them in batches,
#   one compiler run per batch, which parses and instantiates those headers
#   once per batch (vondrel_unity_build).
# Both can be switched off, for instance to check that every source still
# includes what it uses.
option(VONDREL_UNITY_BUILD "Compile the sources of the targets that allow it in batches" ON)
option(VONDREL_PRECOMPILE_HEADERS "Precompile each module's heavy common headers" ON)

# vondrel_unity_build(<target>)
# For targets whose sources can share a translation unit: no two of them
# define the same name in an anonymous namespace or as a static (a file's
# logger, field list or raw-value table is named after its category or type).
# A source that cannot join a batch says so with vondrel_build_alone.
# Batches of VONDREL_UNITY_BATCH_SIZE sources: larger ones parse the common
# headers fewer times, but on two cores the last few big batches of a target
# leave a core idle while everything above waits for the library.
set(VONDREL_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")
function(vondrel_unity_build target)
  if(VONDREL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VONDREL_UNITY_BATCH_SIZE})
    # A test fixture in an anonymous namespace is fine in a source file; in a
    # batch GCC takes the file for a header and warns.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()

# The heavy headers most sources of a Qt module (VondrelCore, VondrelMac)
# include, directly or through the project's JSON helpers.
set(VONDREL_QT_MODULE_HEADERS
  <nlohmann/json.hpp>
  <QObject> <QString> <QVariant> <QList> <QtQml/qqmlregistration.h>
  <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <vector>)

# vondrel_precompile_headers(<target> <header>...)
function(vondrel_precompile_headers target)
  if(VONDREL_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# What every test program includes. Test programs share these precompiled by
# kind (plain C++ or Qt, whose headers join them): the first program of a
# kind compiles them, the others reuse the result, their flags being the same.
# The plain C++ modules (Quarlek, ZerrantAudio) precompile the same set.
set(VONDREL_PLAIN_MODULE_HEADERS
  <nlohmann/json.hpp>
  <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <vector>)

set(VONDREL_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>
  <chrono> <filesystem> <functional> <memory> <optional> <string> <vector>)

# vondrel_precompile_test_headers(<target> <kind> <header>...)
function(vondrel_precompile_test_headers target kind)
  if(NOT VONDREL_PRECOMPILE_HEADERS)
    return()
  endif()
  # Loading the headers costs about a second: not worth it for the (almost
  # always empty) file into which Qt's moc step gathers its output.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  get_property(first GLOBAL PROPERTY VONDREL_TEST_HEADERS_${kind})
  if(first)
    target_precompile_headers(${target} REUSE_FROM ${first})
  else()
    set_property(GLOBAL PROPERTY VONDREL_TEST_HEADERS_${kind} ${target})
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# vondrel_test_program_flags(<target>)
# Test programs and the testing libraries they link are built without
# optimisation: their code runs once per test, and the optimiser took about
# half of their compile time (a batch of eight app-state tests: 69 s at -O2,
# 46 s at -O1, 38 s at -O0) for no test that got measurably slower. The code
# under test (the module libraries) keeps the build type's flags.
function(vondrel_test_program_flags target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
endfunction()

# vondrel_build_alone(<source>...)
# In a batch, the sources of a target share one translation unit, so two of
# them may not define the same name in an anonymous namespace. A source that
# does is built on its own (or one of the names is renamed).
function(vondrel_build_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# vondrel_qml_bytecode_only(<QML module target>)
# The QML cache compiler can turn bindings and functions into C++, which the
# build then compiles like any source: for the app's two hundred QML files
# that was a third of the module library's compile time. The screens gain
# nothing measurable from it, so the cache holds byte code only (still
# compiled ahead of time: no QML is parsed at start-up).
function(vondrel_qml_bytecode_only target)
  set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
endfunction()

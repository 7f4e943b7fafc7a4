# The two functions through which every target of the project is declared. They set warnings, defines,
# sanitizers and include paths in one place, and they stop the configure step on an unknown argument.

set(QS_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
                -Wimplicit-fallthrough -Wold-style-cast)
# Levels below this line are engines and link no Qt; Qt targets sit above it, in a ui/ or qt/ folder or in
# one of the folders that are Qt front ends as a whole.
set(QS_QT_LINE 100)
set(QS_QT_FOLDERS winkit workbook shell app)
set(QS_SANITIZERS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

# lld links the sanitized test programs in about a third of the processor time of the default linker.
find_program(QS_LLD ld.lld)
if(QS_TEST_BUILD AND QS_LLD)
  set(QS_TEST_LINKER -fuse-ld=lld)
endif()

function(_qs_common_settings target)
  target_compile_options(${target} PRIVATE ${QS_WARNINGS})
  if(QS_TEST_BUILD)
    target_compile_options(${target} PRIVATE -Werror ${QS_SANITIZERS})
    target_link_options(${target} PRIVATE ${QS_SANITIZERS} ${QS_TEST_LINKER})
    target_compile_definitions(${target} PRIVATE QS_TEST_BUILD=1)
  endif()
endfunction()

# Texts cross into Qt only through explicit conversions (UTF-8 in memory, GBK at the file boundary), never
# through Qt's implicit conversions from and to char*. (Tests keep the conversions: their literals are ASCII.)
function(_qs_qt_defines target)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
                                               QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
endfunction()

function(_qs_check_args fn)
  if(ARGN)
    message(FATAL_ERROR "${fn}: unknown argument(s): ${ARGN}")
  endif()
endfunction()

# A dependency must come from a lower level, or be the engine target of the folder that holds a ui/ or
# qt/ front end.
function(_qs_check_deps target)
  foreach(dep IN LISTS ARGN)
    if(NOT dep MATCHES "^qs_")
      continue()
    endif()
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${target}: dependency ${dep} is not declared yet (declare lower levels first)")
    endif()
    get_target_property(depLevel ${dep} QS_LEVEL)
    get_target_property(depDir ${dep} QS_DIR)
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${depDir}/" parentPos)
    if(NOT depLevel LESS QS_LEVEL AND NOT parentPos EQUAL 0)
      message(FATAL_ERROR "${target} (level ${QS_LEVEL}) may not depend on ${dep} (level ${depLevel})")
    endif()
    if(QS_LEVEL LESS QS_QT_LINE AND NOT depLevel LESS QS_QT_LINE)
      message(FATAL_ERROR "${target} is an engine target and may not depend on the Qt target ${dep}")
    endif()
  endforeach()
endfunction()

# The .cpp and .h files of the calling folder and of the named sub-folders, into <prefix>_sources and
# <prefix>_headers. Other sub-folders are targets of their own (ui/, qt/, class/).
function(_qs_collect_sources prefix)
  set(globs)
  foreach(dir IN ITEMS . ${ARGN})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${globs})
  set(${prefix}_sources ${found} PARENT_SCOPE)
  list(TRANSFORM globs REPLACE "\\.cpp$" ".h")
  file(GLOB found CONFIGURE_DEPENDS ${globs})
  set(${prefix}_headers ${found} PARENT_SCOPE)
endfunction()

# Unity build (QS_UNITY, on by default in the test build): the sources of a target are compiled a few at a
# time as one translation unit, so that the headers they share are read and their templates compiled once
# per group instead of once per file. cmake/unity_groups.py forms the groups so that no two files whose
# namespace-scope names (anonymous namespaces and statics included) meet share one, and leaves on their own
# the files that define macros, use using-directives or declare Qt objects. A source that must still be
# compiled alone gets set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON) before
# the target is declared. The group files include their sources by paths relative to the checkout (not
# CMake's own unity build, which writes absolute ones), so that the compiler cache serves every checkout.
# Sources kept out of unity groups here rather than in their folders, each for a clash the scan cannot see
# (paths relative to the checkout).
set(QS_UNITY_ALONE
    formula/QueryCondition.cpp  # an unqualified call that a seam header of another file makes ambiguous
    # The formula seam's header declares the formula functions again in the model's namespace: the other
    # tests' unqualified calls would find both.
    tests/formula/CalcRunsTest.cpp
    tests/formula/InstallTest.cpp
)
# Targets that still compile file by file, with full debug information, until a build has shown that their
# groups compile; a target leaves the list once it has (new targets start outside it).
set(QS_UNITY_PENDING)
set(QS_UNITY_MAX_FILES 16 CACHE STRING "Most sources in one unity group")
set(QS_UNITY_MAX_LINES 5000 CACHE STRING "Most source lines in one unity group")
find_package(Python3 QUIET COMPONENTS Interpreter)
# The test build keeps line tables only (-g1) where it compiles in groups: sanitizer reports and debuggers
# still give file and line for every frame, and the build writes and links a fraction of the debug
# information.
function(_qs_unity target)
  if(NOT QS_UNITY OR NOT Python3_Interpreter_FOUND OR target IN_LIST QS_UNITY_PENDING)
    return()
  endif()
  target_compile_options(${target} PRIVATE -g1)
  set(candidates)
  foreach(src IN LISTS ARGN)
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    if(rel IN_LIST QS_UNITY_ALONE)
      set(skip ON)
    endif()
    if(src MATCHES "\\.cpp$" AND NOT skip)
      list(APPEND candidates ${src})
    endif()
  endforeach()
  list(LENGTH candidates count)
  if(count LESS 2)
    return()
  endif()
  # The groups are formed for all targets at once by qs_unity_finalize(), which scans each header once.
  string(REPLACE ";" "|" joined "${candidates}")
  set_property(GLOBAL APPEND PROPERTY QS_UNITY_REQUEST "${target} ${joined}")
  set_property(GLOBAL PROPERTY QS_UNITY_BINARY_DIR_${target} ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# Forms the unity groups of every target that _qs_unity recorded, in one run of cmake/unity_groups.py, and
# adds each group's file to its target. Called once, at the end of the top-level CMakeLists.txt.
function(qs_unity_finalize)
  get_property(request GLOBAL PROPERTY QS_UNITY_REQUEST)
  if(NOT request)
    return()
  endif()
  set(list_file ${PROJECT_BINARY_DIR}/unity_request.txt)
  string(REPLACE ";" "\n" text "${request}")
  file(WRITE ${list_file} "${text}\n")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py ${QS_UNITY_MAX_FILES}
                          ${QS_UNITY_MAX_LINES} --targets ${list_file}
                  OUTPUT_VARIABLE lines RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake/unity_groups.py failed")
  endif()
  string(REPLACE "\n" ";" lines "${lines}")
  set(keys)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ([0-9]+) (.+)$")
      set(key ${CMAKE_MATCH_1}|${CMAKE_MATCH_2})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_MATCH_3})
      list(APPEND keys ${key})
      list(APPEND members_${key} ${CMAKE_MATCH_3})
      string(APPEND text_${key} "#include \"${rel}\"\n")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES keys)
  foreach(key IN LISTS keys)
    list(LENGTH members_${key} size)
    if(size LESS 2)
      continue()
    endif()
    string(REPLACE "|" ";" parts ${key})
    list(GET parts 0 target)
    list(GET parts 1 group)
    get_property(dir GLOBAL PROPERTY QS_UNITY_BINARY_DIR_${target})
    # Written only when changed, so that configuring again rebuilds nothing.
    set(file ${dir}/unity/${target}_${group}.cpp)
    file(WRITE ${file}.new "// Generated by cmake/QsTargets.cmake: one unity group of ${target}.\n${text_${key}}")
    file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
    file(REMOVE ${file}.new)
    set_source_files_properties(${members_${key}} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${file})
  endforeach()
endfunction()

# Qt only above the Qt line, and only in ui/ and qt/ folders and the Qt front-end folders.
function(_qs_check_qt target)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" parts "${rel}")
  list(GET parts 0 top)
  if(QS_LEVEL LESS QS_QT_LINE)
    message(FATAL_ERROR "${target} (level ${QS_LEVEL}) is an engine target and may not link Qt")
  endif()
  if(NOT "ui" IN_LIST parts AND NOT "qt" IN_LIST parts AND NOT top IN_LIST QS_QT_FOLDERS)
    message(FATAL_ERROR "${target}: Qt belongs in a ui/ or qt/ folder or in ${QS_QT_FOLDERS}, not in ${rel}")
  endif()
endfunction()

# Every target with its folder, inner folders and declared dependencies, for scripts/check-includes.
function(_qs_record_target name subdirs deps)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(FILTER deps INCLUDE REGEX "^qs_")
  string(REPLACE ";" "," subdirs "${subdirs}")
  string(REPLACE ";" "," deps "${deps}")
  set_property(GLOBAL APPEND PROPERTY QS_TARGET_TABLE "${name} ${rel} ${subdirs} ${deps}")
endfunction()

# qs_add_library(<name> [SUBDIRS <folders>...] [DEPS <targets>...] [QT <Qt components>...])
# Sources are the .cpp files of the calling folder and of the SUBDIRS named (the inner layers of one
# target); every other sub-folder is a target of its own.
function(qs_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "" "SUBDIRS;DEPS;QT")
  _qs_check_args(qs_add_library ${A_UNPARSED_ARGUMENTS})
  if(NOT DEFINED QS_LEVEL)
    message(FATAL_ERROR "qs_add_library(${name}): QS_LEVEL is not set")
  endif()
  _qs_check_deps(${name} ${A_DEPS})
  if(A_QT)
    _qs_check_qt(${name})
  endif()
  _qs_record_target(${name} "${A_SUBDIRS}" "${A_DEPS}")
  _qs_collect_sources(own ${A_SUBDIRS})
  set(sources ${own_sources})
  set(headers ${own_headers})
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    _qs_common_settings(${name})
    _qs_unity(${name} ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    set(scope INTERFACE)
  endif()
  if(A_QT)
    find_package(Qt6 REQUIRED COMPONENTS ${A_QT})
    foreach(c IN LISTS A_QT)
      target_link_libraries(${name} ${scope} Qt6::${c})
    endforeach()
    if(sources)
      set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
      _qs_qt_defines(${name})
    endif()
  endif()
  set_target_properties(${name} PROPERTIES QS_LEVEL ${QS_LEVEL} QS_DIR ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# How ctest runs a test program: as QS_TEST_SHARDS processes, each running its share of the program's cases
# (GoogleTest's sharding), because a sanitized program's start and its leak check at exit cost about a
# second, more than most cases: one process per case made the test run four times dearer. With
# QS_CTEST_PER_CASE each case is a ctest test of its own (to pick out cases with ctest -R).
set(QS_TEST_SHARDS 4 CACHE STRING "Processes per test program under ctest")
option(QS_CTEST_PER_CASE "One ctest test per GoogleTest case" OFF)

# qs_add_test(<name> [SUBDIRS <folders>...] [DEPS <targets>...] [QT <Qt components>...] [LABELS <labels>...])
# One GoogleTest program from the .cpp files of the calling folder and its SUBDIRS, run by ctest in shards
# (above). Programs with Qt are labelled "gui"; "slow" marks the programs of long exhaustive sweeps,
# so that "ctest -LE slow" is the quick loop.
function(qs_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "" "SUBDIRS;DEPS;QT;LABELS")
  _qs_check_args(qs_add_test ${A_UNPARSED_ARGUMENTS})
  _qs_collect_sources(own ${A_SUBDIRS})
  set(sources ${own_sources})
  _qs_record_target(${name} "${A_SUBDIRS}" "${A_DEPS};qs_test_support")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  _qs_common_settings(${name})
  if(QS_TEST_BUILD)
    # A test program starts many times in a run. Linked at a fixed address it skips the two million
    # relative relocations of the sanitizers' metadata that a position-independent program applies at every
    # start (a third of a start's processor time). The code stays position-independent, as Qt requires.
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  _qs_unity(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${A_DEPS} qs_test_support GTest::gtest GTest::gmock)
  if(A_QT)
    find_package(Qt6 REQUIRED COMPONENTS ${A_QT})
    foreach(c IN LISTS A_QT)
      target_link_libraries(${name} PRIVATE Qt6::${c})
    endforeach()
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_compile_definitions(${name} PRIVATE
    QS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QS_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # Sanitizer options and the offscreen Qt platform are set by qs_test_support itself, so that a test
  # program behaves the same under ctest and when started by hand.
  set(labels ${A_LABELS})
  if(A_QT)
    list(APPEND labels gui)
  endif()
  set(labelProperty)
  if(labels)
    set(labelProperty LABELS "${labels}")
  endif()
  # The long sweeps start first (ctest runs the costliest tests first), so that none of them is left
  # running alone at the end of a run; a run with timings of its own orders by those instead.
  if("slow" IN_LIST labels)
    list(APPEND labelProperty COST 1000)
  endif()
  # Started as a user with every variable of the README set: main() of qs_test_support must put them out
  # of the tests' reach (TestEnvironment.TheUsersFoldersAreOutOfReach checks it).
  set(user ${PROJECT_BINARY_DIR}/not-for-tests)
  set(userEnv "QUILLSTACK_HOME=${user}/home;QUILLSTACK_REGISTRY_DIR=${user}/registry"
              "XDG_CONFIG_HOME=${user}/config;XDG_DESKTOP_DIR=${user}/desktop;BROWSER=${user}/browser")
  if(QS_CTEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 ENVIRONMENT "${userEnv}" ${labelProperty})
    return()
  endif()
  foreach(shard RANGE 1 ${QS_TEST_SHARDS})
    math(EXPR index "${shard} - 1")
    set(test ${name}.${shard}of${QS_TEST_SHARDS})
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${QS_TEST_SHARDS};GTEST_SHARD_INDEX=${index};${userEnv}" TIMEOUT 1800
      ${labelProperty})
  endforeach()
endfunction()

# Writes the table of targets that scripts/check-includes reads: one line per target, "name folder
# inner-folders dependencies" (lists comma-separated, "-" when empty).
function(qs_write_target_table)
  get_property(rows GLOBAL PROPERTY QS_TARGET_TABLE)
  set(text "")
  foreach(row IN LISTS rows)
    string(REPLACE "  " " - " row "${row}")
    string(REGEX REPLACE " $" " -" row "${row}")
    string(APPEND text "${row}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/qs_targets.txt "${text}")
endfunction()

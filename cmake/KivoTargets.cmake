# kivo_library(<name> [DEPS <targets>...] [QT <components>...])
# One static library per folder, built from every source file in it.
# Dependencies must be lower layers only.
function(kivo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS_FOR_SIGNALS)
  kivo_precompile_qt(${name})
endfunction()

# Precompiled Qt headers keep a 2-core build reasonable.
function(kivo_precompile_qt target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  set(headers <QtCore/QtCore>)
  if("Qt6::Gui" IN_LIST libs OR "Qt6::Widgets" IN_LIST libs)
    list(APPEND headers <QtGui/QtGui>)
  endif()
  if("Qt6::Widgets" IN_LIST libs)
    list(APPEND headers <QtWidgets/QtWidgets>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers} <string> <vector> <memory>)
endfunction()

# kivo_test(<name> SOURCES_DIR <dir> DEPS <targets>...)
# One GoogleTest binary per library, registered with CTest test by test.
function(kivo_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE kivo_test_support ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KIVO_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

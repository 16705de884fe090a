# One static library per source folder: every .cpp in the folder and in its linux/ part.
function(orvinta_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/linux/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/linux/*.h)
  foreach(x ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_BINARY_DIR}/pch_dummy.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ORVINTA_ROOT}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} REUSE_FROM orvinta_pch)
endfunction()

# Precompiled Qt headers shared by every library and test.
file(WRITE ${CMAKE_BINARY_DIR}/pch_dummy.cpp "// Placeholder source for libraries that only carry headers or resources.\n")
add_library(orvinta_pch STATIC ${CMAKE_BINARY_DIR}/pch_dummy.cpp)
target_link_libraries(orvinta_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::DBus)
target_precompile_headers(orvinta_pch PUBLIC
  <QObject> <QString> <QStringList> <QByteArray> <QList> <QMap> <QHash> <QSet> <QVariant>
  <QPointer> <QTimer> <QDateTime> <QTimeZone> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue>
  <QColor> <QFont> <QPainter> <QPainterPath> <QWidget>
  <functional> <memory> <mutex> <optional> <string> <vector>)

# One test program per tests/ folder; every TEST is its own CTest entry so they run in parallel.
# Files named *X11Test.cpp go into a second program labelled x11 that runs under its own Xvfb.
function(orvinta_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(plain)
  set(x11)
  foreach(f ${all})
    if(f MATCHES "X11Test\\.cpp$")
      list(APPEND x11 ${f})
    else()
      list(APPEND plain ${f})
    endif()
  endforeach()
  foreach(kind plain x11)
    if(NOT ${kind})
      continue()
    endif()
    if(kind STREQUAL "x11")
      set(target ${folder}_x11_tests)
    else()
      set(target ${folder}_tests)
    endif()
    if(kind STREQUAL "x11")
      add_executable(${target} ${${kind}} ${ORVINTA_ROOT}/tests/support/flags/X11Tests.cpp)
    else()
      add_executable(${target} ${${kind}} ${ORVINTA_ROOT}/tests/support/flags/PlainTests.cpp)
    endif()
    target_link_libraries(${target} PRIVATE orvinta_test_support ${ARG_DEPS} GTest::gmock)
    # Sounds, the volume and web requests load these modules as the program does (the tests point
    # them at the build folder).
    add_dependencies(${target} orvinta-sound orvinta-network)
    target_precompile_headers(${target} REUSE_FROM orvinta_pch)
    if(kind STREQUAL "x11")
      set(labels "x11;${folder}")
    else()
      set(labels "${folder}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${labels}" TIMEOUT 120
      ENVIRONMENT "ORVINTA_SOURCE_DIR=${ORVINTA_ROOT};ORVINTA_BINARY_DIR=${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()

# Qt WebEngine (libQt6WebEngineCore) frees memory in its own teardown with a sized delete of a
# different size than it was allocated with; AddressSanitizer cannot suppress that by library,
# so under the sanitizers the check is off for a test that loads the web engine, and for no other.
function(orvinta_web_engine_test test)
  if(NOT ORVINTA_SANITIZE)
    return()
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/web_engine_sanitizer.cmake
    "set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION \"ASAN_OPTIONS=string_prepend:new_delete_type_mismatch=0:\")\n")
  # After the discovered tests' own include file, so the test exists when this runs.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/web_engine_sanitizer.cmake)
endfunction()

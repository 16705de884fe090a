# header_check: compiles every header under src/ and tests/ alone with -fsyntax-only, without the
# precompiled header, so each one includes what it uses. Headers are found by globbing, so new
# ones are checked at the next build; each check reruns only when its header or an include of it
# changes.
file(GLOB_RECURSE orvinta_headers CONFIGURE_DEPENDS ${ORVINTA_ROOT}/src/*.h ${ORVINTA_ROOT}/tests/*.h)

# Collects the include folders and definitions of everything the headers may use.
add_library(orvinta_header_flags STATIC ${CMAKE_BINARY_DIR}/pch_dummy.cpp)
target_link_libraries(orvinta_header_flags PRIVATE orvinta_shell)
if(TARGET orvinta_test_support)
  target_link_libraries(orvinta_header_flags PRIVATE orvinta_test_support GTest::gmock)
endif()
set_target_properties(orvinta_header_flags PROPERTIES EXCLUDE_FROM_ALL ON)

set(own_dirs ${ORVINTA_ROOT}/src ${ORVINTA_ROOT}/tests ${CMAKE_BINARY_DIR}/tests/support/generated)
set(all_dirs "$<TARGET_PROPERTY:orvinta_header_flags,INCLUDE_DIRECTORIES>")
# Outside folders as system folders, as the real build has them: their warnings are not ours.
# The compiler's own /usr/include stays last, where its C++ headers expect it.
set(other_dirs "$<FILTER:${all_dirs},EXCLUDE,^(${ORVINTA_ROOT}/src|${ORVINTA_ROOT}/tests|${CMAKE_BINARY_DIR}/tests/support/generated|/usr/include)$>")
set(defines "$<TARGET_PROPERTY:orvinta_header_flags,COMPILE_DEFINITIONS>")
set(own_flags)
foreach(dir ${own_dirs})
  list(APPEND own_flags -I${dir})
endforeach()

set(stamps)
foreach(header ${orvinta_headers})
  file(RELATIVE_PATH name ${ORVINTA_ROOT} ${header})
  set(stamp ${CMAKE_BINARY_DIR}/header_check/${name}.ok)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fPIC -Wall -Wextra -Werror -Wno-array-bounds
      "$<$<BOOL:${defines}>:-D$<JOIN:${defines},;-D>>" ${own_flags}
      "$<$<BOOL:${other_dirs}>:-isystem;$<JOIN:${other_dirs},;-isystem;>>"
      -fsyntax-only -x c++ -include ${header} /dev/null -MD -MF ${stamp}.d -MT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPFILE ${stamp}.d
    COMMENT "Compiling ${name} alone"
    COMMAND_EXPAND_LISTS VERBATIM)
  list(APPEND stamps ${stamp})
endforeach()
add_custom_target(header_check DEPENDS ${stamps})

# The one way to register a test with CTest.
#
# tirma2_add_test(<name> SOURCES <files...> [LIBS <libs...>] [DEPENDS <targets...>]
#                 [ENVIRONMENT <VAR=value...>] [QT])
#
# Builds <name> from SOURCES and runs it under CTest. Every test sees tests/ and the source
# root as include folders (tests/support/... and the program's own headers), knows where
# tirma2-sim and the tests' data are (TIRMA2_SIM_PATH, TIRMA2_TESTS_DIR), and has three
# minutes. QT: a QtTest program, linked to Qt Test and run on the offscreen platform.
function(tirma2_add_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS;DEPENDS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_compile_definitions(${name} PRIVATE TIRMA2_SIM_PATH="$<TARGET_FILE:tirma2-sim>"
                             TIRMA2_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  set(environment ${T_ENVIRONMENT})
  if(T_QT)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    list(APPEND environment "QT_QPA_PLATFORM=offscreen" "QT_LOGGING_RULES=qt.qpa.*=false")
  else()
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 180)
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# The 8051 core: no Qt, only the shared instruction table.
add_library(ktx_cpu8051 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cpu8051.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu8051_execute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu8051_pins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu8051_serial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu8051_parts.h
  ${CMAKE_CURRENT_LIST_DIR}/cpu8051.h)
target_link_libraries(ktx_cpu8051 PUBLIC ktx_isa)
ktx_core_library(ktx_cpu8051)
# The fetch loop jumps from each instruction straight to the next one's
# code; GCC would merge those identical jumps back into one (cross-jumping,
# global common subexpressions), which costs about a tenth of the speed.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/cpu8051_execute.cpp
                              PROPERTIES COMPILE_OPTIONS "-O3;-fno-crossjumping;-fno-gcse")
endif()

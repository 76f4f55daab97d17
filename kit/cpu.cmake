# The 8051 core: no Qt, only the shared instruction table.
add_library(ktx_cpu8051 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cpu8051.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu8051.h)
target_link_libraries(ktx_cpu8051 PUBLIC ktx_isa)
ktx_core_library(ktx_cpu8051)

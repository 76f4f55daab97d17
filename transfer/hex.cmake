# Intel HEX reading and writing, without Qt: used by the load and save
# commands and by the command-line tools.
add_library(ktx_hex STATIC
  ${CMAKE_CURRENT_LIST_DIR}/hex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hex.h)
ktx_core_library(ktx_hex)

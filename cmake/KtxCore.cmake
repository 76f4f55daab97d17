# Libraries of the core (link, command set, decoder, Intel HEX, 8051 core,
# virtual kit, assembler) must build and link without Qt Widgets or Qt Gui,
# so that tests and command-line tools can use them with no window.
#
#   ktx_core_library(target)     marks a target as core
#   ktx_check_core_libraries()   fails the configure step when a core target
#                                reaches Qt6::Widgets or Qt6::Gui, directly or
#                                through another target of this project

function(ktx_core_library target)
  set_property(GLOBAL APPEND PROPERTY KTX_CORE_TARGETS ${target})
endfunction()

function(_ktx_collect_links target out)
  set(seen ${${out}})
  if(target IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  if(TARGET ${target})
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
      set(target ${aliased})
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(NOT imported)
      get_target_property(libs ${target} LINK_LIBRARIES)
      get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
      foreach(lib IN LISTS libs ilibs)
        if(lib AND NOT lib MATCHES "NOTFOUND$")
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
          _ktx_collect_links(${lib} seen)
        endif()
      endforeach()
    endif()
  endif()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(ktx_check_core_libraries)
  get_property(targets GLOBAL PROPERTY KTX_CORE_TARGETS)
  foreach(t IN LISTS targets)
    set(reached "")
    _ktx_collect_links(${t} reached)
    foreach(lib IN LISTS reached)
      if(lib MATCHES "^Qt6?::(Widgets|Gui|PrintSupport)$")
        message(FATAL_ERROR "core library ${t} must not link ${lib}")
      endif()
    endforeach()
  endforeach()
endfunction()

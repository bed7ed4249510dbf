# Layers the build enforces. Every module compiles against an include view of its own: a folder of
# forwarding headers for exactly the modules it may use (itself and, transitively, whatever those
# use), laid out as the source tree is, so that #include "platform/grid/data_window.h" reads the
# same everywhere. Including a header of any other module fails to compile ("No such file").
# Forwarding headers rather than links, so that the views work on every platform.
#
#   vt_module(NAME [DIR folder] [HEADERS file...] [USES module...])
#     declares a module: the headers it offers (every .h under DIR, or single HEADERS, for a module
#     that shares its folder with another) and the modules its sources and headers may include.
#   vt_include_view(TARGET module...)
#     compiles TARGET against the view of the listed modules.
#
# Declare every module before the first vt_include_view that reaches it.

function(vt_module name)
  cmake_parse_arguments(M "" "DIR" "HEADERS;USES" ${ARGN})
  set(headers ${M_HEADERS})
  if(M_DIR)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${M_DIR}/*.h)
    list(APPEND headers ${found})
  endif()
  set_property(GLOBAL PROPERTY VT_MODULE_HEADERS_${name} ${headers})
  set_property(GLOBAL PROPERTY VT_MODULE_USES_${name} ${M_USES})
  set_property(GLOBAL APPEND PROPERTY VT_MODULES ${name})
endfunction()

# The modules reachable from the given ones, themselves included.
function(_vt_module_closure out)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending module)
    if(module IN_LIST seen)
      continue()
    endif()
    get_property(known GLOBAL PROPERTY VT_MODULES)
    if(NOT module IN_LIST known)
      message(FATAL_ERROR "vt_include_view: no module named ${module}")
    endif()
    list(APPEND seen ${module})
    get_property(uses GLOBAL PROPERTY VT_MODULE_USES_${module})
    list(APPEND pending ${uses})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(vt_include_view target)
  _vt_module_closure(modules ${ARGN})
  set(view ${CMAKE_BINARY_DIR}/include-views/${target})
  set(wanted)
  foreach(module ${modules})
    get_property(headers GLOBAL PROPERTY VT_MODULE_HEADERS_${module})
    foreach(header ${headers})
      # Written only when the text changes, so configuring again rebuilds nothing.
      file(CONFIGURE OUTPUT ${view}/${header} CONTENT "#include \"${CMAKE_SOURCE_DIR}/${header}\"\n" @ONLY)
      list(APPEND wanted ${view}/${header})
    endforeach()
  endforeach()
  file(GLOB_RECURSE present ${view}/*.h)
  foreach(file ${present})
    if(NOT file IN_LIST wanted)
      file(REMOVE ${file})
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
endfunction()

# What each module links follows from its declaration above, never written a second time:
#   vt_add_platform_layer(NAME SOURCES source... [PUBLIC lib...] [PRIVATE lib...])
#     a platform layer: a static library linked to the layers it uses, compiled against its view;
#     PUBLIC and PRIVATE add outside libraries (Qt, the native clients).
#   vt_add_window_module(NAME source...)
#     a module of the windows: an object library inside vantolib, compiled against its view.
function(vt_add_platform_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(vt_${name} STATIC ${L_SOURCES})
  set_target_properties(vt_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  get_property(uses GLOBAL PROPERTY VT_MODULE_USES_${name})
  list(TRANSFORM uses PREPEND vt_)
  target_link_libraries(vt_${name} PUBLIC ${uses} ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  vt_include_view(vt_${name} ${name})
endfunction()

function(vt_add_window_module name)
  add_library(vt_${name} OBJECT ${ARGN})
  target_link_libraries(vt_${name} PRIVATE Qt6::Widgets Qt6::PrintSupport)
  vt_include_view(vt_${name} ${name})
  target_link_libraries(vantolib PRIVATE vt_${name})
endfunction()

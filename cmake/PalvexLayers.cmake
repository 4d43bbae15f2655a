# Headers reach a target only through the libraries it links. Sources include a header by its
# path under a base folder ("commands/device_info_command.h" under src/); instead of the base
# folder, each library exposes a folder of its own in the build tree that holds a forwarding
# header for each header of its own folder, so a target that does not link a library cannot
# include that library's headers.
#   palvex_expose_headers(target PUBLIC|PRIVATE|INTERFACE base folder)
# makes base/folder/NAME.h includable as "folder/NAME.h" by the target (and, but for
# PRIVATE, by what links it).
function(palvex_expose_headers target scope base folder)
  set(stage ${PROJECT_BINARY_DIR}/headers/${target})
  file(GLOB headers CONFIGURE_DEPENDS ${base}/${folder}/*.h)
  file(GLOB previous ${stage}/${folder}/*.h)
  set(forwarders "")
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    set(PALVEX_FORWARDED_HEADER ${header})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/forward_header.h.in ${stage}/${folder}/${name}
                   @ONLY)
    list(APPEND forwarders ${stage}/${folder}/${name})
  endforeach()
  # A header that is gone takes its forwarder with it.
  foreach(stale IN LISTS previous)
    if(NOT stale IN_LIST forwarders)
      file(REMOVE ${stale})
    endif()
  endforeach()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${stage}>)
endfunction()

# The public headers (include/ and the generated palvex/version.h), for the layers and the
# simulator; hosts get them from the libraries palvex and palvex_ports.
add_library(palvex_public_headers INTERFACE)
target_include_directories(palvex_public_headers INTERFACE
  ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)

# One library per layer; each layer folder lists its own sources by glob so that a new file
# pair needs no build edit. A layer of headers only is an interface library. What links a
# layer sees its headers and those of the libraries given after the folder, which the layer
# links the same way.
function(palvex_layer name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  palvex_expose_headers(${name} ${scope} ${CMAKE_CURRENT_SOURCE_DIR} ${dir})
  target_link_libraries(${name} ${scope} ${ARGN})
endfunction()

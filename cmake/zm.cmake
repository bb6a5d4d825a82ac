# zm_folder_library(NAME DEPS...): object library zm_NAME from every .cpp in NAME/.
# A folder without sources yet becomes an interface library, so dependants link either way.
function(zm_folder_library name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp ${CMAKE_SOURCE_DIR}/${name}/*.c)
  if(_src)
    add_library(zm_${name} OBJECT ${_src})
    target_include_directories(zm_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(zm_${name} PUBLIC ${ARGN})
  else()
    add_library(zm_${name} INTERFACE)
    target_include_directories(zm_${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(zm_${name} INTERFACE ${ARGN})
  endif()
endfunction()

# zm_link_objects(TARGET LIBS...): links TARGET directly against each folder library.
# Objects of an object library are linked only when it is named directly, so every
# folder a program needs is listed here, not reached transitively.
function(zm_link_objects target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE zm_${lib})
  endforeach()
endfunction()

# zm_folders_upto(FOLDER OUT): FOLDER and every folder library it builds on, in link order.
function(zm_folders_upto folder out)
  set(_deps_platform platform)
  set(_deps_framework framework platform)
  set(_deps_core core framework platform)
  set(_deps_mapping mapping core framework platform)
  set(_deps_servers servers mapping core framework platform)
  set(_deps_nodes nodes mapping core framework platform)
  set(_deps_conversion conversion mapping core framework platform)
  set(_deps_simhost simhost platform)
  set(${out} ${_deps_${folder}} PARENT_SCOPE)
endfunction()

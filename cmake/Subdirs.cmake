# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# so that a component adds its tests, apps or benchmarks without editing a shared file.
file(GLOB _zolt_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
list(SORT _zolt_children)
foreach(_child ${_zolt_children})
  get_filename_component(_dir ${_child} DIRECTORY)
  add_subdirectory(${_dir})
endforeach()

# Run-time search paths of installed targets.
#
# For a target with an install rule CMake links the build-tree copy with its
# RUNPATH padded by a trailing ':' (room for rewriting it at install time).
# That empty entry makes the loader search the current folder, for the
# target's own libraries and for everything it loads at run time. An
# installed target is therefore linked with its final build-tree RUNPATH
# instead: the folders of the project's shared libraries it links, directly
# or through others, each an absolute path. The installed copy has no RUNPATH.
#
#   kvrn_final_runpath(<target> DESTINATION <install dir relative to the prefix>)
#
# Call it after the target's install(TARGETS) (programs use kvrn_install_program
# below, which does both); the folders are gathered when
# the whole tree has been read, so later target_link_libraries count too.
include_guard(GLOBAL)

function(kvrn_final_runpath tgt)
  cmake_parse_arguments(A "" "DESTINATION" "" ${ARGN})
  # A deferred call reads its arguments when it runs: pass the values.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
    CALL _kvrn_apply_final_runpath [[${tgt}]] [[${A_DESTINATION}]])")
endfunction()

# The build folders of the project's shared libraries that tgt links.
function(_kvrn_runpath_folders tgt out)
  set(dirs "")
  set(seen "")
  get_target_property(todo ${tgt} LINK_LIBRARIES)
  if(NOT todo)
    set(todo "")
  endif()
  while(todo)
    list(POP_FRONT todo item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    get_target_property(real ${item} ALIASED_TARGET)
    if(real)
      set(item ${real})
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${item} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND dirs "$<TARGET_FILE_DIR:${item}>")
    endif()
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND todo ${more})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES dirs)
  set(${out} "${dirs}" PARENT_SCOPE)
endfunction()

function(_kvrn_apply_final_runpath tgt dest)
  _kvrn_runpath_folders(${tgt} dirs)
  set_target_properties(${tgt} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${dirs}")
  install(CODE "file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dest}/$<TARGET_FILE_NAME:${tgt}>\")")
endfunction()

# Installs a program of the system in the binary folder, with its final
# run path: every installed program goes through this.
function(kvrn_install_program tgt)
  install(TARGETS ${tgt} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kvrn_final_runpath(${tgt} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# Run-time search paths of installed targets.
#
# For a target with an install rule CMake links the build-tree copy with its
# RUNPATH padded by a trailing ':' (room for rewriting it at install time).
# That empty entry makes the loader search the current folder, for the
# target's own libraries and for everything it loads at run time. An
# installed target is therefore linked with its final build-tree RUNPATH
# instead: the folders of the project's shared libraries it links, directly
# or through others, each an absolute path. The installed copy's RUNPATH is
# rewritten in place to the installed libraries' folder anchored at the
# copy's own folder: $ORIGIN/../lib for a program in bin, $ORIGIN for a
# library (relative folders from CMAKE_INSTALL_BINDIR and LIBDIR), so an
# installed tree works wherever it is put, without LD_LIBRARY_PATH. A file
# that links none of the project's shared libraries has no RUNPATH in
# either tree.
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

# The installed copy's RUNPATH for a file installed in dest: the library
# folder relative to dest, after $ORIGIN ("$ORIGIN" itself when they are the
# same folder); an absolute library folder as it is.
function(_kvrn_installed_runpath dest out)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(${out} "${CMAKE_INSTALL_LIBDIR}" PARENT_SCOPE)
    return()
  endif()
  if(IS_ABSOLUTE "${dest}")
    message(FATAL_ERROR "kvrn_final_runpath: DESTINATION ${dest} must be relative to the prefix")
  endif()
  file(RELATIVE_PATH rel "/prefix/${dest}" "/prefix/${CMAKE_INSTALL_LIBDIR}")
  if(rel STREQUAL "")
    set(${out} "$ORIGIN" PARENT_SCOPE)
  else()
    set(${out} "$ORIGIN/${rel}" PARENT_SCOPE)
  endif()
endfunction()

function(_kvrn_apply_final_runpath tgt dest)
  _kvrn_runpath_folders(${tgt} dirs)
  set_target_properties(${tgt} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${dirs}")
  _kvrn_installed_runpath("${dest}" runpath)
  # The rewrite is in place: the new value must fit in the build-tree one,
  # which holds at least one absolute folder of the build tree. A file that
  # links no library of the project has no run path and gets none.
  # The install script's variables are shared by every rule: each is set
  # before it is read (READ_ELF leaves RUNPATH alone when there is none).
  install(CODE "
    set(_kvrn_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dest}/$<TARGET_FILE_NAME:${tgt}>\")
    set(_kvrn_old \"\")
    file(READ_ELF \"\${_kvrn_file}\" RUNPATH _kvrn_old)
    string(LENGTH \"\${_kvrn_old}\" _kvrn_room)
    string(LENGTH [[${runpath}]] _kvrn_need)
    if(_kvrn_room GREATER 0 AND _kvrn_room LESS _kvrn_need)
      message(FATAL_ERROR \"\${_kvrn_file}: its build-tree run path \${_kvrn_old} is too short to hold ${runpath}\")
    elseif(_kvrn_room GREATER 0)
      file(RPATH_SET FILE \"\${_kvrn_file}\" NEW_RPATH [[${runpath}]])
    endif()")
endfunction()

# Installs a program of the system in the binary folder, with its final
# run path: every installed program goes through this.
function(kvrn_install_program tgt)
  install(TARGETS ${tgt} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kvrn_final_runpath(${tgt} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

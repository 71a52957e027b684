# The recording stand-in of libtki that the adapter's unit tests and its
# fuzz target load under libucis: built once, under libtki's file name
# libtki.so.1, into the folder tkirec of the first folder that asks for it.
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/platform/qn5/StandIn.cmake)
set(KVRN_UCIS_TKIREC_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "Folder of the recording libtki")

function(ucis_tkirec)
  if(TARGET ucis_tkirec)
    return()
  endif()
  kvrn_standin(tki OUTDIR tkirec TARGET ucis_tkirec SOURCES ${KVRN_UCIS_TKIREC_DIR}/tkirec.cpp LIBS kql)
  set_target_properties(ucis_tkirec PROPERTIES SUFFIX .so.1)
  target_include_directories(ucis_tkirec PRIVATE ${PROJECT_SOURCE_DIR}/include)
endfunction()

# Delay-import libraries: the toolchain's import library of a system library, made again so that the
# library is loaded at its first call through the delay-load helper, whose hook (platform/system) loads it
# from the system folder. A library linked this way is not in the program's import table, so Windows never
# looks for it in the program's folder at start.
#
# tarnwick_delay_import(<name> <import library> <dll>...) makes the target <name>, to link in place of the
# import library: one delay-import archive for each DLL that the import library covers (vfw32 covers
# avifil32 and msvfw32, for example). The function list comes from the import library itself.
function(tarnwick_delay_import name import_library)
  set(dlls ${ARGN})
  find_library(archive_${name} NAMES lib${import_library}.a REQUIRED)
  if(NOT archive_${name})
    message(FATAL_ERROR "No import library ${import_library}")
  endif()
  execute_process(COMMAND ${CMAKE_NM} -A ${archive_${name}} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot list ${archive_${name}}")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/delayimp)
  file(MAKE_DIRECTORY ${folder})
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(prefix "__imp__")
    set(kill_at --kill-at)
    set(machine i386)
  else()
    set(prefix "__imp_")
    set(kill_at "")
    set(machine i386:x86-64)
  endif()
  add_library(${name} INTERFACE)
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(dll ${dlls})
    # Lines such as "libvfw32.a:libavifil32s00004.o:00000000 I __imp__AVIFileAddRef@4".
    set(exports "")
    foreach(line ${lines})
      if(line MATCHES ":lib${dll}s[0-9]+\\.o:[0-9a-f]+ I ${prefix}([A-Za-z0-9_@?]+)$")
        list(APPEND exports "  ${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(NOT exports)
      message(FATAL_ERROR "${archive_${name}} names no function of ${dll}")
    endif()
    list(REMOVE_DUPLICATES exports)
    string(REPLACE ";" "\n" exports "${exports}")
    set(def ${folder}/${dll}.def)
    file(WRITE ${def}.tmp "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
    file(COPY_FILE ${def}.tmp ${def} ONLY_IF_DIFFERENT)
    set(delaylib ${folder}/lib${dll}_delay.a)
    if(NOT EXISTS ${delaylib} OR ${def} IS_NEWER_THAN ${delaylib})
      execute_process(COMMAND ${CMAKE_DLLTOOL} --machine ${machine} ${kill_at} --input-def ${def}
                              --dllname ${dll}.dll --output-delaylib ${delaylib}
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "dlltool could not make ${delaylib}")
      endif()
    endif()
    target_link_libraries(${name} INTERFACE ${delaylib})
  endforeach()
endfunction()

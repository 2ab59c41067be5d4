# widl turns the module's IDL into the C/C++ header, the interface IDs and the type library.
find_program(ZUVO_WIDL NAMES i686-w64-mingw32-widl widl REQUIRED)
set(ZUVO_WINE_IDL_DIR /usr/include/wine/wine/windows)
set(ZUVO_WINE_TLB_DIR /usr/lib/i386-linux-gnu/wine/i386-windows)

# zuvo_idl(<name> <idl file>): makes ${ZUVO_GENERATED_DIR}/<name>.h, <name>_i.c and <name>.tlb
function(zuvo_idl name idl)
  set(out_h "${ZUVO_GENERATED_DIR}/${name}.h")
  set(out_i "${ZUVO_GENERATED_DIR}/${name}_i.c")
  set(out_tlb "${ZUVO_GENERATED_DIR}/${name}.tlb")
  add_custom_command(
    OUTPUT ${out_h} ${out_i} ${out_tlb}
    COMMAND ${ZUVO_WIDL} -I${ZUVO_WINE_IDL_DIR} -L${ZUVO_WINE_TLB_DIR} --win32
            -h -H ${out_h} -t -T ${out_tlb} -u -U ${out_i} ${idl}
    DEPENDS ${idl}
    COMMENT "widl ${name}")
  add_custom_target(${name}_idl DEPENDS ${out_h} ${out_i} ${out_tlb})
  # The interface, class and library IDs as data, for every library that names them.
  add_library(${name}_ids STATIC ${out_i})
  target_include_directories(${name}_ids PUBLIC ${ZUVO_GENERATED_DIR})
  add_dependencies(${name}_ids ${name}_idl)
endfunction()

# zuvo_subsystem_library(<target> [LIBS ...]): every *.cpp of the calling folder (and its
# subfolders) in one static library, included from the repository root.
function(zuvo_subsystem_library target)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT srcs)
    set(srcs "${ZUVO_GENERATED_DIR}/${target}_empty.cpp")
    file(WRITE "${srcs}" "// no sources yet\n")
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${ZUVO_GENERATED_DIR})
  target_link_libraries(${target} PUBLIC ${L_LIBS} ZUVOMediaPlayer2_ids)
  add_dependencies(${target} ZUVOMediaPlayer2_idl)
endfunction()

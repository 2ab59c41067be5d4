# The component loader, its COM face and its tables. The probe DLL carries a loader of its own
# in a folder of its own, so the module folder and the host folder of the search differ; the
# exit child ends a process with that loader still holding a sibling module.
add_library(zuvo_loader_probe SHARED probe/LoaderProbe.cpp ${CMAKE_CURRENT_SOURCE_DIR}/probe/LoaderProbe.def)
set_target_properties(zuvo_loader_probe PROPERTIES PREFIX ""
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/probe)
target_link_libraries(zuvo_loader_probe PRIVATE zuvo_com)
target_link_options(zuvo_loader_probe PRIVATE ${ZUVO_STATIC_RUNTIME} -Wl,--enable-stdcall-fixup)

add_executable(loader_exit_child exit_child.cpp)
target_link_libraries(loader_exit_child PRIVATE ole32 uuid strmiids)
target_link_options(loader_exit_child PRIVATE ${ZUVO_STATIC_RUNTIME} -municode)

zuvo_add_test(loader_tests
  SOURCES test_component_loader.cpp test_loader_face.cpp test_loader_tables.cpp
  LIBS zuvo_com strmiids shell32)
target_include_directories(loader_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/baseclasses ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(loader_tests zuvo_loader_probe loader_exit_child zuvo_standin zuvo_standin_pinned zuvo_standin_failing)
# The tests put module files into the shared component folder of the prefix.
set_tests_properties(loader_tests PROPERTIES RESOURCE_LOCK zuvo_component_folders)

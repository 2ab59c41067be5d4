# The description documents, the packed description format, the two tables built from built-in
# entries or from a packed resource, and the description reporter of the real DLL.
zuvo_add_test(description_document_tests
  SOURCES test_documents.cpp test_meta_info_blob.cpp test_filter_module_table.cpp
  LIBS zuvo_com strmiids)

# A module of the product family with a COM table and a filter-module table of its own. The
# resource tests copy it, give each copy a packed description resource and load it.
add_library(zuvo_description_probe SHARED probe/DescriptionProbe.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/probe/DescriptionProbe.def)
set_target_properties(zuvo_description_probe PROPERTIES PREFIX "")
target_link_libraries(zuvo_description_probe PRIVATE zuvo_com strmiids)
target_link_options(zuvo_description_probe PRIVATE ${ZUVO_STATIC_RUNTIME} -Wl,--enable-stdcall-fixup)

zuvo_add_test(description_resource_tests SOURCES test_description_resource.cpp
              LIBS zuvo_com strmiids advapi32)
add_dependencies(description_resource_tests zuvo_description_probe)
target_include_directories(description_resource_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(description_resource_tests PRIVATE
  ZUVO_DESCRIPTION_PROBE_UNIX_PATH="$<TARGET_FILE:zuvo_description_probe>")
# The filter registration of the probe writes the prefix's registry.
set_tests_properties(description_resource_tests PROPERTIES RESOURCE_LOCK wine_registry)

# The description reporter of the built DLL, reached as a host reaches it.
zuvo_add_test(description_host_tests SOURCES test_reporter_host.cpp LIBS zuvo_com)
add_dependencies(description_host_tests ZUVOMediaPlayer2)
target_compile_definitions(description_host_tests PRIVATE ZUVO_MODULE_UNIX_PATH="$<TARGET_FILE:ZUVOMediaPlayer2>")

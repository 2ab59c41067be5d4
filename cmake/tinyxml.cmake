# TinyXML 2.6.2 from Debian's source package (fetched by scripts/setup.sh), built for the target.
set(ZUVO_TINYXML_DIR "${ZUVO_DEPS_DIR}/tinyxml")
if(NOT EXISTS "${ZUVO_TINYXML_DIR}/tinyxml.cpp")
  message(FATAL_ERROR "TinyXML source not found in ${ZUVO_TINYXML_DIR}: run scripts/setup.sh first")
endif()
add_library(tinyxml STATIC
  ${ZUVO_TINYXML_DIR}/tinyxml.cpp
  ${ZUVO_TINYXML_DIR}/tinyxmlparser.cpp
  ${ZUVO_TINYXML_DIR}/tinyxmlerror.cpp
  ${ZUVO_TINYXML_DIR}/tinystr.cpp)
target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
target_compile_options(tinyxml PRIVATE -w)
target_include_directories(tinyxml SYSTEM PUBLIC ${ZUVO_TINYXML_DIR})

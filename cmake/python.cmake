# import pat2d: the engine's host layer as the extension module pat2d._pat2d
# (pybind11) inside the package of src/python/pat2d, laid out in
# <build>/python where tests and benchmarks import it. Included by
# CMakeLists.txt when the tools are built.

# The Python to build for: the one given (pip passes its own), else the first
# python3 on PATH that has numpy, then Debian's. The first one on PATH may be
# another Python without numpy.
if(NOT Python3_EXECUTABLE)
  string(REPLACE ":" ";" pathFolders "$ENV{PATH}")
  foreach(folder ${pathFolders} /usr/bin)
    if(EXISTS ${folder}/python3)
      execute_process(COMMAND ${folder}/python3 -c "import numpy"
                      RESULT_VARIABLE noNumpy OUTPUT_QUIET ERROR_QUIET)
      if(noNumpy EQUAL 0)
        set(Python3_EXECUTABLE ${folder}/python3 CACHE FILEPATH
            "The Python that pat2d's module is built for: the first python3 on PATH with numpy")
        break()
      endif()
    endif()
  endforeach()
endif()

# pybind11 finds its Python with FindPython, which on its own takes the
# first python3 on PATH: it is told the one chosen, so that the headers and
# the module's suffix are that interpreter's, whatever else is on PATH.
set(PYBIND11_FINDPYTHON ON)
if(Python3_EXECUTABLE)
  set(Python_EXECUTABLE ${Python3_EXECUTABLE} CACHE FILEPATH
      "The Python that pat2d's module is built for, as FindPython names it" FORCE)
  find_package(pybind11 CONFIG QUIET)
endif()
if(NOT Python3_EXECUTABLE OR NOT pybind11_FOUND)
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "the Python module needs pybind11-dev, python3-dev and python3-numpy; "
                        "CI builds it too")
  endif()
  message(WARNING "no python3 with numpy, or no pybind11 (pybind11-dev, python3-dev, "
                  "python3-numpy): the Python module and its tests are left out")
  set(PAT2D_PYTHON_BUILT OFF)
  return()
endif()
set(PAT2D_PYTHON_BUILT ON)

# The engine once more, as position-independent code for the module; the
# programs keep their own build.
add_library(pat2d_python_engine STATIC ${PAT2D_CORE_SOURCES} ${PAT2D_ENGINE_SOURCES})
set_target_properties(pat2d_python_engine PROPERTIES POSITION_INDEPENDENT_CODE ON
                                                     CXX_VISIBILITY_PRESET hidden
                                                     VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(pat2d_python_engine PUBLIC src)
target_link_libraries(pat2d_python_engine PUBLIC CLI11::CLI11)
target_compile_definitions(pat2d_python_engine PRIVATE PAT2D_VERSION="${PROJECT_VERSION}")
pat2d_embed(pat2d_python_engine ${PAT2D_PAGE_ASSETS})

set(PAT2D_PYTHON_PACKAGE ${CMAKE_CURRENT_BINARY_DIR}/python)
pybind11_add_module(pat2d_python MODULE NO_EXTRAS src/python/module.cpp)
target_link_libraries(pat2d_python PRIVATE pat2d_python_engine)
# pat2d.pictures: pat2d-pictures' sets from the same code, on FreeType and zlib.
target_sources(pat2d_python PRIVATE src/pictures/pictures.cpp)
target_link_libraries(pat2d_python PRIVATE Freetype::Freetype ZLIB::ZLIB)
target_compile_definitions(pat2d_python PRIVATE PAT2D_VERSION="${PROJECT_VERSION}")
set_target_properties(pat2d_python PROPERTIES OUTPUT_NAME _pat2d
                                              LIBRARY_OUTPUT_DIRECTORY ${PAT2D_PYTHON_PACKAGE}/pat2d)
set(pythonFiles)
foreach(file __init__.py theory.py pictures.py)
  configure_file(src/python/pat2d/${file} ${PAT2D_PYTHON_PACKAGE}/pat2d/${file} COPYONLY)
  list(APPEND pythonFiles ${PAT2D_PYTHON_PACKAGE}/pat2d/${file})
endforeach()

# Installed where Debian's Python finds it: below /usr (the Debian package)
# in lib/python3/dist-packages, below any other prefix in
# lib/python3.X/dist-packages. The choice is made when installing, since
# cpack installs below its own prefix.
execute_process(COMMAND ${Python3_EXECUTABLE} -c
                        "import sys; print(f'python{sys.version_info[0]}.{sys.version_info[1]}')"
                OUTPUT_VARIABLE pythonVersion OUTPUT_STRIP_TRAILING_WHITESPACE)
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"(^|/)usr/?$\")
    set(PAT2D_PYTHON_DIR lib/python3/dist-packages)
  else()
    set(PAT2D_PYTHON_DIR lib/${pythonVersion}/dist-packages)
  endif()" COMPONENT python)
install(TARGETS pat2d_python LIBRARY DESTINATION \${PAT2D_PYTHON_DIR}/pat2d COMPONENT python)
install(FILES ${pythonFiles} DESTINATION \${PAT2D_PYTHON_DIR}/pat2d
        COMPONENT python)
install(FILES packaging/copyright DESTINATION share/doc/python3-pat2d COMPONENT python)

# The Debian package's dependencies beyond the shared libraries: this Python
# version and numpy.
execute_process(COMMAND ${Python3_EXECUTABLE} -c
                        "import sys; v = sys.version_info; print(f'{v[0]}.{v[1]};{v[0]}.{v[1] + 1}')"
                OUTPUT_VARIABLE pythonRange OUTPUT_STRIP_TRAILING_WHITESPACE)
list(GET pythonRange 0 pythonLeast)
list(GET pythonRange 1 pythonBeyond)
set(PAT2D_PYTHON_DEPENDS "python3 (>= ${pythonLeast}), python3 (<< ${pythonBeyond}), python3-numpy")

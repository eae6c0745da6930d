# What `cmake --install` puts where (GNUInstallDirs folders under the prefix):
#
#   bin/                                     every program (TESSORA_PROGRAMS)
#   lib/                                     the shared libraries, versioned (see below)
#   include/sheetra.h                        the C interface of libSheetra, the host's library
#   share/tessora/sample-installation/       a sample installation folder, for TESSORA_ROOT
#   share/tessora/examples/                  sample experiments: parameter files, X-Y data
#   share/doc/tessora/                       README.md, CHANGELOG.md, LICENSE
#
# Installed programs that use our shared libraries find them through their run path,
# $ORIGIN/../lib (set in the top CMakeLists.txt). The sequence programs use none: they carry the
# C++ runtime within them and no run path (sequences/CMakeLists.txt), so that a compile starts
# without the loader searching.

install(TARGETS ${TESSORA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Shared libraries: the file carries the suite's version (libSheetra.so.0.1.0), the SONAME the
# version of the library's C interface (libSheetra.so.0), raised only by a change that breaks its
# callers. Programs record the SONAME, so a replacement for a stand-in (a real data link or
# hardware driver) takes the stand-in's place under that name.
#   Sheetra    the worksheet reader the host loads by the name libSheetra.so: that link is
#              installed beside it, with its C header
#   Brova      stand-in for the host's data link, for matexport
#   tpmath     the numerical library of curvan
#   zyrsystem  stand-in for the hardware-access library, for Vigilo
set(TESSORA_INTERFACE_VERSION 0)
foreach(library IN ITEMS Sheetra Brova tpmath zyrsystem)
  set_target_properties(${library} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${TESSORA_INTERFACE_VERSION})
endforeach()
install(TARGETS Sheetra LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/sheetra/include/sheetra/sheetra.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The others are run-time dependencies of our programs only, with no header installed, so without
# the development link (libBrova.so); zyrsystem goes with Vigilo.
set(run_time_libraries Brova tpmath)
if(TARGET Vigilo)
  list(APPEND run_time_libraries zyrsystem)
endif()
install(TARGETS ${run_time_libraries} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)

# The sample installation: TESSORA_ROOT may name it for reading; the programs that write into its
# data folder (matexport, seqsim) need a copy that the user may write to.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/tessora/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tessora/sample-installation)
# Compiled program files are what the programs make from the parameter files, never a sample.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tessora/examples
        PATTERN "*.bin" EXCLUDE)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tessora)

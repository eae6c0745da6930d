# The Debian package of the suite: `cpack -G DEB` in the build folder makes
# tessora_<version>_<architecture>.deb of what `cmake --install` puts under /usr
# (scripts/package.sh builds and checks it). Its dependencies are found by dpkg-shlibdeps
# (package dpkg-dev) from the libraries the programs load.
set(TESSORA_PACKAGE_MAINTAINER "Tessora maintainers <maintainers@tessora.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TESSORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programs beside a pulsed NMR spectrometer")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build; the package carries stripped programs and libraries.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The long description below the summary, one line of the control file a line.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tessora works beside a pulsed NMR spectrometer and its host application, for\n"
    "relaxometry and diffusion: twelve sequence programs that compile an\n"
    "experiment's parameter file into the pulse programmer's program file (fid,\n"
    "invrec, spinecho, cpmg, pgse, stecpmg, pgste, bpgste, ircpmg, pgsecpmg,\n"
    "magtemp, magtempset),\n"
    "the worksheet reader library libSheetra that the host loads, matexport (the\n"
    "current data set as a MAT-file), curvan (fits of decaying exponentials),\n"
    "Vigilo (the ADC monitor window), seqdump (reads compiled program files) and\n"
    "seqsim (a simulated spectrometer). A sample installation folder for\n"
    "TESSORA_ROOT and sample experiments are in /usr/share/tessora.")
find_program(TESSORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TESSORA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): the Debian package will declare no dependencies")
endif()
# The shlibs file and the ldconfig trigger for the libraries the package holds.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

include(CPack)

# Installation (`cmake --install build --prefix P`) and the Debian package (CPack).
#
# The station is what the build puts in bin/ and lib/: every program whose output is
# build/bin goes to P/bin, every shared library and plug-in whose output is build/lib
# to P/lib. Test programs and test plug-ins are built into build/tests; benchmarks
# (bench/) and whatever links GoogleTest, Google Benchmark or the test support are
# left out wherever they are built. Static
# libraries are linked into the programs and need nothing. Installed modules find
# their libraries through $ORIGIN/../lib only (CMAKE_INSTALL_RPATH). A file that a
# program reads at run time is installed beside it, DESTINATION bin.
include_guard(GLOBAL)

set(KORVEX_INSTALL_BINDIR bin)
set(KORVEX_INSTALL_LIBDIR lib)
set(KORVEX_INSTALL_INCLUDEDIR include)

# Every target defined in `dir` and the folders below it.
function(korvex_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    korvex_collect_targets(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

korvex_collect_targets(${PROJECT_SOURCE_DIR} all_targets)
set(korvex_programs)
set(korvex_libraries)
foreach(t IN LISTS all_targets)
  get_target_property(type ${t} TYPE)
  get_target_property(source_dir ${t} SOURCE_DIR)
  get_target_property(excluded ${t} EXCLUDE_FROM_ALL)
  get_target_property(links ${t} LINK_LIBRARIES)
  string(FIND "${source_dir}/" "${PROJECT_SOURCE_DIR}/bench/" bench_at)
  if(excluded OR bench_at EQUAL 0 OR "${links}" MATCHES "benchmark::|GTest::|korvex_test")
    continue()
  endif()
  if(type STREQUAL "EXECUTABLE")
    get_target_property(out ${t} RUNTIME_OUTPUT_DIRECTORY)
    if(out STREQUAL "${CMAKE_BINARY_DIR}/bin")
      list(APPEND korvex_programs ${t})
    endif()
  elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    get_target_property(out ${t} LIBRARY_OUTPUT_DIRECTORY)
    if(out STREQUAL "${CMAKE_BINARY_DIR}/lib")
      list(APPEND korvex_libraries ${t})
    endif()
  endif()
endforeach()

install(TARGETS ${korvex_programs} RUNTIME DESTINATION ${KORVEX_INSTALL_BINDIR})
install(TARGETS ${korvex_libraries} LIBRARY DESTINATION ${KORVEX_INSTALL_LIBDIR})

# Public headers: the hardware interface library (with the module handle type its
# declarations use) and the driver plug-in's interface.
if(TARGET BrivelX)
  install(FILES hwif/include/BrivelX.h hwif/include/BrivelXRecords.h
          DESTINATION ${KORVEX_INSTALL_INCLUDEDIR})
  install(FILES platform/resources/include/korvex/Resources.h
          DESTINATION ${KORVEX_INSTALL_INCLUDEDIR}/korvex)
endif()
if(TARGET HollinDrv)
  install(FILES voltmeter-driver/include/HollinDrv.h DESTINATION ${KORVEX_INSTALL_INCLUDEDIR})
endif()

# The Debian package: `cmake --build build --target package` gives
# build/korvex-station_<version>_<arch>.deb. Its dependencies are the packages of
# the shared libraries the installed modules link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvex-station)
set(CPACK_PACKAGE_VERSION 2.0.0)
set(CPACK_PACKAGE_VENDOR "Korvex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Software of the Korvex modular measuring station")
set(CPACK_PACKAGE_DESCRIPTION "Hardware interface library BrivelX, signal generator workbench
Sigmora2, level generator Pelmora, voltmeter Hollin2, and the voltmeter
driver plug-in HollinDrv with its host program HollinHost.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Korvex station developers <station@korvex.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/")
include(CPack)

# Debian's hardening flags: fortified libc calls, the stack protector, and
# relocations made read-only and bound at start-up (RELRO, BIND_NOW).
#
# `make package` has CPack pack this very build, so the flags belong to the
# normal build rather than to a second one made only for the package: the
# program the tests run is the program that ships, and nothing is compiled
# twice. They are taken from dpkg-buildflags where it is installed, so they
# follow Debian's policy as it changes; elsewhere the same set is used.
# Sanitizer and fuzz builds leave them out (they are never packaged, and
# fortified calls get in the sanitizers' way), as does the browser build.
option(GREYFALLOW_HARDENING "Build with Debian's hardening flags" ON)

if(GREYFALLOW_HARDENING AND GREYFALLOW_SANITIZE STREQUAL "" AND NOT GREYFALLOW_FUZZ AND NOT EMSCRIPTEN)
  set(hardening_cppflags -D_FORTIFY_SOURCE=2)
  set(hardening_cxxflags -fstack-protector-strong -Wformat -Werror=format-security)
  set(hardening_ldflags -Wl,-z,relro -Wl,-z,now)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    # Only the hardening area, all of it (BIND_NOW is not on by default);
    # the optimisation and debug flags stay the build type's.
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all qa=-all"
                "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(NOT failed)
        string(TOLOWER ${kind} name)
        separate_arguments(hardening_${name} UNIX_COMMAND "${flags}")
      endif()
    endforeach()
  endif()
  message(STATUS "Hardening: ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags}")
  # Fortified calls need the optimiser; an unoptimised build only warns.
  foreach(flag ${hardening_cppflags})
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  endforeach()
  add_compile_options(${hardening_cxxflags})
  add_link_options(${hardening_ldflags})
endif()

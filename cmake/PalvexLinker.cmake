# PALVEX_USE_LLD=ON links with LLVM's lld (Debian's lld) instead of the system linker: the
# same programs, linked several times faster, which the test builds with their many test
# programs feel most. Without ld.lld the build says so and keeps the system linker.
option(PALVEX_USE_LLD "Link with lld (Debian's lld) where it is installed" OFF)
if(PALVEX_USE_LLD)
  find_program(PALVEX_LLD ld.lld)
  if(PALVEX_LLD)
    add_link_options(-fuse-ld=lld)
  else()
    message(STATUS "PALVEX_USE_LLD: no ld.lld (apt-get install lld); the system linker links")
  endif()
endif()

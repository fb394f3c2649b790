# The settings of the Windows image of |target|: its icons, subsystem,
# stack and exports. Call it for the executable of the Windows build; the
# resource language (RC) must be enabled.

function(varnholt_windows_image target)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/varnholt.rc)
  # The resource script names its icon relative to resources/.
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set_source_files_properties(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/varnholt.rc
    PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/varnholt.ico)

  target_link_options(${target} PRIVATE
    # The Unicode GUI entry point, wWinMain.
    -municode
    # The C++ runtime, libgcc and winpthread inside: the executable runs on
    # its own, with nothing beside it but the system's DLLs.
    -static
    # No symbols or debug information in the shipped image.
    -s
    # Windows GUI subsystem 6.0, for Windows 6.0 and later.
    "LINKER:--subsystem,windows:6.0"
    "LINKER:--major-os-version,6"
    "LINKER:--minor-os-version,0"
    # Relocatable, with its relocations kept; DEP, and no terminal-server
    # compatibility shims.
    "LINKER:--dynamicbase"
    "LINKER:--enable-reloc-section"
    "LINKER:--nxcompat"
    "LINKER:--tsaware"
    # The main thread's stack is small (reserve, commit): the entry moves to
    # a fiber of the framework's preferred size at once.
    "SHELL:-Xlinker --stack -Xlinker 0x8000,0x1000"
    # Only what the sources mark for export (the sandbox's two functions),
    # never every global symbol.
    "LINKER:--exclude-all-symbols")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # More than 2 GiB of address space (a 64-bit image always has it).
    target_link_options(${target} PRIVATE "LINKER:--large-address-aware")
  endif()
endfunction()

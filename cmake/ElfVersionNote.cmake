# Linux programs have no Windows version resource, so each program we build
# carries its file version in an ELF note of ours instead: owner "VELT",
# type 1, and as descriptor the two 32-bit words of a Windows fixed file
# version (major << 16 | minor, patch << 16 | tweak) in the program's byte
# order. The version probing reads it as it reads a version resource.

# velt_elf_version_note(TARGET): writes PROJECT_VERSION into TARGET's note.
function(velt_elf_version_note target)
    if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
        return()
    endif()
    set(words "")
    foreach(part MAJOR MINOR PATCH TWEAK)
        set(number "${PROJECT_VERSION_${part}}")
        if(number STREQUAL "")
            set(number 0)
        endif()
        if(number GREATER 65535)
            message(FATAL_ERROR "A file version number must fit 16 bits: ${PROJECT_VERSION}")
        endif()
        list(APPEND words ${number})
    endforeach()
    list(GET words 0 major)
    list(GET words 1 minor)
    list(GET words 2 patch)
    list(GET words 3 tweak)
    math(EXPR most "(${major} << 16) | ${minor}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR least "(${patch} << 16) | ${tweak}" OUTPUT_FORMAT HEXADECIMAL)

    set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.cpp")
    file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT [=[
// Written by the build: the file version @PROJECT_VERSION@ as an ELF note.
asm(".pushsection .note.velt.version, \"a\", %note\n"
    ".balign 4\n"
    ".long 5\n"
    ".long 8\n"
    ".long 1\n"
    ".asciz \"VELT\"\n"
    ".balign 4\n"
    ".long @most@\n"
    ".long @least@\n"
    ".popsection\n");
]=])
    target_sources(${target} PRIVATE "${source}")
endfunction()

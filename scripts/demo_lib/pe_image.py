"""Minimal Windows programs and libraries (PE32) with a version resource.

The image has two sections: .text with an entry point that only returns, and
.rsrc with one RT_VERSION resource (VS_VERSIONINFO: the fixed file information
and a StringFileInfo in Portuguese, code page 1252). It may be padded to a
given size with an overlay of incompressible bytes, the same for the same
name, so that archives of it are as large as the file.
"""
import random
import struct

FILE_ALIGNMENT = 0x200
SECTION_ALIGNMENT = 0x1000
TEXT_RVA = 0x1000
RSRC_RVA = 0x2000
RT_VERSION = 16
LANGUAGE = 0x0416  # Portuguese (Brazil)
CODE_PAGE = 1252


def _align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def _utf16z(text):
    return (text + "\0").encode("utf-16-le")


def _version_words(version):
    parts = [int(part) for part in version.split(".")]
    if len(parts) != 4 or any(not 0 <= part <= 0xFFFF for part in parts):
        raise ValueError(f"versão inválida: {version!r} (esperado a.b.c.d)")
    return (parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]


def _block(key, value=b"", value_length=0, text=False, children=()):
    """One version-resource block: header, key, value, then its children,
    each starting on a 32-bit boundary."""
    body = _utf16z(key)
    body += b"\0" * (_align(6 + len(body), 4) - 6 - len(body))
    body += value
    for child in children:
        body += b"\0" * (_align(6 + len(body), 4) - 6 - len(body))
        body += child
    return struct.pack("<HHH", 6 + len(body), value_length, 1 if text else 0) + body


def _string(key, value):
    return _block(key, _utf16z(value), len(value) + 1, text=True)


def version_resource(version, strings, library):
    """The VS_VERSIONINFO block of a file version a.b.c.d."""
    most, least = _version_words(version)
    fixed = struct.pack(
        "<13I",
        0xFEEF04BD,  # signature
        0x00010000,  # structure version
        most, least,  # file version
        most, least,  # product version
        0x3F, 0,  # flags mask, flags
        0x40004,  # VOS_NT_WINDOWS32
        2 if library else 1,  # VFT_DLL or VFT_APP
        0, 0, 0)  # subtype, date
    table = _block(f"{LANGUAGE:04X}{CODE_PAGE:04X}", text=True,
                   children=[_string(key, value) for key, value in strings.items()])
    translation = _block("Translation", struct.pack("<HH", LANGUAGE, CODE_PAGE), 4)
    return _block("VS_VERSION_INFO", fixed, len(fixed), children=[
        _block("StringFileInfo", text=True, children=[table]),
        _block("VarFileInfo", text=True, children=[translation]),
    ])


def _directory(entry_id, target):
    """A resource directory with one entry by id."""
    return struct.pack("<IIHHHHII", 0, 0, 0, 0, 0, 1, entry_id, target)


def resource_section(version_info):
    """The .rsrc section: type RT_VERSION, name 1, one language, its data."""
    subdirectory = 0x80000000
    type_level = _directory(RT_VERSION, subdirectory | 24)
    name_level = _directory(1, subdirectory | 48)
    language_level = _directory(LANGUAGE, 72)
    data_offset = 88
    data_entry = struct.pack("<IIII", RSRC_RVA + data_offset, len(version_info), 0, 0)
    return type_level + name_level + language_level + data_entry + version_info


def _headers(text_size, rsrc_size, library):
    image_size = RSRC_RVA + _align(rsrc_size, SECTION_ALIGNMENT)
    rsrc_raw = _align(rsrc_size, FILE_ALIGNMENT)
    dos = b"MZ" + b"\0" * 58 + struct.pack("<I", 0x40)
    # Relocations stripped, executable image, 32-bit machine (and DLL).
    characteristics = 0x0103 | (0x2000 if library else 0)
    coff = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 2, 0, 0, 0, 224, characteristics)
    optional = struct.pack(
        "<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII",
        0x10B, 14, 0,  # PE32, linker version
        FILE_ALIGNMENT, rsrc_raw, 0,  # code, initialised and uninitialised data sizes
        TEXT_RVA, TEXT_RVA, RSRC_RVA,  # entry point, base of code, base of data
        0x10000000 if library else 0x400000,
        SECTION_ALIGNMENT, FILE_ALIGNMENT,
        6, 0, 0, 0, 6, 0,  # OS, image and subsystem versions
        0, image_size, FILE_ALIGNMENT, 0,  # reserved, image size, headers size, checksum
        2, 0,  # Windows GUI subsystem, DLL characteristics
        0x100000, 0x1000, 0x100000, 0x1000, 0, 16)  # stack, heap, loader flags, directories
    directories = [(0, 0)] * 16
    directories[2] = (RSRC_RVA, rsrc_size)
    optional += b"".join(struct.pack("<II", *entry) for entry in directories)
    sections = struct.pack("<8sIIIIIIHHI", b".text", text_size, TEXT_RVA, FILE_ALIGNMENT,
                           FILE_ALIGNMENT, 0, 0, 0, 0, 0x60000020)
    sections += struct.pack("<8sIIIIIIHHI", b".rsrc", rsrc_size, RSRC_RVA, rsrc_raw,
                            2 * FILE_ALIGNMENT, 0, 0, 0, 0, 0x40000040)
    headers = dos + coff + optional + sections
    return headers + b"\0" * (FILE_ALIGNMENT - len(headers))


def pe_image(version, description, product="VELT", library=False, size=0, seed=""):
    """The bytes of a PE32 program (or library) of file version a.b.c.d,
    padded to at least size bytes."""
    strings = {
        "CompanyName": "Tavrelin Sistemas (demonstração)",
        "FileDescription": description,
        "FileVersion": version,
        "ProductName": product,
        "ProductVersion": version,
        "LegalCopyright": "Arquivo de demonstração",
    }
    # DllMain returns TRUE; a program's entry point returns 0.
    code = b"\xB8\x01\x00\x00\x00\xC2\x0C\x00" if library else b"\x31\xC0\xC3"
    rsrc = resource_section(version_resource(version, strings, library))
    image = _headers(len(code), len(rsrc), library)
    image += code.ljust(FILE_ALIGNMENT, b"\0")
    image += rsrc.ljust(_align(len(rsrc), FILE_ALIGNMENT), b"\0")
    return image + incompressible(size - len(image), seed)


def incompressible(count, seed):
    """count random bytes, the same for the same seed."""
    return random.Random(seed).randbytes(count) if count > 0 else b""

/*
 * Reads a library file into memory and collects the names it exports without loading it.
 * readExportedNames runs the steps in order: readFile fills the byte image, the fileNames built
 * for this platform walks the ELF or PE tables, and the result is sorted and freed of duplicates.
 * Every table record is copied out through readAt, so an offset taken from the file is checked
 * against the image size before it is used.
 */
#include "exported_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <elf.h>
#endif

namespace vorlix_host {

namespace {

bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Copies a record out of the file image when it lies wholly inside it.
template <typename T>
bool readAt(const std::vector<unsigned char>& bytes, uint64_t offset, T& value) {
    // The offset is compared first so that the subtraction cannot wrap. In a 100-byte image, a
    // 4-byte record at offset 98 has 2 bytes left and is refused.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    // Copied rather than cast, because a file offset need not be aligned for T.
    std::memcpy(&value, bytes.data() + static_cast<size_t>(offset), sizeof(T));
    return true;
}

// Stops at the terminating zero or at the end of the image, so an unterminated string cannot run
// past it; an offset beyond the end gives an empty string.
std::string textAt(const std::vector<unsigned char>& bytes, uint64_t offset) {
    std::string text;
    for (uint64_t at = offset; at < bytes.size() && bytes[static_cast<size_t>(at)] != 0; ++at)
        text.push_back(static_cast<char>(bytes[static_cast<size_t>(at)]));
    return text;
}

#if !defined(_WIN32)

// The dynamic symbol table of an ELF file of either class.
template <typename Ehdr, typename Shdr, typename Sym>
bool elfNames(const std::vector<unsigned char>& bytes, std::vector<std::string>& names, std::string& error) {
    Ehdr header;
    // The loops below step through the section headers by sizeof(Shdr), so a file that declares
    // another entry size is refused here.
    if (!readAt(bytes, 0, header) || header.e_shentsize != sizeof(Shdr)) {
        error = "damaged ELF header";
        return false;
    }
    for (unsigned s = 0; s < header.e_shnum; ++s) {
        Shdr section;
        if (!readAt(bytes, header.e_shoff + uint64_t{s} * sizeof(Shdr), section)) break;
        // The first dynamic symbol section that matches Sym's size settles the answer; the
        // function returns after walking it.
        if (section.sh_type != SHT_DYNSYM || section.sh_entsize != sizeof(Sym)) continue;
        Shdr strings;
        // For a symbol table, sh_link is the index of the section that holds its strings.
        if (!readAt(bytes, header.e_shoff + uint64_t{section.sh_link} * sizeof(Shdr), strings)) break;
        const uint64_t symbols = section.sh_size / sizeof(Sym);
        // Entry 0 of an ELF symbol table is a reserved null symbol. A 240-byte section of 24-byte
        // symbols holds 10 entries, and 1 to 9 are examined.
        for (uint64_t k = 1; k < symbols; ++k) {
            Sym symbol;
            if (!readAt(bytes, section.sh_offset + k * sizeof(Sym), symbol)) break;
            // st_info packs the binding into the high four bits and the type into the low four:
            // 0x12 is binding 1 (global) and type 2 (function).
            const unsigned binding = symbol.st_info >> 4;
            const unsigned type = symbol.st_info & 0xf;
            const unsigned visibility = symbol.st_other & 0x3;
            // An undefined symbol is one the library imports, not one it offers.
            if (symbol.st_shndx == SHN_UNDEF) continue;
            if (binding != STB_GLOBAL && binding != STB_WEAK) continue;
            if (type != STT_FUNC && type != STT_OBJECT) continue;
            if (visibility != STV_DEFAULT && visibility != STV_PROTECTED) continue;
            names.push_back(textAt(bytes, strings.sh_offset + symbol.st_name));
        }
        return true;
    }
    error = "no dynamic symbol table";
    return false;
}

bool fileNames(const std::vector<unsigned char>& bytes, std::vector<std::string>& names, std::string& error) {
    // The size test comes first, so both the magic comparison and the class byte read below stay
    // inside the image.
    if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
        error = "not an ELF file";
        return false;
    }
    if (bytes[EI_CLASS] == ELFCLASS64) return elfNames<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(bytes, names, error);
    if (bytes[EI_CLASS] == ELFCLASS32) return elfNames<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(bytes, names, error);
    error = "unknown ELF class";
    return false;
}

#else

// The export directory of a PE file, its addresses mapped through the
// section table from image offsets to file offsets.
bool fileNames(const std::vector<unsigned char>& bytes, std::vector<std::string>& names, std::string& error) {
    IMAGE_DOS_HEADER dos;
    if (!readAt(bytes, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
        error = "not a PE file";
        return false;
    }
    DWORD signature = 0;
    IMAGE_FILE_HEADER file;
    // A negative e_lfanew becomes a huge unsigned offset, which readAt then refuses.
    const uint64_t ntAt = static_cast<uint64_t>(dos.e_lfanew);
    if (!readAt(bytes, ntAt, signature) || signature != IMAGE_NT_SIGNATURE || !readAt(bytes, ntAt + 4, file)) {
        error = "damaged PE header";
        return false;
    }
    const uint64_t optionalAt = ntAt + 4 + sizeof(IMAGE_FILE_HEADER);
    WORD magic = 0;
    // If this read fails, magic stays 0, neither branch below matches and the export directory
    // stays zeroed.
    readAt(bytes, optionalAt, magic);
    IMAGE_DATA_DIRECTORY exports{};
    // The 32-bit and 64-bit optional headers put the data directories at different offsets, so the
    // magic must choose the structure before the directory is read.
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        IMAGE_OPTIONAL_HEADER32 optional;
        if (readAt(bytes, optionalAt, optional)) exports = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        IMAGE_OPTIONAL_HEADER64 optional;
        if (readAt(bytes, optionalAt, optional)) exports = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    }
    // The section table starts after the optional header's recorded size, which need not equal the
    // size of the structure read above.
    const uint64_t sectionsAt = optionalAt + file.SizeOfOptionalHeader;
    // Turns an image-relative address into a file offset through the section that covers it; false
    // when none does. With a section at address 0x2000 whose data lies at 0x800 in the file,
    // 0x2010 maps to 0x810.
    auto fileOffset = [&](uint64_t rva, uint64_t& offset) {
        for (unsigned s = 0; s < file.NumberOfSections; ++s) {
            IMAGE_SECTION_HEADER section;
            if (!readAt(bytes, sectionsAt + s * sizeof section, section)) return false;
            const uint64_t start = section.VirtualAddress;
            const uint64_t size = std::max<uint64_t>(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= start && rva < start + size) {
                offset = rva - start + section.PointerToRawData;
                return true;
            }
        }
        return false;
    };
    if (exports.VirtualAddress == 0) return true;  // exports nothing
    uint64_t directoryAt = 0;
    IMAGE_EXPORT_DIRECTORY directory;
    if (!fileOffset(exports.VirtualAddress, directoryAt) || !readAt(bytes, directoryAt, directory)) {
        error = "damaged export directory";
        return false;
    }
    uint64_t namesAt = 0;
    // With no names the table's address is not looked up, and the loop below does not run.
    if (directory.NumberOfNames > 0 && !fileOffset(directory.AddressOfNames, namesAt)) {
        error = "damaged export name table";
        return false;
    }
    // The name table is an array of 4-byte image-relative addresses, so each name takes two steps:
    // read the address, then map it to its text.
    for (DWORD k = 0; k < directory.NumberOfNames; ++k) {
        DWORD nameRva = 0;
        uint64_t nameAt = 0;
        if (!readAt(bytes, namesAt + k * 4u, nameRva) || !fileOffset(nameRva, nameAt)) break;
        names.push_back(textAt(bytes, nameAt));
    }
    return true;
}

#endif

}  // namespace

// On failure names is left empty: it is cleared first, and the parsers report errors only before
// they add a name.
bool readExportedNames(const std::string& path, std::vector<std::string>& names, std::string& error) {
    names.clear();
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes, error)) return false;
    if (!fileNames(bytes, names, error)) {
        error = path + ": " + error;
        return false;
    }
    // unique drops only neighbouring duplicates, so the sort has to come first. An ELF table can
    // list one name several times, once for each symbol version.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return true;
}

}  // namespace vorlix_host

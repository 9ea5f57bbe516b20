// Gives the 32-bit library's decorated aliases their real names: every symbol _VCM_Name$Bytes
// becomes _VCM_Name@Bytes, in the dynamic and the static symbol tables, and the classic symbol
// hash table (DT_HASH) is rebuilt for the new names. The names keep their length, so the file
// keeps its layout. Running it again changes nothing.
//
//   zuna-decorate-exports LIBRARY
//
// The linkers cannot make these names themselves: they read "name@version" as a symbol version.

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <utility>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// The result is false in every case, so a check can report and return in one statement; main uses
// the comma operator to turn it into exit code 1.
bool Fail(const std::string& text)
{
    std::fprintf(stderr, "zuna-decorate-exports: %s\n", text.c_str());
    return false;
}

// Points *pValue into the file's own buffer, so writing through it edits the image. The const cast
// allows this, and such pointers hold only as long as the vector is not resized.
template <class T>
bool At(const Bytes& file, size_t offset, T** pValue)
{
    // The offset is compared first, so the subtraction cannot wrap around below zero.
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    *pValue = reinterpret_cast<T*>(const_cast<unsigned char*>(file.data()) + offset);
    return true;
}

// _VCM_<letters, digits, _>$<digits>: the position of the '$', or npos.
size_t AliasMark(const char* name, size_t room)
{
    // A length equal to the room means that no terminating zero was found before the end of the
    // string table.
    const size_t length = strnlen(name, room);
    if (length == room || std::strncmp(name, "_VCM_", 5) != 0)
        return std::string::npos;
    const std::string text(name, length);
    // For "_VCM_Open$12" the mark is 9: the digits follow it, and the first character from
    // position 5 on that is no letter, digit or underscore is the '$' itself. An earlier '$' would
    // stop that search before the mark and reject the name. A renamed alias has no '$' left, so a
    // second run passes it over.
    const size_t mark = text.rfind('$');
    if (mark == std::string::npos || mark + 1 == text.size() || mark <= 5 ||
        text.find_first_not_of("0123456789", mark + 1) != std::string::npos ||
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", 5) != mark)
        return std::string::npos;
    return mark;
}

// The hash function of the System V ABI, by which the loader looks names up in DT_HASH. "ab" gives
// 0x61, then 0x610 + 0x62 = 0x672. Bits 28 to 31 are folded into bits 4 to 7 and then cleared.
unsigned long ElfHash(const char* name)
{
    unsigned long h = 0;
    for (; *name; ++name)
    {
        h = (h << 4) + static_cast<unsigned char>(*name);
        const unsigned long g = h & 0xF0000000ul;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// Both pointers refer to section headers inside the file buffer and own nothing. They stay null
// when the library has no such table.
struct SymbolTable
{
    Elf32_Shdr* symbols = nullptr;
    Elf32_Shdr* strings = nullptr;
};

// Renames the aliases of one symbol table. A name that shares its bytes with another string
// (the linker may let a short string end inside a longer one) is refused rather than changed
// twice.
bool RenameAliases(Bytes& file, const SymbolTable& table)
{
    const size_t count = table.symbols->sh_size / sizeof(Elf32_Sym);
    const size_t base = table.strings->sh_offset;
    const size_t room = table.strings->sh_size;
    // With the whole string table known to lie in the file, a name offset below room is enough to
    // make the access further down valid.
    if (base > file.size() || file.size() - base < room)
        return Fail("string table outside the file");
    // Names are only collected at first; no byte of this table changes until each symbol has
    // passed the checks.
    std::vector<std::pair<size_t, size_t>> aliases; // (start, position of the '$')
    std::vector<size_t> starts;
    for (size_t i = 0; i < count; ++i)
    {
        Elf32_Sym* symbol = nullptr;
        if (!At(file, table.symbols->sh_offset + i * sizeof(Elf32_Sym), &symbol) ||
            symbol->st_name >= room)
            return Fail("symbol outside its table");
        starts.push_back(symbol->st_name);
        const size_t mark = AliasMark(reinterpret_cast<char*>(&file[base + symbol->st_name]),
                                      room - symbol->st_name);
        if (mark != std::string::npos)
            aliases.emplace_back(symbol->st_name, symbol->st_name + mark);
    }
    // With an alias at 100 and its '$' at 109, a symbol starting at 101 to 109 would see its own
    // name change and is refused. One starting at 110 reads only the digits, and one starting at
    // 100 has the same name, so both are accepted.
    for (const auto& [start, mark] : aliases)
        for (const size_t other : starts)
            if (other > start && other <= mark)
                return Fail("an alias name shares its bytes with another symbol");
    for (const auto& alias : aliases)
        file[base + alias.second] = '@';
    return true;
}

// Must run after the dynamic names are changed, since it hashes them as they then stand. The
// bucket count is kept, so the table fills the same space.
bool RebuildHash(Bytes& file, const SymbolTable& dynamic, const Elf32_Shdr& hash)
{
    Elf32_Word* header = nullptr;
    if (!At(file, hash.sh_offset, &header) || hash.sh_size < 2 * sizeof(Elf32_Word))
        return Fail("no room for the hash table");
    // The table is a row of words: the bucket count, the chain count, the buckets, then one chain
    // entry for each symbol.
    const Elf32_Word buckets = header[0];
    const Elf32_Word chains = header[1];
    const size_t symbols = dynamic.symbols->sh_size / sizeof(Elf32_Sym);
    // Chains are indexed by symbol number, so their count must equal the symbol count. The 2ull
    // makes the sum 64 bits wide, so large counts cannot wrap.
    if (buckets == 0 || chains != symbols ||
        (2ull + buckets + chains) * sizeof(Elf32_Word) > hash.sh_size)
        return Fail("the hash table does not fit the dynamic symbols");
    Elf32_Word* bucket = header + 2;
    Elf32_Word* chain = bucket + buckets;
    std::fill(bucket, bucket + buckets, 0);
    std::fill(chain, chain + chains, 0);
    const char* strings = reinterpret_cast<const char*>(&file[dynamic.strings->sh_offset]);
    // Symbol 0 is the reserved null symbol, and index 0 marks the end of a chain, so the loop
    // starts at 1.
    for (Elf32_Word i = 1; i < chains; ++i)
    {
        const auto* symbol =
            reinterpret_cast<const Elf32_Sym*>(&file[dynamic.symbols->sh_offset]) + i;
        const Elf32_Word b = ElfHash(strings + symbol->st_name) % buckets;
        // Each symbol goes to the head of its bucket's list: if the bucket holds 7 and i is 9,
        // chain[9] becomes 7 and the bucket 9. The lookup then visits 9, 7 and onward to 0.
        chain[i] = bucket[b];
        bucket[b] = i;
    }
    return true;
}

bool Decorate(Bytes& file)
{
    Elf32_Ehdr* elf = nullptr;
    // The ELF structures are laid directly over the bytes, so class, byte order and section header
    // size must match them before other fields are used.
    if (!At(file, 0, &elf) || std::memcmp(elf->e_ident, ELFMAG, SELFMAG) != 0 ||
        elf->e_ident[EI_CLASS] != ELFCLASS32 || elf->e_ident[EI_DATA] != ELFDATA2LSB ||
        elf->e_shentsize != sizeof(Elf32_Shdr))
        return Fail("not a 32-bit little-endian ELF file");
    std::vector<Elf32_Shdr*> sections;
    for (size_t i = 0; i < elf->e_shnum; ++i)
    {
        Elf32_Shdr* section = nullptr;
        if (!At(file, elf->e_shoff + i * sizeof(Elf32_Shdr), &section))
            return Fail("section header outside the file");
        sections.push_back(section);
    }
    SymbolTable dynamic;
    SymbolTable all;
    Elf32_Shdr* hash = nullptr;
    for (Elf32_Shdr* section : sections)
    {
        SymbolTable* table = section->sh_type == SHT_DYNSYM ? &dynamic
                             : section->sh_type == SHT_SYMTAB ? &all
                                                              : nullptr;
        if (table)
        {
            // In a symbol table's header, sh_link is the section number of its string table.
            if (section->sh_link >= sections.size())
                return Fail("symbol table without strings");
            table->symbols = section;
            table->strings = sections[section->sh_link];
        }
        if (section->sh_type == SHT_HASH)
            hash = section;
        // A GNU hash table would keep the hashes of the old names, as only DT_HASH is rebuilt
        // here.
        if (section->sh_type == SHT_GNU_HASH)
            return Fail("the library has a GNU hash table: link it with --hash-style=sysv");
    }
    if (!dynamic.symbols || !hash)
        return Fail("no dynamic symbols or no hash table");
    if (!RenameAliases(file, dynamic))
        return false;
    // The static symbol table is optional, as a stripped library has none.
    if (all.symbols && !RenameAliases(file, all))
        return false;
    return RebuildHash(file, dynamic, *hash);
}
} // namespace

// Exit codes: 0 for success, 1 for a file that could not be read, changed or written, 2 for wrong
// usage.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: zuna-decorate-exports LIBRARY\n");
        return 2;
    }
    const std::string path = argv[1];
    Bytes file;
    {
        // The enclosing block closes this stream before the same path is opened for writing.
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return Fail("cannot read " + path), 1;
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // All edits so far are in memory, so a refused library stays untouched on disk.
    if (!Decorate(file))
        return 1;
    // The names keep their length: the file is overwritten in place and keeps its mode.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // A failed open is caught here too: writing to a stream that is already in a failed state does
    // nothing and leaves it failed.
    if (!out)
        return Fail("cannot write " + path), 1;
    return 0;
}

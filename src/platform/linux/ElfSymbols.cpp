/*
 * Finds the name of the function that contains an address, using an ELF file's own symbol table.
 * read checks the header, loads the symbol table and the string table linked to it, and keeps the
 * functions sorted by start. functionAt searches that list and takes the name from the kept string
 * bytes, so the file is not needed after read.
 */
#include "platform/linux/ElfSymbols.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <elf.h>

namespace platform {

namespace {

// The program's own file, read only when a report asks for names: a generous bound all the same.
constexpr qint64 kMaxSectionBytes = 256 * 1024 * 1024;

template <class T>
bool readAt(QFile& file, quint64 offset, T& into)
{
    return file.seek(qint64(offset)) && file.read(reinterpret_cast<char*>(&into), sizeof into) == qint64(sizeof into);
}

QByteArray readSection(QFile& file, const Elf64_Shdr& section)
{
    // The size is only what the file claims, so it is bounded before memory is set aside for it. A
    // section too large or cut short comes back empty, which read treats as failure.
    if (section.sh_size > quint64(kMaxSectionBytes) || !file.seek(qint64(section.sh_offset)))
        return {};
    QByteArray bytes = file.read(qint64(section.sh_size));
    return bytes.size() == qint64(section.sh_size) ? bytes : QByteArray();
}

} // namespace

std::optional<ElfSymbols> ElfSymbols::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Elf64_Ehdr header {};
    // The entry size must match because the headers are read straight into Elf64_Shdr.
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (!readAt(file, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i]))
            return std::nullopt;
    }
    const auto table = std::find_if(sections.begin(), sections.end(), [](const Elf64_Shdr& s) { return s.sh_type == SHT_SYMTAB; });
    // sh_link is the index of the string table that holds the symbols' names; it is checked here
    // because it indexes sections below.
    if (table == sections.end() || table->sh_link >= sections.size() || table->sh_entsize != sizeof(Elf64_Sym))
        return std::nullopt;
    const QByteArray symbols = readSection(file, *table);
    ElfSymbols result;
    result.m_names = readSection(file, sections[table->sh_link]);
    if (symbols.isEmpty() || result.m_names.isEmpty())
        return std::nullopt;
    result.m_positionIndependent = header.e_type == ET_DYN;
    const auto count = std::size_t(symbols.size()) / sizeof(Elf64_Sym);
    for (std::size_t i = 0; i < count; ++i) {
        Elf64_Sym symbol;
        // Copied out because the byte array promises no alignment for Elf64_Sym.
        std::memcpy(&symbol, symbols.constData() + i * sizeof(Elf64_Sym), sizeof symbol);
        // A function of size 0 can hold no address, and a name offset beyond the string table
        // would make functionAt read out of bounds.
        if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_size > 0 && symbol.st_name < quint64(result.m_names.size()))
            result.m_functions.push_back({ symbol.st_value, symbol.st_size, symbol.st_name });
    }
    std::sort(result.m_functions.begin(), result.m_functions.end(),
        [](const Function& a, const Function& b) { return a.start < b.start; });
    return result;
}

QByteArray ElfSymbols::functionAt(std::uint64_t address) const
{
    // Finds the first function starting after address; the one before it is the only candidate.
    // With functions at 0x100 (size 0x20) and 0x200, address 0x110 falls in the first, while 0x130
    // lies in the gap and gives an empty name.
    auto after = std::upper_bound(m_functions.begin(), m_functions.end(), address,
        [](std::uint64_t a, const Function& f) { return a < f.start; });
    if (after == m_functions.begin())
        return {};
    const Function& f = *std::prev(after);
    if (address >= f.start + f.size)
        return {};
    return QByteArray(m_names.constData() + f.name);
}

} // namespace platform

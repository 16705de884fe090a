#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// The function names an executable keeps in its symbol table (.symtab), which the dynamic
// loader does not see: the program's own functions, its internal ones included.
class ElfSymbols {
public:
    // Those of the file at path, when it is a 64-bit ELF file that still has its symbol table.
    static std::optional<ElfSymbols> read(const QString& path);

    // The mangled name of the function holding address, counted as the file counts them (for a
    // position-independent executable, from where it was loaded); empty when none does.
    QByteArray functionAt(std::uint64_t address) const;
    // Whether its addresses are counted from where it was loaded.
    bool positionIndependent() const { return m_positionIndependent; }

private:
    struct Function {
        std::uint64_t start;
        std::uint64_t size;
        std::uint32_t name;
    };
    std::vector<Function> m_functions;
    QByteArray m_names;
    bool m_positionIndependent = false;
};

} // namespace platform

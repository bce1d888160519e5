// The PDB reader on arbitrary files: a database whose parts all lie inside the file, or EPDBError.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzFile.h"
#include "palm/kwoPalmDb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile file;
    file.Fill(data, size);
    try {
        palm::TkwoPalmDbFile db(file.Path(), 0);
        // The blocks may run over records (only the first record bounds them), the records never
        // overlap one another; every byte came from the file.
        if (static_cast<std::uint64_t>(db.AppInfo.Size()) > size ||
            static_cast<std::uint64_t>(db.SortInfo.Size()) > size)
            __builtin_trap();
        std::uint64_t total = 0;
        for (const palm::TkwoPdbRecord& record : db.Records) {
            if (record.Size < 0 || (record.Size > 0) != (record.Data != nullptr) || record.UniqueID > 0xFFFFFF)
                __builtin_trap();
            total += static_cast<std::uint64_t>(record.Size);
        }
        if (db.RecordCount() > palm::PdbMaxRecords || total > size || db.Name.size() > 32)
            __builtin_trap();
    } catch (const palm::EPDBError&) {
    }
    return 0;
}

/*
 * Repairs an armored block file in place. The file is read whole in binary, its bytes go through
 * RepairArmorText, the result is written to a work file, and the work file is moved over the
 * original. Any failure returns 0 and leaves the block file as it was; an open failure also shows
 * a box with the C library's error text.
 */
#include "pgp/pgp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "pgp/armor_rules.h"

static bool ReadWhole(FILE *file, std::string &bytes)
{
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    // fread returns 0 both at the end and on an error; ferror tells the two apart.
    return !ferror(file);
}

int RepairArmor(HWND owner, const char *blockPath)
{
    FILE *block = fopen(blockPath, "rb");
    if (!block) {
        MessageBoxA(owner, strerror(errno), blockPath, MB_OK | MB_ICONSTOP);
        return 0;
    }
    std::string bytes;
    bool readOk = ReadWhole(block, bytes);
    std::string repaired;
    if (!readOk || !RepairArmorText(bytes, repaired)) {
        fclose(block);
        return 0;
    }

    std::string workPath = WorkFilePath("temp", ".tmp");
    FILE *work = fopen(workPath.c_str(), "wb");
    if (!work) {
        // errno is saved before fclose, which may change it.
        int error = errno;
        fclose(block);
        MessageBoxA(owner, strerror(error), workPath.c_str(), MB_OK | MB_ICONSTOP);
        return 0;
    }
    bool written = fwrite(repaired.data(), 1, repaired.size(), work) == repaired.size();
    // fclose flushes the file, so its result counts toward whether the copy is whole.
    written = fclose(work) == 0 && written;
    fclose(block);
    // The block file goes only once its replacement is whole; replacing in one
    // step means a failed rename cannot lose it either.
    if (!written || !MoveFileExA(workPath.c_str(), blockPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        remove(workPath.c_str());
        return 0;
    }
    return 1;
}

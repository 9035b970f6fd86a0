// zevinf.dll as another program finds it: exports by name and by ordinal, and the
// version resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

// Each of the nine names must resolve, and to the same address as ordinals 1 to 9 in array order;
// MAKEINTRESOURCEA gives the number the form GetProcAddress takes for an ordinal.
TEST(ZevinfDll, ExportsByNameAndOrdinal)
{
    HMODULE dll = LoadLibraryA("zevinf.dll");
    ASSERT_NE(nullptr, dll);
    const char *names[] = {"WEP",         "ZEVGETORIGSIZE",  "ZEVINFCLOSE",
                           "ZEVINFFREE",  "ZEVINFREAD",      "ZEVINFOPEN",
                           "ZEVINFALLOC", "ZEVINFLASTERROR", "ZEVINFDATAEND"};
    for (int ordinal = 1; ordinal <= 9; ordinal++) {
        FARPROC byName = GetProcAddress(dll, names[ordinal - 1]);
        FARPROC byOrdinal = GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
        EXPECT_NE(nullptr, byName) << names[ordinal - 1];
        EXPECT_EQ(byName, byOrdinal) << names[ordinal - 1] << " @" << ordinal;
    }
    FreeLibrary(dll);
}

TEST(ZevinfDll, VersionResourceDescribesTheLibrary)
{
    char path[MAX_PATH];
    HMODULE dll = LoadLibraryA("zevinf.dll");
    ASSERT_NE(nullptr, dll);
    // The path comes from the module LoadLibraryA found, so the version read belongs to the same
    // DLL; the version is then read from the file, so the library can be freed first.
    ASSERT_GT(GetModuleFileNameA(dll, path, sizeof path), 0u);
    FreeLibrary(dll);
    DWORD ignored = 0, size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    std::string info(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));
    char *value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904e4\\FileDescription",
                               reinterpret_cast<void **>(&value), &length));
    EXPECT_STREQ("Unzip DLL", value);
}

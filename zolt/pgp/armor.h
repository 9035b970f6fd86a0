// Armor repair of a saved block file before PGP reads it.
#pragma once
#include <windows.h>

// 1 when the block file now holds the repaired text; 0 on failure, the block file
// then as it was (also when it holds no armor to repair).
int RepairArmor(HWND owner, const char *blockPath);

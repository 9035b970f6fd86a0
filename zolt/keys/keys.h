// Keys and recipients as the other subsystems see them: the key list, key
// management, key-server and certification requests, and section "CertKey".
#pragma once
#include <windows.h>

#include <string>

enum KeyListMode { ShowKeys = 0, SelectRecipients = 1, IdentifyOwnKey = 2, SelectDefaultRecipients = 3,
                   SelectKeyForWindow = 4 };

// Section "CertKey" has keys, in the settings file or at CertificationPath.
bool CertificationDataExists();

// Not landed yet (placeholders.cpp).
int ShowKeyList(HWND owner, int mode);
// "0x" key IDs, each followed by a blank, of the keys chosen at the last OK.
const std::string &SelectionText();
int ShowKeyManagement(HWND owner);
int ShowKeyServerSettings(HWND owner);
int ShowCertificationRequest(HWND owner);
// Key requests from the report window's "&Scan" and "&Request" buttons.
void LookForMissingKey(HWND reportWindow);
void RequestMissingKey(HWND reportWindow);

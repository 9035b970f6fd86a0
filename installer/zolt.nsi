; zolt-setup.exe: ZOLT with what it relies on, in one folder of the user's own,
; with a Start-menu entry and an uninstaller. No administrator rights are needed;
; the settings file is the program's business and stays when ZOLT is removed.
;
; makensis -DBINDIR=<folder of the built programs> -DINCDIR=<folder of zevinf.h>
;          -DOUTFILE=<installer> -DVERSION=1.6.1.6 zolt.nsi
;
; Silent use: zolt-setup.exe /S [/ZEVINF] [/D=folder]   (/D= last, unquoted)
;             uninstall.exe /S

; 64-bit like the programs it carries (and Wine prefixes here have no 32-bit side).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION
  !define VERSION "1.6.1.6"
!endif
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZOLT"

Name "ZOLT ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\ZOLT"
InstallDirRegKey HKCU "Software\ZOLT" "InstallDir"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "ZOLT"
VIAddVersionKey "FileDescription" "ZOLT setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) ZOLT developers"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\zolt.exe"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "ZOLT" SecProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${BINDIR}\zolt.exe"
  File "${BINDIR}\envrun.exe"
  File "${BINDIR}\bridge.exe"
  File "${BINDIR}\pgp.exe"
  File "${BINDIR}\bwcc.dll"
  File "${BINDIR}\Winctl.dll"
  File "${BINDIR}\sendkeys.dll"
  File "${BINDIR}\zolt.chm"
  !if /FileExists "${BINDIR}\memorize.ini"
    File "${BINDIR}\memorize.ini"
  !endif

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\ZOLT"
  CreateShortcut "$SMPROGRAMS\ZOLT\ZOLT.lnk" "$INSTDIR\zolt.exe" "" "$INSTDIR\zolt.exe" 0
  CreateShortcut "$SMPROGRAMS\ZOLT\ZOLT Help.lnk" "$INSTDIR\zolt.chm"
  CreateShortcut "$SMPROGRAMS\ZOLT\Uninstall ZOLT.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "Software\ZOLT" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "ZOLT"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTKEY}" "Publisher" "ZOLT developers"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\zolt.exe"
  WriteRegStr HKCU "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; ZOLT itself never loads it: a library for other programs, with its header.
Section /o "Decompression library (zevinf.dll, zevinf.h)" SecZevinf
  SetOutPath "$INSTDIR"
  File "${BINDIR}\zevinf.dll"
  SetOutPath "$INSTDIR\include"
  File "${INCDIR}\zevinf.h"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "ZOLT with its help, the PGP companion pgp.exe, bridge.exe, envrun.exe and the libraries ZOLT loads."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecZevinf} "The gzip and PKZIP reading library for other programs, with its C header."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ; A silent install chooses the library with /ZEVINF.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ZEVINF" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecZevinf} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

; Only what the installer put there goes: the user's own files in the folder stay.
Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\zolt.exe"
  Delete "$INSTDIR\envrun.exe"
  Delete "$INSTDIR\bridge.exe"
  Delete "$INSTDIR\pgp.exe"
  Delete "$INSTDIR\bwcc.dll"
  Delete "$INSTDIR\Winctl.dll"
  Delete "$INSTDIR\sendkeys.dll"
  Delete "$INSTDIR\zolt.chm"
  Delete "$INSTDIR\memorize.ini"
  Delete "$INSTDIR\zevinf.dll"
  Delete "$INSTDIR\include\zevinf.h"
  RMDir "$INSTDIR\include"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\ZOLT\ZOLT.lnk"
  Delete "$SMPROGRAMS\ZOLT\ZOLT Help.lnk"
  Delete "$SMPROGRAMS\ZOLT\Uninstall ZOLT.lnk"
  RMDir "$SMPROGRAMS\ZOLT"
  DeleteRegKey HKCU "${UNINSTKEY}"
  DeleteRegKey HKCU "Software\ZOLT"
SectionEnd

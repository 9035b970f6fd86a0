// Resource numbers of zolt.exe, grouped by kind. Dialog control numbers start at
// 101 within each dialog; OK is 1, Cancel 2 and Help 998.
#pragma once

// Main-window commands (menu "zolt").
#define IDM_DECRYPT          1001
// Main-window commands run from 1001 to 1040, with 1034 unnamed. The editor commands start at
// 2001, so an accelerator reaching the main window never shares a value with a main-window
// command.
#define IDM_ENCRYPT          1002
#define IDM_SIGN             1003
#define IDM_READREPLY        1004
#define IDM_NEWMESSAGE       1005
#define IDM_BROWSE           1006
#define IDM_GETKEY           1007
#define IDM_TESTSIG          1008
#define IDM_CONVENCRYPT      1009
#define IDM_CONVDECRYPT      1010
#define IDM_EOENCRYPT        1011
#define IDM_EODECRYPT        1012
#define IDM_CLEARPASS        1013
#define IDM_SYSMENU          1014
#define IDM_EXIT             1015
// IDM_TOOL1 and IDM_TOOL8 are seven apart. No name here takes 1017 to 1022, and IDM_DEFINEPROGRAMS
// sits one past IDM_TOOL8.
#define IDM_TOOL1            1016
#define IDM_TOOL8            1023
#define IDM_DEFINEPROGRAMS   1024
#define IDM_SETUP            1025
#define IDM_SELECTKEYS       1026
#define IDM_MEMORIZE         1027
#define IDM_KEYSERVER        1028
#define IDM_KEYMANAGEMENT    1029
#define IDM_CERTIFYKEY       1030
#define IDM_SHOWKEYS         1031
#define IDM_PGPOUT           1032
#define IDM_PROC             1033
#define IDM_ABOUT            1035
#define IDM_HELPCONTENTS     1036
#define IDM_HELPON           1037
#define IDM_HELPSEARCH       1038
#define IDM_HELPONHELP       1039
#define IDM_DISTRIBUTION     1040

// Editor-window commands; the main window's accelerators carry some of them.
#define IDM_ED_IMPORT        2001
#define IDM_ED_SAVE          2002
#define IDM_ED_PRINT         2003
#define IDM_ED_PRINTSETUP    2004
#define IDM_ED_SNAPSETUP     2005
#define IDM_ED_UNDO          2006
#define IDM_ED_CUT           2007
#define IDM_ED_COPY          2008
#define IDM_ED_PASTE         2009
#define IDM_ED_SELECTALL     2010
#define IDM_ED_CLEAR         2011
#define IDM_ED_FIND          2012
#define IDM_ED_FINDAGAIN     2013
#define IDM_ED_FONT          2014
#define IDM_ED_ONTOP         2015
#define IDM_ED_CONTENTS      2016
#define IDM_ED_KEYWORD       2017
#define IDM_ED_HELPON        2018
#define IDM_ED_HELPONHELP    2019

// System-menu switches.
#define IDM_SHOWMENUS        0xE000
#define IDM_SHOWBUTTONS      0xE010
#define IDM_SHOWCAPTION      0xE020

// Dialogs.
#define IDD_ABOUT            100
#define IDD_SETUP            200
#define IDD_PASSPHRASE       400
#define IDD_TOOLMAINT        500
#define IDD_KEYLIST          700
#define IDD_VIEWERR          800
#define IDD_PROCESS          900
#define IDD_FINDIT           1000
#define IDD_PRTABORT         1300
#define IDD_KEYS             1500
#define IDD_SEARCHING        1600
#define IDD_KEYMAN           1700
#define IDD_TOPTOOLBAR       1800
#define IDD_CLASSINFO        2000
#define IDD_CONVENC          2100
#define IDD_CONVDEC          2200
#define IDD_KEYSERV          2300
#define IDD_ZDEF             2400
#define IDD_CERTKEY          2500
#define IDD_SNAPIT           2700

// The same Help number serves every dialog. It lies outside each dialog's run from 101, and is
// distinct from IDOK (1) and IDCANCEL (2).
#define IDC_HELPBUTTON       998

// Setup dialog (dialog 200).
#define IDC_SETUP_EXECPATH   101
#define IDC_SETUP_BROWSE     102
#define IDC_SETUP_SEARCH     103
#define IDC_SETUP_ME         104
#define IDC_SETUP_LOOKUP     105
#define IDC_SETUP_ONTOP      106
#define IDC_SETUP_SIGN       107
#define IDC_SETUP_ASKDIST    108
#define IDC_SETUP_ASKPASS    109
#define IDC_SETUP_SHOWPASS   110
#define IDC_SETUP_DEWRAP     111
#define IDC_SETUP_DEFINE     115
#define IDC_SETUP_COLS       118
#define IDC_SETUP_PWTIMEOUT  119
#define IDC_SETUP_PWTIMEVALUE 120

// Programs dialog (dialog 500).
#define IDC_TOOL_LIST        101
#define IDC_TOOL_NAME        102
#define IDC_TOOL_COMMAND     103
#define IDC_TOOL_PARAMETERS  104
#define IDC_TOOL_DIRECTORY   105
#define IDC_TOOL_ADD         108
#define IDC_TOOL_BROWSE      109
#define IDC_TOOL_REMOVE      110
#define IDC_TOOL_MODIFY      111
#define IDC_TOOL_AUTOEXEC    112

// Search for PGP.EXE (dialog 1600).
#define IDC_SEARCH_LIST      101
#define IDC_SEARCH_STATUS    102
// This equals IDABORT from windows.h (3) rather than following the numbering from 101;
// IDC_PRTABORT_ABORT does the same.
#define IDC_SEARCH_ABORT     3

// String table.
#define IDS_READONLY         2
#define IDS_SHUTDOWN         3
#define IDS_NOCLIPBOARD      5
#define IDS_NOMEMORY         6
#define IDS_ABANDON          7
#define IDS_NOTFOUND         8
#define IDS_NORECIPIENT      9
#define IDS_NODECRYPTTEXT    10
#define IDS_SAVEPLAIN        12
#define IDS_DUPLICATE        13
#define IDS_NOMOREROOM       15
#define IDS_CANNOTCHANGE     16
#define IDS_NOTEMP           20
#define IDS_BADCOMSPEC       21
#define IDS_NOMAILER         22
#define IDS_MAILERINACTIVE   23
#define IDS_WARNING          24
#define IDS_PASSCLEARED      25
#define IDS_KEYHERE          26
#define IDS_KEYNOTFOUND      27
#define IDS_NOBRIDGE         28
#define IDS_BATCHNOTRUN      29
#define IDS_LOOKING          101
#define IDS_IDLE             102
#define IDS_REPLYING         103
#define IDS_BROWSING         104
#define IDS_NEWMESSAGE       105
#define IDS_ENCRYPTING       113
#define IDS_DECRYPTING       114
#define IDS_GATHERING        115
#define IDS_TESTINGSIG       116
#define IDS_PROCESSINGKEY    117
#define IDS_REQUOTING        118
#define IDS_WIPING           119
#define IDS_NOSELECTION      120
#define IDS_NOSIGNATURE      121

// Editor window (dialog 900) and its search (dialog 1000).
#define IDC_PROC_EDIT        102
#define IDC_PROC_PRINTING    103
#define IDC_PROC_COUNT       104
#define IDC_PROC_SNAP        105
#define IDC_FIND_TEXT        101

// Report window (dialog 800).
#define IDC_REPORT_SCAN      101
#define IDC_REPORT_TEXT      102
#define IDC_REPORT_REQUEST   103
#define IDC_REPORT_ICON      124

// Passphrase dialog (400).
#define IDC_PASS_NOSIG       101
#define IDC_PASS_EDIT        102
#define IDC_PASS_KEYS        103
#define IDC_PASS_CLEAR       104
#define IDC_PASS_FRAME       116
#define IDC_PASS_KEYLABEL    123

// Key selection (700).
#define IDC_KEYLIST_LIST     101
#define IDC_KEYLIST_SEARCH   102
#define IDC_KEYLIST_COUNT    103

// Conventional passphrases (2100, 2200).
#define IDC_CONV_PASS        101
#define IDC_CONV_CONFIRM     102

// Cut/Paste conventions (dialog 1500): the method buttons carry the method values.
#define IDC_KEYS_MESSAGES    101
#define IDC_KEYS_CAPTURE     102
#define IDC_KEYS_KEYSTROKES  103
#define IDC_KEYS_COPY        104
#define IDC_KEYS_CUT         105
#define IDC_KEYS_PASTE       106
#define IDC_KEYS_SELECTALL   107
#define IDC_KEYS_SELKEYS     108
#define IDC_KEYS_MEMORIZE    109

// Store Keystrokes by Class (dialog 2000).
#define IDC_CLASS_MESSAGES   101
#define IDC_CLASS_CAPTURE    102
#define IDC_CLASS_KEYSTROKES 103
#define IDC_CLASS_COPY       104
#define IDC_CLASS_CUT        105
#define IDC_CLASS_PASTE      106
#define IDC_CLASS_SELECTALL  107
#define IDC_CLASS_SELKEYS    108
#define IDC_CLASS_LIST       109
#define IDC_CLASS_NAME       110
#define IDC_CLASS_READONLY   111
#define IDC_CLASS_ADD        113
#define IDC_CLASS_DEL        114

// Toolbar (dialog 1800), in the template's order of x positions.
#define IDC_TB_ENC           101
#define IDC_TB_DEC           102
#define IDC_TB_SIGN          103
#define IDC_TB_GETKEY        104
#define IDC_TB_MAINT         105
#define IDC_TB_BROWSE        106
#define IDC_TB_REPLY         107
#define IDC_TB_NEW           108
#define IDC_TB_PROGS         109
#define IDC_TB_OPTS          110
#define IDC_TB_HELP          111
#define IDC_TB_EXIT          112
#define IDC_TB_SYS           113
#define IDC_TB_CENC          114
#define IDC_TB_CDEC          115
#define IDC_TB_EOENC         116
#define IDC_TB_EODEC         117
#define IDC_TB_TESTSIG       118
#define IDC_TB_SELECT        119

// Zone Definition (dialog 2400): the function buttons carry the zone types.
#define IDC_ZDEF_DESC        101
#define IDC_ZDEF_ENCRYPT     102
#define IDC_ZDEF_ENCSIGN     103
#define IDC_ZDEF_DECRYPT     104
#define IDC_ZDEF_CLEARSIGN   105
#define IDC_ZDEF_SIGN        106
#define IDC_ZDEF_DETACHED    107
#define IDC_ZDEF_VIEW        108
#define IDC_ZDEF_EYESONLY    109
#define IDC_ZDEF_ARMORONLY   110
#define IDC_ZDEF_WIPE        111
#define IDC_ZDEF_ARMOR       112
#define IDC_ZDEF_OUTDIR      113
#define IDC_ZDEF_CONVENC     114
#define IDC_ZDEF_CONVDEC     115
// Key management (dialog 1700).
#define IDC_KEYMAN_FRAGMENT  101
#define IDC_KEYMAN_LIST      102
#define IDC_KEYMAN_SIGN      103
#define IDC_KEYMAN_REMOVE    104
#define IDC_KEYMAN_CERTSIGS  105
#define IDC_KEYMAN_SHOWSIGS  106
#define IDC_KEYMAN_FINGER    107
#define IDC_KEYMAN_MAKEKEY   108
#define IDS_FRAGMENTTOOLONG  1701
#define IDS_NOPUBRING        1702
#define IDS_EMPTYPUBRING     1703
#define IDS_NOPGPFORKEY      1704

// Key-server settings (dialog 2300).
#define IDC_KEYSERV_MAILER   101
#define IDC_KEYSERV_MACRO    102
#define IDC_KEYSERV_ATTPATH  103
#define IDC_KEYSERV_AUTODEL  104

// Certification request (dialog 2500): the form's fields and labels; the pairs
// follow the keys Line1 to Line8.
#define IDC_CERT_FIELD5      101
#define IDC_CERT_FIELD1      102
#define IDC_CERT_FIELD2      103
#define IDC_CERT_FIELD3      104
#define IDC_CERT_FIELD4      105
#define IDC_CERT_LABEL6      106
#define IDC_CERT_LABEL5      107
#define IDC_CERT_FIELD6      108
#define IDC_CERT_LABEL7      109
#define IDC_CERT_FIELD7      110
#define IDC_CERT_LABEL8      111
#define IDC_CERT_FIELD8      112
#define IDC_CERT_LABEL2      121
#define IDC_CERT_LABEL3      122
#define IDC_CERT_LABEL4      125
#define IDC_CERT_LABEL1      129

// Print abort dialog (1300) and Snap Setup (2700).
#define IDC_PRTABORT_LABEL   123
#define IDC_PRTABORT_PROGRESS 126
#define IDC_PRTABORT_ABORT   3
#define IDC_SNAP_FILE        101
#define IDC_SNAP_COMMAND     102
#define IDC_SNAP_SYNC        103

// Private window messages.
#define WM_CANCELWAIT        1525
#define WM_TOOLBARREFRESH    1526
#define WM_REINITIALIZE      1527

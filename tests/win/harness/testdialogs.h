/*
 * Numeric identifiers for three test dialogs (9100 to 9102) and six controls (101 to 106).
 */
#pragma once
#define IDD_TEST_FIELDS   9100
#define IDD_TEST_BROKEN   9101
#define IDD_TEST_BAR      9102
#define IDC_TEST_EDIT     101
#define IDC_TEST_CHECK    102
#define IDC_TEST_RADIO1   103
#define IDC_TEST_RADIO2   104
#define IDC_TEST_RADIO3   105
#define IDC_TEST_LIST     106

// Control ids of the test dialogs (otdlgtest.dll), shared by the resource
// script and the tests that drive the dialogs.
#pragma once

#define IDD_SETTINGS 100
#define IDD_LAYOUT_PAGE 101
#define IDD_PAPER_PAGE 102

#define IDC_STATIC -1
#define IDC_DUPLEX 1001
#define IDC_STAPLE 1002
#define IDC_ORIENT_GROUP 1003
#define IDC_PORTRAIT 1004
#define IDC_LANDSCAPE 1005
#define IDC_PAPER 1006
#define IDC_COPIES 1007
#define IDC_BINS 1008
#define IDC_DENSITY 1009
#define IDC_SPIN 1010

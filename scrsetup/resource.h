// Resource ids of Lumisetter, shared by the program and its resource script.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_LUMISETTER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_PROGRESS 1000
#define IDC_REMOVE 1001
// The About item of the system menu. System commands keep their low four
// bits for the system, so the id is a multiple of 16 below 0xF000.
#define IDM_ABOUTBOX 0x0010

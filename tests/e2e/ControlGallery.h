// Resource ids of the control gallery, the small program that shows one button of each kind of the
// control library and the question dialog with its "Do not show this message again" box.
#ifndef TARNWICK_TESTS_E2E_CONTROLGALLERY_H
#define TARNWICK_TESTS_E2E_CONTROLGALLERY_H

#define IDD_BUTTON_GALLERY 910
#define IDC_GALLERY_THEMED 911         // CButtonVE on an owner-drawn BUTTON
#define IDC_GALLERY_WINDOW 912         // a "CButtonVE2" window
#define IDC_GALLERY_DISABLED 913       // a disabled "CButtonVE2" window
#define IDC_GALLERY_IMAGE 914          // CButtonVE_Image on an owner-drawn BS_BITMAP BUTTON
#define IDC_GALLERY_WINDOW_IMAGE 915   // a "CButtonVE2_Image" window
#define IDC_GALLERY_MENU 916           // a "CButtonVE2_Menu" window
#define IDC_GALLERY_TASK 917           // CButtonVE_Task on an owner-drawn BUTTON
#define IDC_GALLERY_WINDOW_TASK 918    // a "CButtonVE2_Task" window

// Questions the button gallery answers (sent to its dialog), so that a test waits for what its buttons
// count rather than for time: whether the button of control id wParam is hot (1) or not (0), and how many
// ticks of its 50 ms timer (the hot poll and the fades' steps) it has handled.
#define GALLERY_BUTTON_HOT (WM_APP + 1)
#define GALLERY_BUTTON_TICKS (WM_APP + 2)

// The gallery's window caption.
#define GALLERY_CAPTION "Tarnwick controls"

#endif

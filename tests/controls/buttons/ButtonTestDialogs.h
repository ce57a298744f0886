// Resource ids of the control tests' own dialog (apart from the program's ids).
#ifndef TARNWICK_TESTS_CONTROLS_BUTTONTESTDIALOGS_H
#define TARNWICK_TESTS_CONTROLS_BUTTONTESTDIALOGS_H

#define IDD_BUTTON_TEST 900
#define IDC_CONTROL_BUTTON 901   // owner-drawn BUTTON: CButtonVE
#define IDC_ATTACHED_BUTTON 902  // push BUTTON: CButtonVE2 attached
#define IDC_OWN_CLASS_BUTTON 903 // a window of class "CButtonVE2": its object comes with it
#define IDC_OWN_TASK_BUTTON 904  // a window of class "CButtonVE2_Task"
#define IDC_OWN_MENU_BUTTON 905  // a window of class "CButtonVE2_Menu"

#endif

// Resource ids of the program: dialog templates and their controls, icons, bitmaps, menus and strings.
// Shared by the .rc script and the code (plain #defines so that the resource compiler reads it too).
#ifndef TARNWICK_RESOURCES_RESOURCE_H
#define TARNWICK_RESOURCES_RESOURCE_H

// Icons
#define IDI_TARNWICK 128        // the program's icon: window, notification area
#define IDI_TASK_WARNING 139        // the question dialog's warning
#define IDI_STATUS 145          // the main window's status banner
#define IDI_POWER_MONITOR 154   // the Overview page's power monitor row
#define IDI_CONFIGURE 156       // the Overview page's manual configuration row
#define IDI_RESTORE 186         // the Overview page's restore-defaults row

// Bitmaps
#define IDB_LOGO 130            // the logo band of the main window
#define IDB_COMMAND_ARROW 166   // command-link arrow (14 x 14, magenta background)
#define IDB_COMMAND_ARROW_HOT 167

// Main window (dialog 102)
#define IDD_TARNWICK_DIALOG 102
#define IDC_LOGO 1002
#define IDC_STATUS_ICON 1014
#define IDC_STATUS_TEXT 1072

// Overview page of the main property sheet (dialog 129)
#define IDD_OVERVIEW 129
#define IDC_OVERVIEW_STATUS 1004
#define IDC_OVERVIEW_HEADER_BOTTOM 1005
#define IDC_RUN_VOLTAGE_WIZARD 1054
#define IDC_SWITCH_MANAGEMENT 1055
#define IDC_SWITCH_THROTTLING 1056
#define IDC_EDIT_PER_APP 1057
#define IDC_LAUNCH_POWER_MONITOR 1087
#define IDC_POWER_MONITOR_ICON 1088
#define IDC_RUN_POWER_WIZARD 1089
#define IDC_CONFIGURE_PROFILES 1091
#define IDC_CONFIGURE_ICON 1092
#define IDC_RESTORE_DEFAULTS 1093
#define IDC_RESTORE_ICON 1094
#define IDC_PER_APP_VALUE 1131
#define IDC_THROTTLING_VALUE 1132
#define IDC_MANAGEMENT_VALUE 1133
#define IDC_UNDERVOLT_VALUE 1134
#define IDC_POWER_MONITOR_TEXT 1136
#define IDC_CONFIGURE_TEXT 1138
#define IDC_RESTORE_TEXT 1139
#define IDC_MANAGEMENT_LABEL 1140
#define IDC_UNDERVOLT_LABEL 1141
#define IDC_THROTTLING_LABEL 1142
#define IDC_PER_APP_LABEL 1143

// Task dialog of the questions (dialog 165)
#define IDD_TASKDIALOG 165
#define IDC_TASK_FIRST_COMMAND 1026
#define IDC_TASK_SECOND_COMMAND 1027
#define IDC_TASK_SEPARATOR 1029
#define IDC_TASK_INSTRUCTION 1030
#define IDC_TASK_QUESTION 1031
#define IDC_TASK_DONT_SHOW 1034
#define IDC_TASK_CONTENT 1121
#define IDC_TASK_ICON 1130

// Scrollable chart window: constructed with template 163, created from the child template 169
#define IDD_SCROLLABLE_GRAPH_BASE 163
#define IDD_SCROLLABLE_GRAPH 169

// Strings
#define IDS_ABOUTBOX 101
#define IDS_DONT_SHOW_AGAIN 140
#define IDS_IMPORTANT_WARNING 141
#define IDS_OFF 170
#define IDS_ON 171
#define IDS_HARDWARE_CHANGED 178
#define IDS_HARDWARE_CHANGED_CAPTION 179
#define IDS_CRASH_CONTENT 180
#define IDS_CRASH_QUESTION 181
#define IDS_RESET_CONFIGURATION 182
#define IDS_KEEP_CONFIGURATION 183
#define IDS_CRASH_CAPTION 184
#define IDS_OTHER_VERSION 185
#define IDS_CONFIG_LOAD_ERROR 186
#define IDS_OTHER_CPU 187
#define IDS_CONFIG_CORRUPTED 188
#define IDS_MANAGING 198
#define IDS_NOT_MANAGING 199
#define IDS_TRAY_TIP 202
#define IDS_VOLTAGE_TEST_CORRUPTED 203
#define IDS_VOLTAGE_CRASH_CONTENT 204
#define IDS_VOLTAGE_RESUME_QUESTION 205
#define IDS_FAILED_VOLTAGE_TEST 206
#define IDS_CONTINUE_VOLTAGE_TEST 207
#define IDS_STOP_VOLTAGE_TEST 208
#define IDS_ENABLE_MANAGEMENT 220
#define IDS_DISABLE_MANAGEMENT 221
#define IDS_ENABLE_THROTTLING 226
#define IDS_DISABLE_THROTTLING 227

// ---- The voltage test dialog, the stop dialog and the voltage optimization wizard
#define IDI_FINISHED 138        // the wizard's finish page
#define IDI_WIZARD 159          // the wizards' window icon
#define IDI_VOLTAGE 164         // the voltage tests' header

// Voltage test dialog (dialog 151)
#define IDD_VOLTAGE_TEST 151
#define IDC_VTEST_TITLE 1012
#define IDC_VTEST_HEADER_ICON 1013
#define IDC_VTEST_WARNING 1014
#define IDC_VTEST_ELAPSED_LABEL 1015
#define IDC_VTEST_PROGRESS_LABEL 1016
#define IDC_VTEST_TESTING_LABEL 1017
#define IDC_VTEST_RESULT_LABEL 1018
#define IDC_VTEST_ELAPSED 1019
#define IDC_VTEST_WARNING_ICON 1020
#define IDC_VTEST_LOWER_PART 1035     // invisible: the dialog is cut off at its top until the first test
#define IDC_VTEST_TEMPERATURE_LABEL 1089
#define IDC_VTEST_STATE 1090
#define IDC_VTEST_START 1091
#define IDC_VTEST_BOTTOM 1092         // invisible: the dialog's bottom once enlarged
#define IDC_VTEST_GRAPH 1093          // the temperature graph's place
#define IDC_VTEST_RESULT 1094
#define IDC_VTEST_DURATION 1095
#define IDC_VTEST_PROGRESS 1096
#define IDC_VTEST_RANGE 1097

// Stop dialog (dialog 170)
#define IDD_STOP_DIALOG 170
#define IDC_STOP_TEXT 1125

// Strings of the voltage tests
#define IDS_SHORT_TEST 107
#define IDS_STANDARD_TEST 108
#define IDS_LONG_TEST 109
#define IDS_ULTRA_SAFE_TEST 110
#define IDS_TEST_FAILED 111
#define IDS_TEST_PASSED 112
#define IDS_VOLTAGE_TEST_TITLE 195
#define IDS_OVERHEAT 224
#define IDS_OVERHEAT_CAPTION 225

// Voltage optimization wizard: intro page (dialog 166), run page (dialog 167), finish page (dialog 168)
#define IDD_VWIZ_INTRO 166
#define IDC_VWIZ_HEADER_ICON 1004
#define IDC_VWIZ_QUESTION 1011
#define IDC_VWIZ_WARNING_ICON 1014
#define IDC_VWIZ_WARNING 1015
#define IDC_VWIZ_BRIEF 7014
#define IDC_VWIZ_STANDARD 7015
#define IDC_VWIZ_ULTRA_SAFE 7016
#define IDD_VWIZ_RUN 167
#define IDC_VRUN_RESULTS 1008
#define IDC_VRUN_VIEW_LOG 1009
#define IDC_VRUN_PROGRESS_LABEL 1016
#define IDC_VRUN_ELAPSED_LABEL 1017
#define IDC_VRUN_TESTING_LABEL 1018
#define IDC_VRUN_ELAPSED 1019
#define IDC_VRUN_TEMPERATURE_LABEL 1089
#define IDC_VRUN_ACTIVITY 1090
#define IDC_VRUN_STABLE_LABEL 1092
#define IDC_VRUN_GRAPH 1093
#define IDC_VRUN_PROGRESS 1096
#define IDC_VRUN_RANGE 1097
#define IDD_VWIZ_FINISH 168
#define IDC_VFIN_RESULTS 1008
#define IDC_VFIN_ICON 1004
#define IDC_VFIN_LIST_LABEL 1011
#define IDC_VFIN_CHART_LABEL 1012
#define IDC_VFIN_TOP_LINE 1013
#define IDC_VFIN_CHART_PLACE 1124

// Strings of the voltage optimization wizard
#define IDS_AUTOMATIC_OPTIMIZATION 144
#define IDS_STRESS_TESTING_FID 156
#define IDS_TESTING_IN_PROGRESS 157
#define IDS_TESTING_DONE 158
#define IDS_OPTIMIZATION_FINISHED 161
#define IDS_TESTING_TEST_OF 162
#define IDS_WIZARD_WARNING 163
#define IDS_BRIEF_TEST 164
#define IDS_STANDARD_LENGTH_TEST 165
#define IDS_ULTRA_SAFE_LENGTH_TEST 166
#define IDS_VOLTAGE_WIZARD 167
#define IDS_OPTIMIZATION_SUCCEEDED 218
#define IDS_OPTIMIZATION_FOUND_NOTHING 219

#endif

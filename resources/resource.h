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
#define IDI_BATTERY 147         // the profile choice on battery
#define IDI_AC_POWER 148        // the profile choice on AC power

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

// End-user agreement (dialog 185) and important notice (dialog 196), each a document of type "RTF"
#define IDD_EULA 185
#define IDD_IMPORTANT_NOTICE 196
#define IDI_NOTICE 197          // the notice's warning icon
#define IDR_NOTICE_RTF 198
#define IDR_EULA_RTF 199
#define IDC_NOTICE_ICON 1151
#define IDC_NOTICE_HEADING 1152
#define IDC_DOCUMENT_VIEW 8888  // the rich edit control that shows the document

// Power monitor: menu 190 and its commands, the four pages' templates and their controls
#define IDR_POWER_MONITOR_MENU 190
#define ID_EXIT_POWER_MONITOR 32777
#define ID_ALWAYS_ON_TOP 32778
#define IDD_POWER_CPU_PAGE 139
#define IDD_APP_POWER_PAGE 140
#define IDD_CPU_POWER_STATES_PAGE 141
#define IDD_ACPI_STATES_PAGE 152
#define IDS_ACPI_EXPLANATION 113
#define IDS_FILE_SAVE_ERROR 128
#define IDC_USAGE_CHART_BOX 1021
#define IDC_VOLTAGE_CHART_BOX 1022
#define IDC_MULTIPLIER_CHART_BOX 1023
#define IDC_TEMPERATURE_CHART_BOX 1024
#define IDC_LOAD_HISTORY_BOX 1025
#define IDC_FREQUENCY_HISTORY_BOX 1026
#define IDC_VOLTAGE_HISTORY_BOX 1027
#define IDC_TEMPERATURE_HISTORY_BOX 1028
#define IDC_PROCESS_LIST 1008
#define IDC_PSTATE_LIST 1008
#define IDC_EXPORT 1009
#define IDC_RESET_TIMES 1097
#define IDC_ACPI_HEADER 1085
#define IDC_ACPI_LIST 1098
#define IDC_ACPI_EXPLANATION 1099

// Profiles page of the main property sheet (dialog 143)
#define IDD_PROFILES 143
#define IDC_BATTERY_ICON 1032
#define IDC_AC_ICON 1033
#define IDC_ALLOW_PER_APP 1034
#define IDC_ON_BATTERY_LABEL 1042
#define IDC_ON_AC_LABEL 1043
#define IDC_PROFILE_LABEL 1044
#define IDC_PROFILES_EDIT_PER_APP 1046
#define IDC_PROFILES_TITLE 1070
#define IDC_PROFILES_EXPLANATION 1144
#define IDC_BATTERY_PROFILE 1113
#define IDC_AC_PROFILE 1114
#define IDS_PROFILES_HELP 103
#define IDS_NO_MANAGEMENT 132
#define IDS_EXTREME_POWER_SAVER 133
#define IDS_BALANCED 134
#define IDS_HIGH_PERFORMANCE 135
#define IDS_CUSTOM 136

// Per-application policies page of the main property sheet (dialog 150)
#define IDD_PER_APP_POLICIES 150
#define IDC_APP_BATTERY_PROFILE 1006
#define IDC_APP_AC_PROFILE 1008
#define IDC_ADD_APPLICATION 1010
#define IDC_DELETE_APPLICATION 1011
#define IDC_APPLICATION_UP 1012
#define IDC_APPLICATION_DOWN 1013
#define IDC_PER_APP_EDIT_LABEL 1077
#define IDC_APPLICATION_LIST 1078
#define IDC_PER_APP_EXPLANATION 1145
#define IDS_NOT_EXECUTABLE 168
#define IDS_ALREADY_LISTED 169

#endif

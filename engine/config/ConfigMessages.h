// What the configuration store tells and asks the user: string-table ids of the texts, captions, icons and
// the buttons of its two questions. The message box and the question dialog of the user interface show
// them; the store only names them.
#ifndef TARNWICK_ENGINE_CONFIG_CONFIGMESSAGES_H
#define TARNWICK_ENGINE_CONFIG_CONFIGMESSAGES_H

#include "resources/resource.h"

enum class MessageIcon { Information, Error };

struct ConfigMessage {
    int textId;
    int captionId;
    MessageIcon icon;
};

// "Your computer hardware configuration has been changed\n...", caption "Hardware Changed".
constexpr ConfigMessage kHardwareChangedMessage = {IDS_HARDWARE_CHANGED, IDS_HARDWARE_CHANGED_CAPTION,
                                                   MessageIcon::Information};
// "It appears that configuration data has been created by different version of Tarnwick, ...", caption
// "Configuration Load Error".
constexpr ConfigMessage kOtherVersionMessage = {IDS_OTHER_VERSION, IDS_CONFIG_LOAD_ERROR, MessageIcon::Error};
// "Configuration Data Invalid\nConfiguration data for Tarnwick is for a different CPU. ...".
constexpr ConfigMessage kOtherCpuMessage = {IDS_OTHER_CPU, IDS_CONFIG_LOAD_ERROR, MessageIcon::Error};
// "Configuration Data Corrupted\nIt appears that the stored configuration data is corrupted. ...".
constexpr ConfigMessage kCorruptedMessage = {IDS_CONFIG_CORRUPTED, IDS_CONFIG_LOAD_ERROR, MessageIcon::Error};
// "Unfortunately, data from the last voltage test session appears to be corrupted. ...".
constexpr ConfigMessage kVoltageTestCorruptedMessage = {IDS_VOLTAGE_TEST_CORRUPTED, IDS_CONFIG_LOAD_ERROR,
                                                        MessageIcon::Error};

// A two-choice question: the answer is 0 for the first button, 1 for the second and 2 when the dialog was
// closed with Esc or the close box. These questions remember no answer and hide "Do not show this
// message again".
struct ConfigQuestion {
    int captionId;
    int instructionId;
    int contentId;
    int questionId;
    int firstButtonId;
    int secondButtonId;
};

constexpr int kAnswerFirst = 0;
constexpr int kAnswerSecond = 1;
constexpr int kAnswerClosed = 2;

// After a crash without a voltage test: "Application crash detected" / "Important Warning" / the crash text
// / "Do you want to revert CPU configuration to default?" / "&Yes\nReset the configuration to default" /
// "&No\nKeep the current configuration". Only the second button keeps (loads) the configuration.
constexpr ConfigQuestion kCrashQuestion = {IDS_CRASH_CAPTION,  IDS_IMPORTANT_WARNING,   IDS_CRASH_CONTENT,
                                           IDS_CRASH_QUESTION, IDS_RESET_CONFIGURATION, IDS_KEEP_CONFIGURATION};
// After a crash during a voltage test: "Application crash detected" / "Failed Voltage Test" / the crash
// text / "Do you want to resume the voltage test?" / "&Yes\nContinue the voltage test" / "&No\nDo not
// continue the test and delete saved test data". Only the first button resumes.
constexpr ConfigQuestion kResumeQuestion = {IDS_CRASH_CAPTION,           IDS_FAILED_VOLTAGE_TEST,
                                            IDS_VOLTAGE_CRASH_CONTENT,   IDS_VOLTAGE_RESUME_QUESTION,
                                            IDS_CONTINUE_VOLTAGE_TEST,   IDS_STOP_VOLTAGE_TEST};

#endif

// What the configuration store tells and asks the user: string-table ids of the texts, captions, icons and
// the buttons of its two questions. The message box and the question dialog of the user interface show
// them; the store only names them.
#ifndef TARNWICK_ENGINE_CONFIG_CONFIGMESSAGES_H
#define TARNWICK_ENGINE_CONFIG_CONFIGMESSAGES_H

enum class MessageIcon { Information, Error };

struct ConfigMessage {
    int textId;
    int captionId;
    MessageIcon icon;
};

// 178 "Your computer hardware configuration has been changed\n...", caption 179 "Hardware Changed".
constexpr ConfigMessage kHardwareChangedMessage = {178, 179, MessageIcon::Information};
// 185 "It appears that configuration data has been created by different version of Tarnwick, ...",
// caption 186 "Configuration Load Error".
constexpr ConfigMessage kOtherVersionMessage = {185, 186, MessageIcon::Error};
// 187 "Configuration Data Invalid\nConfiguration data for Tarnwick is for a different CPU. ...".
constexpr ConfigMessage kOtherCpuMessage = {187, 186, MessageIcon::Error};
// 188 "Configuration Data Corrupted\nIt appears that the stored configuration data is corrupted. ...".
constexpr ConfigMessage kCorruptedMessage = {188, 186, MessageIcon::Error};
// 203 "Unfortunately, data from the last voltage test session appears to be corrupted. ...".
constexpr ConfigMessage kVoltageTestCorruptedMessage = {203, 186, MessageIcon::Error};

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

// After a crash without a voltage test: "Application crash detected" / "Important Warning" / 180 / "Do you
// want to revert CPU configuration to default?" / "&Yes\nReset the configuration to default" / "&No\nKeep
// the current configuration". Only the second button keeps (loads) the configuration.
constexpr ConfigQuestion kCrashQuestion = {184, 141, 180, 181, 182, 183};
// After a crash during a voltage test: "Application crash detected" / "Failed Voltage Test" / 204 / "Do
// you want to resume the voltage test?" / "&Yes\nContinue the voltage test" / "&No\nDo not continue the
// test and delete saved test data". Only the first button resumes.
constexpr ConfigQuestion kResumeQuestion = {184, 206, 204, 205, 207, 208};

#endif

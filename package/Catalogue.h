#pragma once
// The numbered message catalogues of the installer and the uninstaller: for a
// number and an argument, the caption, the text (code page 1252 bytes, line
// breaks LF CR), the buttons, the icon and the default button of the message box.
#include <string>

namespace zpkg {

enum class TButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TIcon { None, Error, Warning, Question, Information };

struct TMessageSpec {
    std::string Caption;
    std::string Text;
    TButtons Buttons = TButtons::Ok;
    TIcon Icon = TIcon::None;
    int DefaultButton = 1;  // 1 = first button of the set, 2 = second
    bool InTable = true;
};

// The values a message box returns, as callers compare them.
enum TAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

// The message, the same number in both catalogues, for a program that could
// not be started, by the system's error code: not found 19, access denied
// 21, too little memory 18, bad format 20, anything else 6.
unsigned StartFailureMessage(int errorCode);

TMessageSpec InstallerMessage(unsigned number, const std::string& arg);
TMessageSpec UninstallerMessage(unsigned number, const std::string& arg);

} // namespace zpkg

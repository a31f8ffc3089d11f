// Every text the program shows, in one place.
#pragma once

#include <wintypes.h>

namespace msg {

inline constexpr WCHAR kOsTooOld[] = TEXT("This application only works on Windows Mobile 5.0 and above.");
inline constexpr WCHAR kInvalidFields[] = TEXT("Invalid text found in at least one of the fields.");
inline constexpr WCHAR kRemapLeftFailed[] = TEXT("Failed to remap left softkey.");
inline constexpr WCHAR kRemapRightFailed[] = TEXT("Failed to remap right softkey.");
inline constexpr WCHAR kRemapLeftDone[] = TEXT("Left softkey has been remapped successfully.");
inline constexpr WCHAR kRemapRightDone[] = TEXT("Right softkey has been remapped successfully.");
inline constexpr WCHAR kConfirmReset[] = TEXT("Confirm reset both softkeys to default?");
inline constexpr WCHAR kResetDone[] = TEXT("Softkeys have been reset successfully.");
inline constexpr WCHAR kOfferRestart[] = TEXT("Soft reset now to activate the changes?");
inline constexpr WCHAR kShortcutAdded[] = TEXT("Shortcut Added successfully");

// The About box: "Version " and the version text, then these two lines.
inline constexpr WCHAR kAboutVersion[] = TEXT("Version ");
inline constexpr WCHAR kAboutDeveloper[] = TEXT("Developed by the Quendar developers");
inline constexpr WCHAR kAboutAddress[] = TEXT("http://quendar.example.org");

// Message box kinds. An Error box names no icon: the class library adds the
// exclamation mark.
inline constexpr UINT kError = 0x00;        // MB_OK
inline constexpr UINT kInformation = 0x40;  // MB_ICONINFORMATION
inline constexpr UINT kQuestion = 0x24;     // MB_YESNO | MB_ICONQUESTION

}  // namespace msg

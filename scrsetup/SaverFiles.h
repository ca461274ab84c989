#pragma once
// The screen saver's seven files and the steps that move one of them: what
// the installer dialog does for each file, without its windows.
#include <array>
#include <string>

// Every loop over the saver walks them in this order.
inline constexpr std::array<const char*, 7> kSaverFiles = {
    "nodewisp.scr", "pic00.bmp", "pic01.bmp", "pic02.bmp", "pic03.bmp", "pic04.bmp", "pic05.bmp",
};

// The Windows directory (asked with a 512-character buffer), or empty when the
// system cannot name it in code page 1252.
std::string WindowsDirectory();
// windowsDir + "\" + name; empty when windowsDir is, so that opening, creating
// or deleting it fails instead of landing in the root of the current drive.
std::string WindowsDirPath(const std::string& windowsDir, const std::string& name);

// Whether any of the seven files opens for reading in the Windows directory.
bool SaverInstalled(const std::string& windowsDir);

enum class TCopyResult { Copied, SourceOpenFailed, DestinationCreateFailed, ReadFailed, WriteFailed };

// Copies source to destination through CBufferedFile: open the source, create
// the destination (overwriting it), read the whole source into one buffer,
// write it out, close both. The first failure stops the copy; the destination
// is left as far as it got.
TCopyResult CopySaverFile(const std::string& source, const std::string& destination);

// One of seven equal steps to a full bar of 0 to 100.
inline constexpr float kProgressStep = 14.285714f;
// value + kProgressStep in single precision, so that the seventh step lands
// on exactly 100 (the bar's positions are 14, 28, 42, 57, 71, 85 and 100).
float AddProgressStep(float value);

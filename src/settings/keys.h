// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>

#include <limits>

// Every section, key, file name and default of the settings file.
namespace lanvik::settings {

inline constexpr QStringView kIniFileName = u"LANVIK.INI";
inline constexpr QStringView kOutFileName = u"LVKTMP.TXT";
inline constexpr QStringView kErrFileName = u"LVKERR.TXT";
inline constexpr QStringView kDefaultEditor = u"NOTEPAD.EXE";

// The program-wide section; every executable has a section named by its executable text.
inline constexpr QStringView kCommon = u"COMMON";

namespace key {
// COMMON: the main window's geometry in twips, stored bare.
inline constexpr QStringView kTop = u"TOP";
inline constexpr QStringView kLeft = u"LEFT";
inline constexpr QStringView kWidth = u"WIDTH";
// COMMON: the result files and the editor that shows them, stored in quotes.
inline constexpr QStringView kOutFile = u"OUTFILE";
inline constexpr QStringView kErrFile = u"ERRFILE";
inline constexpr QStringView kEditor = u"EDITOR";
// An executable's section: its picker folder and its five box states, in quotes.
inline constexpr QStringView kOptDir = u"OPTDIR";
inline constexpr QStringView kDos = u"DOS";
inline constexpr QStringView kStdOut = u"STDOUT";
inline constexpr QStringView kStdErr = u"STDERR";
inline constexpr QStringView kView = u"VIEW";
inline constexpr QStringView kLfn = u"LFN";
}  // namespace key

// First start writes these geometry values.
inline constexpr QStringView kFirstTop = u"0";
inline constexpr QStringView kFirstLeft = u"0";
inline constexpr QStringView kFirstWidth = u"4140";
inline constexpr QStringView kGeometryDefault = u"0";

// The executable list keeps keys "00" to "99" and stores positions 0 to 98; an option history
// keeps keys "00" to "20" and stores positions 0 to 19.
inline constexpr int kExecKeysRead = 100;
inline constexpr int kExecPositionsStored = 99;
inline constexpr int kOptionKeysRead = 21;
inline constexpr int kOptionPositionsStored = 20;

// The program's reads of its own keys take the whole value, however long: a history entry or a
// path cut short would run or name something else. The three geometry reads pass 10 (at most 9
// characters).
inline constexpr int kReadSize = std::numeric_limits<int>::max();
inline constexpr int kGeometryReadSize = 10;

}  // namespace lanvik::settings

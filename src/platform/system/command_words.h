// SPDX-License-Identifier: MIT
#pragma once

// The words of a command text, as a shell splits them without expanding anything, and the
// quoting that gives a word back whole.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace lanvik::platform {

// Why a command line could not be split into words.
enum class SplitFault { None, QuoteLeftOpen, BackslashAtEnd };

// How the command line of a launch becomes a program and its arguments.
struct CommandWords {
  QStringList words;
  SplitFault fault = SplitFault::None;
  QChar openQuote = {};       // the quote left open
  bool throughShell = false;  // the words are /bin/sh -c and the rest of the line
  QString line = {};          // the line that was split, as a message names it
};
// The words of a command line as a shell splits them, expanding nothing: blanks separate words,
// single quotes keep every character, a backslash keeps the next one, and double quotes keep
// every character but the closing quote. Between double quotes a backslash is an ordinary
// character, as earlier versions read double-quoted text ("C:\TOOLS\" is that folder), and a
// "#" is an ordinary character anywhere, since a run's line holds no comments.
[[nodiscard]] CommandWords SplitCommandLine(const QString& commandLine);
// Whether a command line's program is NOTEPAD.EXE, which the desktop's opener (xdg-open)
// stands in for: no program of that name is installed.
[[nodiscard]] bool OpensWithTheDesktop(const QString& commandLine);
// The words of a text by that rule alone, before a COMMAND.COM line or the Windows editor is
// given its meaning here: what the words of a command text are wherever they are read.
[[nodiscard]] CommandWords ShellWords(const QString& text);

// The words a launch runs. The command text (a program, with any arguments written with it) and
// the options' text are one line, a blank between them, split once as SplitCommandLine says:
// a quote opened in the one may close in the other, as it always could. Through the shell (the
// COM box), that line is the shell's (/bin/sh -c), as it is, whatever it begins with. Each of
// the arguments is one word after the line's, whatever it holds: quoted into the shell's line.
[[nodiscard]] CommandWords LaunchWords(const QString& command, const QString& options,
                                       bool throughShell, const QStringList& arguments);

// Whether the split would break a word (a blank, a quote, a backslash), or the shell of a
// COMMAND.COM /C line would read something into it ("$", "*", "~", ";" and the like).
[[nodiscard]] bool WordNeedsQuotes(QStringView word);
// The word quoted so that the split and the shell both give it back whole: in double quotes,
// as picked paths have always been quoted, when it holds none of the characters that mean
// something there to either of them (" \ $ `); otherwise in single quotes, each single quote
// in it written '\''.
[[nodiscard]] QString QuotedWord(const QString& word);

// Single quotes keep every character as it is; a single quote itself is closed, escaped and
// reopened.
[[nodiscard]] QString ShellQuoted(const QString& text);

}  // namespace lanvik::platform

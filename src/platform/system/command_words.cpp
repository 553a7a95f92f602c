// SPDX-License-Identifier: MIT
#include "platform/system/command_words.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <glib.h>

#include <algorithm>

namespace lanvik::platform {
namespace {

// What g_shell_parse_argv is given for a command line, and whether the line can be split.
// GLib reads a line as the shell does; two readings of the shell are kept from it by escaping:
// a backslash between double quotes stands for itself (earlier versions read double-quoted text
// so, and stored Windows folders such as "C:\TOOLS\" in it), and a "#" starts no comment.
// Which characters stand between quotes is known only by following the quotes through the line:
// this does that, and nothing more; the words are GLib's.
struct TextForGlib {
  QByteArray bytes;
  SplitFault fault = SplitFault::None;
  QChar openQuote;
};

TextForGlib ForGlib(const QString& line) {
  enum class In { Word, SingleQuotes, DoubleQuotes } in = In::Word;
  bool escaped = false;
  QString text;
  text.reserve(line.size() + 16);
  for (const QChar c : line) {
    if (escaped) {
      escaped = false;
    } else if (in == In::SingleQuotes) {
      if (c == u'\'') in = In::Word;
    } else if (in == In::DoubleQuotes) {
      if (c == u'"') in = In::Word;
      if (c == u'\\') text += u'\\';
    } else if (c == u'\\') {
      escaped = true;
    } else if (c == u'\'') {
      in = In::SingleQuotes;
    } else if (c == u'"') {
      in = In::DoubleQuotes;
    } else if (c == u'#') {
      text += u'\\';
    }
    text += c;
  }
  TextForGlib result{text.toUtf8(), SplitFault::None, {}};
  if (escaped) {
    result.fault = SplitFault::BackslashAtEnd;
  } else if (in != In::Word) {
    result.fault = SplitFault::QuoteLeftOpen;
    result.openQuote = in == In::SingleQuotes ? u'\'' : u'"';
  }
  return result;
}

}  // namespace

// Single quotes keep every character as it is; a single quote itself is closed, escaped and
// reopened.
QString ShellQuoted(const QString& text) {
  QString quoted = text;
  quoted.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + quoted + u'\'';
}

CommandWords ShellWords(const QString& text) {
  const TextForGlib forGlib = ForGlib(text);
  CommandWords command;
  command.line = text;
  command.fault = forGlib.fault;
  command.openQuote = forGlib.openQuote;
  if (forGlib.fault != SplitFault::None) return command;
  gint count = 0;
  gchar** words = nullptr;
  // The one error left is a text of blanks only, which has no words.
  if (g_shell_parse_argv(forGlib.bytes.constData(), &count, &words, nullptr)) {
    for (gint i = 0; i < count; ++i) command.words.append(QString::fromUtf8(words[i]));
    g_strfreev(words);
  }
  return command;
}

namespace {

bool StandsForTheOpener(const CommandWords& command) {
  return !command.words.isEmpty() &&
         command.words.front().compare(u"NOTEPAD.EXE", Qt::CaseInsensitive) == 0 &&
         QStandardPaths::findExecutable(command.words.front()).isEmpty();
}

}  // namespace

CommandWords SplitCommandLine(const QString& commandLine) {
  static const QRegularExpression shell(
      QStringLiteral(R"(^\s*COMMAND\.COM\s+/C(?:\s+(.*))?$)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = shell.match(commandLine);
  if (m.hasMatch())
    return {{QStringLiteral("/bin/sh"), QStringLiteral("-c"), m.captured(1)},
            SplitFault::None,
            {},
            true,
            commandLine};
  CommandWords command = ShellWords(commandLine);
  // The Windows editor: the desktop's opener for files stands in when no such program exists.
  if (StandsForTheOpener(command)) command.words.front() = QStringLiteral("xdg-open");
  return command;
}

bool OpensWithTheDesktop(const QString& commandLine) {
  return StandsForTheOpener(ShellWords(commandLine));
}

CommandWords LaunchWords(const QString& command, const QString& options, bool throughShell,
                         const QStringList& arguments) {
  // An empty options' text adds nothing: a blank at the end of a line is no word, and no
  // different line to the shell.
  const QString line = options.isEmpty() ? command : command + u' ' + options;
  CommandWords words = throughShell
                           ? CommandWords{{QStringLiteral("/bin/sh"), QStringLiteral("-c"), line},
                                          SplitFault::None,
                                          {},
                                          true,
                                          line}
                           : SplitCommandLine(line);
  if (words.fault != SplitFault::None) return words;
  if (words.throughShell) {
    // The shell reads its line as one text: each argument goes into it quoted.
    for (const QString& a : arguments) words.words.back() += u' ' + ShellQuoted(a);
  } else {
    words.words += arguments;
  }
  return words;
}

bool WordNeedsQuotes(QStringView word) {
  // Letters, digits and these mean nothing to the split or to the shell, wherever they stand.
  constexpr QStringView kPlain = u"_./,:@%+=-";
  const auto plain = [&](QChar c) {
    if (c.unicode() >= 0x80) return !c.isSpace();  // a letter of another script, not a blank
    return c.isLetterOrNumber() || kPlain.contains(c);
  };
  return word.isEmpty() || !std::all_of(word.begin(), word.end(), plain);
}

QString QuotedWord(const QString& word) {
  constexpr QStringView kMeantInDoubleQuotes = u"\"\\$`";
  if (std::none_of(word.begin(), word.end(),
                   [&](QChar c) { return kMeantInDoubleQuotes.contains(c); }))
    return u'"' + word + u'"';
  return ShellQuoted(word);
}

}  // namespace lanvik::platform

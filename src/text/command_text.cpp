// SPDX-License-Identifier: MIT
#include "text/command_text.h"

#include "platform/system/command_words.h"

#include <algorithm>

namespace lanvik::text {

namespace {

// The first word of a command text as the run splits it. A text still being typed may hold a
// quote left open or end in a backslash: the word is read as if the quote closed at the end and
// the backslash were not there.
QString FirstWord(QStringView text) {
  QString line = text.toString();
  platform::CommandWords split = platform::ShellWords(line);
  if (split.fault == platform::SplitFault::QuoteLeftOpen) {
    line += split.openQuote;
    split = platform::ShellWords(line);
  } else if (split.fault == platform::SplitFault::BackslashAtEnd) {
    line.chop(1);
    split = platform::ShellWords(line);
  }
  return split.words.value(0);
}

}  // namespace

QString GetCommandDir(QStringView text, QChar separator, QStringView fallback) {
  QStringView s = text;
  QString program;  // the word s views, when it is the split's
  if (separator != u'\\' && (text.contains(u'\'') || text.contains(u'\\'))) {
    // Single quotes and backslashes mean what they mean to the run: the program is the first
    // word of its split, whatever blanks and folders its quoting holds. (Where the backslash
    // separates folders it escapes nothing, and the text is read as below.)
    program = FirstWord(text);
    s = program;
  } else if (!s.startsWith(u'"')) {
    // Only the first token names the program: its arguments may hold separators of their own.
    const qsizetype blank = s.indexOf(u' ');
    if (blank >= 1) s = s.first(blank + 1);
  } else {
    const qsizetype close = s.indexOf(u"\" ");
    if (close <= 0)
      s = s.size() >= 2 ? s.sliced(1, s.size() - 2) : QStringView();  // a lone quote: nothing
    else
      s = s.sliced(1, close);  // up to and including the closing quote
  }
  const qsizetype last = s.lastIndexOf(separator);
  if (last < 0) return fallback.toString();
  return s.first(last + 1).toString();
}

QString FolderOfPath(const QString& path) {
  const qsizetype last = path.lastIndexOf(platform::kPathSeparator);
  return last < 0 ? platform::kRootFolder.toString() : path.first(last + 1);
}

SplitResult SplitText(QStringView text, QChar separator, SplitMode mode, short max) {
  SplitResult result;
  const int size = max < 0 ? 1 : max + 1;
  for (int i = 0; i < size; ++i) result.parts.append(QString());
  QStringView rest = text;
  bool found = true;
  while (found && result.count < max) {
    const qsizetype p = rest.indexOf(separator);
    found = p >= 0;
    if (found) {
      if (mode == SplitMode::SkipEmpty && p == 0) {
        rest = rest.sliced(1);
      } else {
        result.parts[++result.count] = rest.first(p).toString();
        rest = rest.sliced(p + 1);
      }
    } else if (!rest.isEmpty()) {
      result.parts[++result.count] = rest.toString();
    }
  }
  result.parts[0] = text.toString();
  return result;
}

namespace {

using platform::QuotedWord;
using platform::WordNeedsQuotes;

// The answer of a dialog without long names: one file's path, or the folder and each name
// separated by blanks. Each part the split would break is quoted.
PickedFiles WithoutLongNames(const QString& answer, const QStringList& paths) {
  QStringList parts;
  if (paths.size() == 1) {
    parts = paths;
  } else if (paths.size() > 1) {
    const QString folder = FolderOfPath(paths.front());
    parts << (folder.size() > 1 ? folder.chopped(1) : folder);
    for (const QString& path : paths)
      parts << path.sliced(path.lastIndexOf(platform::kPathSeparator) + 1);
  }
  if (std::none_of(parts.begin(), parts.end(), WordNeedsQuotes))
    return {answer, GetCommandDir(answer)};
  PickedFiles picked{QString(), FolderOfPath(paths.front())};
  for (const QString& part : parts)
    picked.append += u' ' + (WordNeedsQuotes(part) ? QuotedWord(part) : part);
  picked.append.remove(0, 1);
  return picked;
}

}  // namespace

PickedFiles OptionTextOfPick(const QString& answer, const QStringList& paths, bool longNames) {
  constexpr short kMostFiles = 2000;
  if (!longNames || answer.isEmpty()) return WithoutLongNames(answer, paths);
  const SplitResult files = SplitText(answer, QChar(u'\0'), SplitMode::KeepEmpty, kMostFiles);
  PickedFiles picked;
  if (files.count == 1) {
    // Its folder whole, whatever quotes its path holds.
    picked.append = QuotedWord(answer);
    picked.folder = FolderOfPath(answer);
  } else {
    picked.folder = files.parts[1];
    if (!picked.folder.endsWith(platform::kPathSeparator))
      picked.folder += platform::kPathSeparator;
    for (int i = files.count; i >= 2; --i)
      picked.append += u' ' + QuotedWord(picked.folder + files.parts[i]);
    picked.append.remove(0, 1);
  }
  return picked;
}

QString ExecTextOfPick(const QString& answer, const QStringList& paths, bool longNames) {
  if (answer.isEmpty()) return answer;
  return longNames ? QuotedWord(answer) : WithoutLongNames(answer, paths).append;
}

QString EditorTextOfPick(const QString& path) {
  return WordNeedsQuotes(path) ? QuotedWord(path) : path;
}

}  // namespace lanvik::text

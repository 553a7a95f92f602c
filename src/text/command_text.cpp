#include "text/command_text.h"

#include "platform/os.h"

#include <algorithm>

namespace lanvik::text {

QString GetCommandDir(QStringView text, QChar separator, QStringView fallback) {
  QStringView s = text;
  if (!s.startsWith(u'"')) {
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

// The folder of a full path, with its trailing separator; a path without one is in the
// fallback folder, as GetCommandDir has it.
QString FolderOf(const QString& path) {
  const qsizetype last = path.lastIndexOf(platform::kPathSeparator);
  return last < 0 ? platform::kRootFolder.toString() : path.first(last + 1);
}

// The answer of a dialog without long names: one file's path, or the folder and each name
// separated by blanks. Each part the split would break is quoted.
PickedFiles WithoutLongNames(const QString& answer, const QStringList& paths) {
  QStringList parts;
  if (paths.size() == 1) {
    parts = paths;
  } else if (paths.size() > 1) {
    const QString folder = FolderOf(paths.front());
    parts << (folder.size() > 1 ? folder.chopped(1) : folder);
    for (const QString& path : paths)
      parts << path.sliced(path.lastIndexOf(platform::kPathSeparator) + 1);
  }
  if (std::none_of(parts.begin(), parts.end(), WordNeedsQuotes))
    return {answer, GetCommandDir(answer)};
  PickedFiles picked{QString(), FolderOf(paths.front())};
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
    picked.folder = FolderOf(answer);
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

}  // namespace lanvik::text

#include "text/command_text.h"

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

PickedFiles OptionTextOfPick(const QString& answer, bool longNames) {
  constexpr short kMostFiles = 2000;
  const SplitResult files = longNames && !answer.isEmpty()
                                ? SplitText(answer, QChar(u'\0'), SplitMode::KeepEmpty, kMostFiles)
                                : SplitResult{};
  PickedFiles picked;
  if (files.count == 1) {
    picked.append = u'"' + answer + u'"';
    picked.folder = GetCommandDir(picked.append);
  } else if (files.count > 1) {
    picked.folder = files.parts[1];
    if (!picked.folder.endsWith(platform::kPathSeparator))
      picked.folder += platform::kPathSeparator;
    for (int i = files.count; i >= 2; --i)
      picked.append += QStringLiteral(" \"") + picked.folder + files.parts[i] + u'"';
    picked.append.remove(0, 1);
  } else {
    picked.folder = GetCommandDir(answer);
    picked.append = answer;
  }
  return picked;
}

}  // namespace lanvik::text

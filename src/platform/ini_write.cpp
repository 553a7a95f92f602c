// Writing a settings file's bytes: one key, a removal, several keys at once.
#include "platform/ini_text.h"

#include "platform/ini_lexer.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace lanvik::platform {

using namespace ini;

IniText::Spot IniText::Locate(QStringView section, QStringView key) const {
  Spot spot;
  const int index = FindSection(section);
  if (index <= 0) return spot;  // a write never goes to the lines before the first header
  const Section& s = sections_[static_cast<size_t>(index)];
  spot.header = spot.lastNonBlank = s.header;
  const QByteArray foldedKey = FoldName(key);
  const char* d = text_.constData();
  for (int i = s.header + 1; i < s.end; ++i) {
    const Line& line = lines_[static_cast<size_t>(i)];
    const LineKind k = Classify(d, line.textBegin, line.textEnd);
    if (k.type == LineKind::Blank) continue;
    spot.lastNonBlank = i;
    if (k.type == LineKind::Key && spot.keyLine < 0 && NameMatches(k.name, foldedKey)) {
      spot.keyLine = i;
      spot.valueBegin = k.valueBegin;
      spot.valueEnd = k.valueEnd;
    }
  }
  return spot;
}

IniEdit IniText::Write(QStringView section, QStringView key, QStringView value) const {
  if (Refuses(section, key, value)) return {ProfileWrite::Refused, {}};
  const QStringView trimmedKey = Trimmed(key);

  const auto sectionBytes = Encode(section, encoding_);
  const auto keyBytes = Encode(trimmedKey, encoding_);
  const auto valueBytes = Encode(value, encoding_);
  if (!sectionBytes || !keyBytes || !valueBytes) return {ProfileWrite::Failed, {}};
  const QByteArray keyLine = *keyBytes + '=' + *valueBytes;
  const QByteArray header = '[' + *sectionBytes + ']';

  const auto changed = [&](QByteArray out, const std::vector<Splice>& splices) {
    std::shared_ptr<const IniText> after = Edited(out, splices);
    // A write may leave a file valid in no encoding valid Shift_JIS, or a Shift_JIS file valid
    // UTF-8: the file then reads in its new encoding, which is right for its other lines, but
    // the value was encoded for the old one. When it would not read back, the file cannot hold
    // it, and stays as it is.
    if (after->encoding() != encoding_ && after->Value(section, key) != Trimmed(value))
      return IniEdit{ProfileWrite::Failed, {}};
    return IniEdit{ProfileWrite::Written, std::move(after)};
  };
  if (!exists_) return changed(header + lineEnd_ + keyLine + lineEnd_, {});

  const Spot spot = Locate(section, key);
  QByteArray out;
  if (spot.header >= 0) {
    if (spot.keyLine >= 0) {
      // The key already holds the value when its stored text reads as the value does: blanks
      // around either never read back, and bytes valid in no encoding read as replacement
      // characters, so that a value read from them and stored again keeps them.
      const QByteArrayView stored =
          QByteArrayView(text_).sliced(spot.valueBegin, spot.valueEnd - spot.valueBegin);
      const QStringView wanted = Trimmed(value);
      if (stored == wanted.toUtf8() || (lenient_ && QString::fromUtf8(stored) == wanted))
        return {ProfileWrite::Unchanged, {}};
      // The value is replaced on its own line; the key keeps its spelling.
      const Line& line = lines_[static_cast<size_t>(spot.keyLine)];
      const qsizetype eq = bytes_.indexOf('=', line.begin);  // "=" is never a CP932 second byte
      out.reserve(bytes_.size() + valueBytes->size());
      out.append(QByteArrayView(bytes_).first(eq + 1)).append(*valueBytes);
      const qsizetype lineEnd = out.size() + (line.next - line.end);
      out.append(QByteArrayView(bytes_).sliced(line.end));
      return changed(std::move(out), {{spot.keyLine, spot.keyLine + 1, line.begin, lineEnd}});
    }
    // A new key goes after the last line of its section that holds more than blanks.
    const int at = spot.lastNonBlank;
    const Line& anchor = lines_[static_cast<size_t>(at)];
    out.reserve(bytes_.size() + keyLine.size() + 2);
    if (anchor.next > anchor.end) {
      // The new line ends as the line before it: a lone CR put before an LF would read as one
      // CRLF with it.
      out.append(QByteArrayView(bytes_).first(anchor.next)).append(keyLine);
      out.append(QByteArrayView(bytes_).sliced(anchor.end, anchor.next - anchor.end));
      const qsizetype inserted = out.size();
      out.append(QByteArrayView(bytes_).sliced(anchor.next));
      return changed(std::move(out), {{at + 1, at + 1, anchor.next, inserted}});
    }
    // The last line of a file without a final line end: the file stays without one.
    out.append(QByteArrayView(bytes_).first(anchor.end)).append(lineEnd_).append(keyLine);
    out.append(QByteArrayView(bytes_).sliced(anchor.end));
    const qsizetype end = out.size();
    return changed(std::move(out), {{at, at + 1, anchor.begin, end}});
  }

  // A new section goes at the end, after a blank line when the file holds anything.
  out = bytes_;
  if (!lines_.empty()) {
    const Line& last = lines_.back();
    const bool ended = last.next > last.end;
    if (!ended) out.append(lineEnd_);
    const QByteArrayView lastText =
        Trimmed(QByteArrayView(bytes_).sliced(last.begin, last.end - last.begin));
    // The blank line ends as the line before it: an LF after a lone CR would read as one CRLF.
    if (!lastText.isEmpty())
      out.append(ended ? QByteArrayView(bytes_).sliced(last.end, last.next - last.end)
                       : QByteArrayView(lineEnd_));
  }
  out.append(header).append(lineEnd_).append(keyLine).append(lineEnd_);
  return changed(std::move(out), {});  // a new section: the file is indexed afresh
}

IniEdit IniText::Remove(QStringView section, QStringView key) const {
  if (Refuses(section, key, u"")) return {ProfileWrite::Refused, {}};
  if (!exists_) return {ProfileWrite::Unchanged, {}};
  const Spot spot = Locate(section, key);
  if (spot.keyLine < 0) return {ProfileWrite::Unchanged, {}};
  const Line& line = lines_[static_cast<size_t>(spot.keyLine)];
  QByteArray out = bytes_;
  out.remove(line.begin, line.next - line.begin);
  // Removals are rare (the user forgets an entry): the new file is read afresh.
  return {ProfileWrite::Written, std::make_shared<const IniText>(std::move(out))};
}

namespace {

// One section of a file as lines, edited in place by several writes: its keys are indexed once,
// so each write is a look-up and a line replaced or inserted.
class SectionLines {
 public:
  struct Line {
    QByteArray raw;   // in the file's encoding, without its line end
    QByteArray text;  // as UTF-8
    QByteArray end;   // its own line end, empty for a last line without one
  };

  explicit SectionLines(std::vector<Line> lines) : lines_(std::move(lines)) {
    for (int i = 1; i < static_cast<int>(lines_.size()); ++i) {
      const LineKind k = Kind(i);
      if (k.type == LineKind::Blank) continue;
      lastNonBlank_ = i;
      if (k.type != LineKind::Key) continue;
      const QByteArray name = FoldUtf8(k.name);
      if (!keys_.contains(name)) keys_.insert(name, i);
    }
  }

  // Sets a key the section has: whether that changed it. Nothing when it has no such key.
  std::optional<bool> Replace(const QByteArray& foldedKey, const QByteArray& value,
                              const QByteArray& valueText) {
    const auto found = keys_.constFind(foldedKey);
    if (found == keys_.constEnd()) return std::nullopt;
    Line& line = lines_[static_cast<size_t>(*found)];
    const LineKind k = Kind(*found);
    // Blanks around either value never read back (as in the single write).
    if (QByteArrayView(line.text).sliced(k.valueBegin, k.valueEnd - k.valueBegin) ==
        Trimmed(QByteArrayView(valueText)))
      return false;
    // The value is replaced on its own line; the key keeps its spelling.
    line.raw = line.raw.left(line.raw.indexOf('=') + 1) + value;
    line.text = line.text.left(line.text.indexOf('=') + 1) + valueText;
    return true;
  }

  // Adds a key the section does not have.
  void Insert(const QByteArray& foldedKey, const QByteArray& keyLine, const QByteArray& keyText,
              const QByteArray& lineEnd) {
    // A new key goes after the last line of the section that holds more than blanks.
    const int at = lastNonBlank_ + 1;
    Line& anchor = lines_[static_cast<size_t>(lastNonBlank_)];
    Line fresh{keyLine, keyText, anchor.end.isEmpty() ? lineEnd : anchor.end};
    if (anchor.end.isEmpty()) {
      anchor.end = lineEnd;
      fresh.end.clear();  // a file without a final line end stays without one
    }
    lines_.insert(lines_.begin() + at, std::move(fresh));
    for (int& index : keys_) {
      if (index >= at) ++index;
    }
    keys_.insert(foldedKey, at);
    lastNonBlank_ = at;
  }

  [[nodiscard]] QByteArray Bytes() const {
    qsizetype size = 0;
    for (const Line& line : lines_) size += line.raw.size() + line.end.size();
    QByteArray out;
    out.reserve(size);
    for (const Line& line : lines_) out.append(line.raw).append(line.end);
    return out;
  }

 private:
  LineKind Kind(int i) const {
    const QByteArray& t = lines_[static_cast<size_t>(i)].text;
    return Classify(t.constData(), 0, t.size());
  }

  std::vector<Line> lines_;
  QHash<QByteArray, int> keys_;  // folded name -> the first key of that name
  int lastNonBlank_ = 0;         // the header at least
};

}  // namespace

namespace {

// What writes one after another have come to: the file they leave when they changed it, and
// whether one of them failed.
struct Batch {
  std::shared_ptr<const IniText> after;
  bool failed = false;

  [[nodiscard]] IniEdit Outcome() && {
    const ProfileWrite outcome = failed  ? ProfileWrite::Failed
                                 : after ? ProfileWrite::Written
                                         : ProfileWrite::Unchanged;
    return {outcome, std::move(after)};
  }
};

// Applies writes to the whole file one after another, from `first` on.
void OneAfterAnother(const IniText& first, const std::vector<const KeyWrite*>& writes,
                     Batch& batch) {
  for (const KeyWrite* w : writes) {
    const IniText& text = batch.after ? *batch.after : first;
    IniEdit edit =
        w->remove ? text.Remove(w->section, w->key) : text.Write(w->section, w->key, w->value);
    if (edit.outcome == ProfileWrite::Failed) batch.failed = true;
    if (edit.outcome == ProfileWrite::Written) batch.after = std::move(edit.after);
  }
}

}  // namespace

IniEdit IniText::WriteAll(const std::vector<KeyWrite>& writes) const {
  Batch batch;
  // A Shift_JIS file that a write leaves all ASCII is UTF-8 to the next write, and a file valid
  // in no encoding may turn Shift_JIS: such files, rare, take the writes one after another,
  // whole, as the order of the writes decides how each is encoded. So do writes with a removal,
  // rare too.
  const bool removes =
      std::any_of(writes.begin(), writes.end(), [](const KeyWrite& w) { return w.remove; });
  if (encoding_ == FileEncoding::Cp932 || lenient_ || removes) {
    std::vector<const KeyWrite*> all;
    for (const KeyWrite& w : writes) all.push_back(&w);
    OneAfterAnother(*this, all, batch);
    return std::move(batch).Outcome();
  }

  // Writes to sections the file has, grouped by section; the rest go to new sections.
  std::vector<std::pair<int, std::vector<const KeyWrite*>>> touched;
  std::vector<const KeyWrite*> elsewhere;
  const QString* lastSection = nullptr;  // a run of writes to one section looks it up once
  int index = -1;
  for (const KeyWrite& w : writes) {
    if (Refuses(w.section, w.key, w.value)) continue;
    if (!lastSection || *lastSection != w.section) {
      index = exists_ ? FindSection(w.section) : -1;
      lastSection = &w.section;
    }
    if (index <= 0) {
      elsewhere.push_back(&w);
      continue;
    }
    auto at = std::find_if(touched.begin(), touched.end(),
                           [index](const auto& t) { return t.first == index; });
    if (at == touched.end()) at = touched.insert(touched.end(), {index, {}});
    at->second.push_back(&w);
  }
  std::sort(touched.begin(), touched.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });

  // Each touched section, from its header to the next one, is edited as lines and put back in
  // its place; every other byte stays.
  QByteArray out;
  qsizetype copied = 0;
  bool changed = false;
  std::vector<Splice> splices;
  const bool textIsBytes = text_.constData() == bytes_.constData();
  for (const auto& [index, sectionWrites] : touched) {
    const Section& s = sections_[static_cast<size_t>(index)];
    // The lines refer to this file's bytes, which outlive them; only written lines get their own.
    const auto part = [](const QByteArray& b, qsizetype from, qsizetype to) {
      return QByteArray::fromRawData(b.constData() + from, to - from);
    };
    std::vector<SectionLines::Line> lines;
    lines.reserve(static_cast<size_t>(s.end - s.header + 1));
    for (int i = s.header; i < s.end; ++i) {
      const Line& l = lines_[static_cast<size_t>(i)];
      lines.push_back({part(bytes_, l.begin, l.end), part(text_, l.textBegin, l.textEnd),
                       part(bytes_, l.end, l.next)});
    }
    SectionLines section(std::move(lines));
    bool sectionChanged = false;
    for (const KeyWrite* w : sectionWrites) {
      const QStringView key = Trimmed(QStringView(w->key));
      const auto keyBytes = Encode(key, encoding_);
      const auto valueBytes = Encode(w->value, encoding_);
      if (!keyBytes || !valueBytes) {
        batch.failed = true;
        continue;
      }
      const QByteArray valueText = textIsBytes ? *valueBytes : QStringView(w->value).toUtf8();
      const QByteArray folded = FoldName(key);
      if (const std::optional<bool> replaced = section.Replace(folded, *valueBytes, valueText)) {
        sectionChanged |= *replaced;
        continue;
      }
      const QByteArray keyLine = *keyBytes + '=' + *valueBytes;
      section.Insert(folded, keyLine, textIsBytes ? keyLine : key.toUtf8() + '=' + valueText,
                     lineEnd_);
      sectionChanged = true;
    }
    if (!sectionChanged) continue;
    changed = true;
    const qsizetype begin = lines_[static_cast<size_t>(s.header)].begin;
    const qsizetype end = s.end < static_cast<int>(lines_.size())
                              ? lines_[static_cast<size_t>(s.end)].begin
                              : bytes_.size();
    out.append(QByteArrayView(bytes_).sliced(copied, begin - copied));
    const qsizetype from = out.size();
    out.append(section.Bytes());
    splices.push_back({s.header, s.end, from, out.size()});
    copied = end;
  }
  if (changed) {
    out.append(QByteArrayView(bytes_).sliced(copied));
    batch.after = Edited(std::move(out), splices);
  }

  // New sections are rare (an executable's first selection writes its keys one by one): the
  // whole file takes them, one write after another.
  if (!elsewhere.empty()) OneAfterAnother(*this, elsewhere, batch);
  return std::move(batch).Outcome();
}
}  // namespace lanvik::platform

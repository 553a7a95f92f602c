// SPDX-License-Identifier: MIT
// Writing a settings file's bytes: one key, a removal, several keys at once.
#include "platform/ini/ini_text.h"

#include "platform/ini/ini_lexer.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace lanvik::platform {

using namespace ini;

IniEdit IniText::Write(QStringView section, QStringView key, QStringView value) const {
  if (Refuses(section, key, value)) return {ProfileWrite::Refused, {}};
  const auto sectionBytes = Encode(section, encoding_);
  const auto keyBytes = Encode(Trimmed(key), encoding_);
  const auto valueBytes = Encode(value, encoding_);
  if (!sectionBytes || !keyBytes || !valueBytes) return {ProfileWrite::Failed, {}};

  std::shared_ptr<const IniText> after;
  const int index = exists_ ? FindSection(section) : -1;
  if (index > 0) {
    // A section the file has: edited as the batch edits it.
    const KeyWrite write{section.toString(), key.toString(), value.toString()};
    bool failed = false;
    after = WriteSections({{index, {&write}}}, failed);
    if (!after) return {failed ? ProfileWrite::Failed : ProfileWrite::Unchanged, {}};
  } else {
    // A new section goes at the end, after a blank line when the file holds anything; the file
    // is then read afresh.
    QByteArray out = bytes_;
    // The file was read to its end to find that it has no such section.
    const std::optional<Line> lastLine = index_->LastLine();
    if (lastLine) {
      const Line& last = *lastLine;
      const bool ended = last.next > last.end;
      if (!ended) out.append(lineEnd_);
      const QByteArrayView lastText =
          Trimmed(QByteArrayView(bytes_).sliced(last.begin, last.end - last.begin));
      // The blank line ends as the line before it: an LF after a lone CR would read as one
      // CRLF.
      if (!lastText.isEmpty())
        out.append(ended ? QByteArrayView(bytes_).sliced(last.end, last.next - last.end)
                         : QByteArrayView(lineEnd_));
    }
    out.append('[' + *sectionBytes + ']').append(lineEnd_);
    out.append(*keyBytes + '=' + *valueBytes).append(lineEnd_);
    after = Edited(std::move(out), {});
  }
  if (!KeepsItsReading(*after)) return {ProfileWrite::Failed, {}};
  return {ProfileWrite::Written, std::move(after)};
}

// A file is read in the encoding its bytes show, so a write could make a file read otherwise
// than it did: one valid in no encoding could turn valid Shift_JIS, or a Shift_JIS file valid
// UTF-8, and every other line would then read (and be written) as other text, some keys gone.
// A file's reading therefore stays as it was first read: a write that would change it cannot
// be held by the file, which stays as it is. A file that merely turns ASCII reads as before.
bool IniText::KeepsItsReading(const IniText& after) const {
  if (after.encoding_ == encoding_ && after.lenient_ == lenient_) return true;
  if (!exists_) return true;
  const qsizetype start = after.encoding_ == FileEncoding::Utf8WithBom ? kUtf8Bom.size() : 0;
  const QByteArrayView bytes = QByteArrayView(after.bytes_).sliced(start);
  return Decode(bytes, encoding_) == Decode(bytes, after.encoding_);
}

IniEdit IniText::Remove(QStringView section, QStringView key) const {
  if (Refuses(section, key, u"")) return {ProfileWrite::Refused, {}};
  const int index = exists_ ? FindSection(section) : -1;
  if (index <= 0) return {ProfileWrite::Unchanged, {}};  // never the lines before a header
  const std::optional<Key> found = index_->FindKey(index, FoldName(key));
  if (!found) return {ProfileWrite::Unchanged, {}};
  const Line line = index_->LineFound(found->line);
  QByteArray out = bytes_;
  out.remove(line.begin, line.next - line.begin);
  // Removals are rare (the user forgets an entry): the new file is read afresh.
  auto after = std::make_shared<const IniText>(std::move(out));
  if (!KeepsItsReading(*after)) return {ProfileWrite::Failed, {}};
  return {ProfileWrite::Written, std::move(after)};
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

  // `lenient`: the file is valid in no encoding, and its bytes read as replacement characters.
  SectionLines(std::vector<Line> lines, bool lenient)
      : lines_(std::move(lines)), lenient_(lenient) {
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
    // The key already holds the value when its stored text reads as the value does: blanks
    // around either never read back, and bytes valid in no encoding read as replacement
    // characters, so that a value read from them and stored again keeps them.
    const QByteArrayView stored =
        QByteArrayView(line.text).sliced(k.valueBegin, k.valueEnd - k.valueBegin);
    const QByteArrayView wanted = Trimmed(QByteArrayView(valueText));
    if (stored == wanted || (lenient_ && QString::fromUtf8(stored) == QString::fromUtf8(wanted)))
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
  bool lenient_;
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
  SectionWrites touched;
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

  bool failed = false;
  batch.after = WriteSections(touched, failed);
  batch.failed |= failed;

  // New sections are rare (an executable's first selection writes its keys one by one): the
  // whole file takes them, one write after another.
  if (!elsewhere.empty()) OneAfterAnother(*this, elsewhere, batch);
  return std::move(batch).Outcome();
}
std::shared_ptr<const IniText> IniText::WriteSections(const SectionWrites& touched,
                                                      bool& failed) const {
  // Each touched section, from its header to the next one, is edited as lines and put back in
  // its place; every other byte stays.
  QByteArray out;
  qsizetype copied = 0;
  bool changed = false;
  std::vector<Splice> splices;
  const bool textIsBytes = index_->textIsBytes();
  const QByteArray& text = index_->text();
  for (const auto& [index, sectionWrites] : touched) {
    // A section that already holds every value written to it stays as it is (each write then
    // finds its value in place, whatever their order): a run stores its lists unchanged, mostly.
    if (std::all_of(sectionWrites.begin(), sectionWrites.end(),
                    [this](const KeyWrite* w) { return Holds(*w); }))
      continue;
    const Section s = index_->SectionAt(index);
    // The lines refer to this file's bytes, which outlive them; only written lines get their own.
    const auto part = [](const QByteArray& b, qsizetype from, qsizetype to) {
      return QByteArray::fromRawData(b.constData() + from, to - from);
    };
    const IniIndex::Span span = index_->SpanOf(s);  // the section's bytes, up to the next header
    const qsizetype begin = span.begin, end = span.end;
    std::vector<SectionLines::Line> lines;
    lines.reserve(span.lines.size() + 1);
    for (const Line& l : span.lines) {
      lines.push_back({part(bytes_, l.begin, l.end), part(text, l.textBegin, l.textEnd),
                       part(bytes_, l.end, l.next)});
    }
    SectionLines section(std::move(lines), lenient_);
    bool sectionChanged = false;
    for (const KeyWrite* w : sectionWrites) {
      const QStringView key = Trimmed(QStringView(w->key));
      const auto keyBytes = Encode(key, encoding_);
      const auto valueBytes = Encode(w->value, encoding_);
      if (!keyBytes || !valueBytes) {
        failed = true;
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
    const QByteArray edited = section.Bytes();
    // The new file is made in one piece, not grown in copies.
    if (!changed) out.reserve(bytes_.size() + edited.size() + 4096);
    changed = true;
    out.append(QByteArrayView(bytes_).sliced(copied, begin - copied));
    const qsizetype from = out.size();
    out.append(edited);
    splices.push_back({s.header, s.end, from, out.size()});
    copied = end;
  }
  if (!changed) return nullptr;
  out.append(QByteArrayView(bytes_).sliced(copied));
  return Edited(std::move(out), splices);
}

}  // namespace lanvik::platform

#include "registry/reg_order.h"

#include <algorithm>
#include <list>
#include <unordered_map>

namespace host::registry {

namespace {

// The path a deletion line is kept under: the root's name, then each name folded.
std::u16string FoldedPath(const Document& doc, const Key& key) {
  std::u16string path = PathOf(doc, key);
  size_t root = path.find(u'\\');
  for (size_t i = root == std::u16string::npos ? path.size() : root; i < path.size(); ++i) path[i] = FoldCase(path[i]);
  return path;
}

// The new sections placed among the file's: each directly after the last
// section below its nearest ancestor with a section (at the end when it has
// none), and after any line of the file that deletes it or a key above it.
// New sections are placed in tree order, so that one made below another new
// one follows it.
class Placement {
 public:
  struct Entry {
    WriteOrder::Entry entry;
    uint32_t at;  // the file section it is, or follows
  };

  Placement(const Document& doc, const std::vector<char>& live) : doc_(doc) {
    for (uint32_t i = 0; i < doc.sections.size(); ++i) {
      auto it = list_.insert(list_.end(), Entry{{i + 1, nullptr}, i + 1});
      bySection_.push_back(it);
      if (!live[i]) continue;
      // The pass runs in file order, so each key ends with its subtree's latest section.
      for (const Key* k = doc.sections[i].key; k != nullptr; k = k->parent) last_[k] = it;
    }
  }

  void Place(const Key* key) {
    const Key* anchor = key->parent;
    while (anchor != nullptr && !HasHead(*anchor)) anchor = anchor->parent;
    if (anchor == nullptr) {
      auto at = list_.insert(list_.end(), Entry{{0, key}, static_cast<uint32_t>(doc_.sections.size())});
      for (const Key* k = key; k != nullptr; k = k->parent) last_[k] = at;
      return;
    }
    auto after = last_.at(anchor);
    if (!doc_.deletions.empty()) {
      std::u16string path = FoldedPath(doc_, *key);
      uint32_t deleted = 0;
      for (size_t end = path.size(); end != std::u16string::npos && end > 0; end = path.rfind(u'\\', end - 1)) {
        auto found = doc_.deletions.find(path.substr(0, end));
        if (found != doc_.deletions.end()) deleted = std::max(deleted, found->second);
      }
      if (deleted > after->at) after = bySection_[deleted - 1];
    }
    auto at = list_.insert(std::next(after), Entry{{0, key}, after->at});
    last_[key] = at;
    // Up to the anchor every subtree now ends with this section; above it,
    // only those that ended where it was put.
    bool belowAnchor = true;
    for (const Key* k = key->parent; k != nullptr; k = k->parent) {
      if (!belowAnchor) {
        auto found = last_.find(k);
        if (found == last_.end() || found->second != after) break;
      }
      last_[k] = at;
      if (k == anchor) belowAnchor = false;
    }
  }

  std::vector<WriteOrder::Entry> Entries() const {
    std::vector<WriteOrder::Entry> entries;
    entries.reserve(list_.size());
    for (const Entry& e : list_) entries.push_back(e.entry);
    return entries;
  }

 private:
  using Iterator = std::list<Entry>::iterator;
  const Document& doc_;
  std::list<Entry> list_;
  std::vector<Iterator> bySection_;
  std::unordered_map<const Key*, Iterator> last_;
};

}  // namespace

bool HasHead(const Key& key) {
  return key.explicitSection || !key.values.empty() || (key.parent != nullptr && key.children.empty());
}

WriteOrder::WriteOrder(const Document& doc) : live_(doc.sections.size(), 0), valueLives_(doc.lines.size(), false) {
  std::vector<Root> roots = doc.rootOrder;
  for (size_t r = 0; r < kRootCount; ++r) {
    if (std::find(roots.begin(), roots.end(), static_cast<Root>(r)) == roots.end()) roots.push_back(static_cast<Root>(r));
  }
  std::vector<const Key*> fresh;
  for (Root root : roots) Collect(doc, *doc.roots[root], fresh);
  if (fresh.empty()) {
    entries_.reserve(doc.sections.size());
    for (uint32_t i = 0; i < doc.sections.size(); ++i) entries_.push_back({i + 1, nullptr});
    return;
  }
  Placement placement(doc, live_);
  for (const Key* key : fresh) placement.Place(key);
  entries_ = placement.Entries();
}

void WriteOrder::Collect(const Document& doc, const Key& key, std::vector<const Key*>& fresh) {
  for (uint32_t s = key.lastSection; s != 0; s = doc.sections[s - 1].previous) live_[s - 1] = 1;
  if (key.lastSection == 0 && HasHead(key)) fresh.push_back(&key);
  for (const Value& value : key.values) {
    if (value.line == 0) continue;
    valueLives_[value.line - 1] = true;
    const Span read = doc.lines[value.line - 1].text;
    if (value.text.offset != read.offset || value.text.length != read.length) changed_[value.line - 1] = &value;
  }
  for (const auto& child : key.children) Collect(doc, *child, fresh);
}

}  // namespace host::registry

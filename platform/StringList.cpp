/*
 * Keeps an ordered vector of text-and-object entries. Compare decides equality and order,
 * optionally ignoring case. A sorted list keeps entries_ in Compare order so that Find can
 * binary-search it, and Add and IndexOf rely on that search; an unsorted list appends and scans
 * linearly.
 */
#include "platform/StringList.h"

#include <algorithm>
#include <cctype>

#include "platform/Exception.h"
#include "platform/Files.h"

namespace platform {

StringList::StringList(bool sorted, bool caseSensitive)
    : sorted_(sorted),
      caseSensitive_(caseSensitive)
{}

// Case-blind comparison folds each byte with tolower and then compares lengths, so "ab" sorts
// before "ABC" and "AB" equals "ab".
int StringList::Compare(const std::string& a, const std::string& b) const
{
    if (caseSensitive_)
        return a.compare(b);
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Valid only on a sorted list. On a miss, index is the insertion point: searching for b in {a, c}
// ends with index 1.
bool StringList::Find(const std::string& text, int& index) const
{
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = Compare(entries_[middle].text, text);
        if (order == 0) {
            index = middle;
            return true;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    index = low;
    return false;
}

int StringList::Add(const std::string& text, std::intptr_t object)
{
    if (!sorted_) {
        entries_.push_back({text, object});
        return Count() - 1;
    }
    int index = 0;
    // A duplicate under Compare is not added and keeps its original object.
    if (Find(text, index))
        return index;
    entries_.insert(entries_.begin() + index, Entry{text, object});
    return index;
}

int StringList::IndexOf(const std::string& text) const
{
    if (sorted_) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (Compare(entries_[i].text, text) == 0)
            return i;
    return -1;
}

void StringList::Delete(int index)
{
    // at() throws std::out_of_range for a bad index before anything is erased.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(&entries_.at(index) - entries_.data()));
}

std::vector<std::string> StringList::Strings() const
{
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const Entry& entry : entries_)
        result.push_back(entry.text);
    return result;
}

void StringList::SaveToFile(const std::string& path) const
{
    std::string text;
    for (const Entry& entry : entries_)
        text += entry.text + "\r\n";
    // Written beside and renamed over; a FIFO or device under the name is refused, not written to.
    if (const int error = ReplaceFile(path, text.data(), text.size()); error != 0)
        throw EFileError("Cannot write \"" + path + "\": " + FileErrorText(error));
}

}  // namespace platform

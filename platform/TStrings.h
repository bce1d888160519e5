#pragma once
// A list of texts that a component fills, in the manner of the class library's TStrings: a combo
// box's items implement it in the program, a plain vector in tests.
#include <string>
#include <vector>

namespace platform {

class TStrings {
public:
    virtual ~TStrings() = default;
    // An update bracket: a view may hold its repaint until the matching EndUpdate.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Clear() = 0;
    virtual void Add(const std::string& text) = 0;
};

// TStrings over a vector; it counts the open update brackets.
class TStringVector : public TStrings {
public:
    void BeginUpdate() override { ++UpdateDepth; }
    void EndUpdate() override { --UpdateDepth; }
    void Clear() override { Items.clear(); }
    void Add(const std::string& text) override { Items.push_back(text); }

    std::vector<std::string> Items;
    int UpdateDepth = 0;
};

}  // namespace platform

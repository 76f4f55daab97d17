// Marks on the values that a run or a step changed.
//
// Before the program runs or steps, begin() remembers what the register
// panel, its bit rows, the stack view and the RAM views show; after it,
// end() marks every value that differs: red on pale yellow, until the next
// state fetch from the kit (any later exchange), or until the next begin().
// RAM cells and stack cells are compared by address, so a window that
// moved compares only the addresses it still shows.
#pragma once

#include <QPalette>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class QWidget;

namespace ktx::views {

class RegisterPanel;
class RamViews;

class ChangeMarks {
public:
    // Colours of a marked value.
    static constexpr QRgb kMarkText = 0xFFFF0000;
    static constexpr QRgb kMarkBackground = 0xFFFFFFB0;

    // Marks over these views, which must outlive it.
    ChangeMarks(RegisterPanel& registers, RamViews& ram);
    ChangeMarks(const ChangeMarks&) = delete;
    ChangeMarks& operator=(const ChangeMarks&) = delete;

    // Remembers the state the views show now and clears the marks.
    void begin();
    // Marks what changed since begin().
    void end();
    // Removes every mark.
    void clear();
    // The kit's state is being fetched again: the marks go.
    void stateFetched();

    // True while `w` is marked.
    bool isMarked(const QWidget* w) const;
    // The marked widgets.
    std::vector<QWidget*> marked() const;

private:
    struct Saved {
        QPointer<QWidget> widget;
        QPalette palette;
        bool autoFill;
    };
    // A shown value: a register field or bit label by its widget, a RAM or
    // stack cell by its address.
    enum class Kind { Field, Internal, External, Stack };
    using Key = std::pair<Kind, uintptr_t>;
    using Snapshot = std::map<Key, QString>;
    // Calls f(key, widget) for every value the views show now.
    template <class F>
    void eachValue(F&& f) const;
    Snapshot take() const;
    void mark(QWidget* w);

    RegisterPanel& registers_;
    RamViews& ram_;
    Snapshot before_;
    bool begun_ = false;
    std::vector<Saved> marked_;
};

}  // namespace ktx::views

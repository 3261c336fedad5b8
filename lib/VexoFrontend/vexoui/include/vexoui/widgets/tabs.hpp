#pragma once
// A strip of tabs of which at most one is active. The active tab shows a lit bar under its label;
// the strip reports the index the user chose through one select handler and finds the next
// enabled tab either way round for the previous and next tab actions of its owner.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "vexoui/element.hpp"

namespace vexoui {

class Label;

class Tab : public Element {
public:
    static constexpr std::uint32_t kPulsePeriodMs = 750;

    Tab(ResourceId resource_id, Element* parent, int index, std::string_view label,
        std::function<void(int)> select_callback);
    ~Tab() override;
    std::string_view get_type_name() const override { return "Tab"; }
    void handle_event(const Event& event) override;

    int index() const { return index_; }
    bool is_active() const { return is_active_; }
    bool tab_enabled() const { return tab_enabled_; }
    Label* label() const { return label_; }
    Element* indicator() const { return indicator_; }
    const Style& focus_style() const { return focus_style_; }

private:
    friend class TabSet;
    void mark_active(bool active);
    void apply_enabled(bool enabled);

    int index_;
    bool is_active_ = false;
    bool tab_enabled_ = true;
    std::function<void(int)> select_callback_;
    Label* label_ = nullptr;
    Element* indicator_ = nullptr;
    Style hover_style_;
    Style checked_style_;
    Style focus_style_;
    Style disabled_style_;
};

class TabSet : public Element {
public:
    TabSet(ResourceId resource_id, Element* parent);
    ~TabSet() override;
    std::string_view get_type_name() const override { return "TabSet"; }

    // Adds a tab in the calling thread's open context; the first one becomes active silently.
    int add_tab(std::string_view label);
    // An index not below the tab count, or the active one, changes nothing; -1 leaves none active.
    void set_active_tab(int index, bool notify);
    void focus_active_tab();
    // The next enabled tab from `from`, stepping by `step` with wrap-around; -1 when there is none.
    int get_adjacent_tab(int from, int step) const;
    // Hides a disabled tab; disabling the active one moves the choice to the next enabled tab.
    void set_tab_enabled(int index, bool enabled);
    void set_select_handler(std::function<void(int)> handler) { select_handler_ = std::move(handler); }

    int active_index() const { return active_index_; }
    const std::vector<Tab*>& tabs() const { return tabs_; }

private:
    std::vector<Tab*> tabs_;
    std::function<void(int)> select_handler_;
    int active_index_ = -1;
};

}  // namespace vexoui

#pragma once
// The pieces of the mod menu's list: a focusable, draggable entry that reports focus and drags to
// its owner; the card it shows (thumbnail, name, short description), also used as the floating
// copy of a dragged entry; and the gap before each entry, which grows into a highlighted drop
// marker while an entry is dragged and shrinks back afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "vexoui/element.hpp"
#include "vexoui/event.hpp"

namespace vexoui {

class Image;
class Label;

class ModEntryView : public Element {
public:
    ModEntryView(ResourceId resource_id, Element* parent);
    ~ModEntryView() override;
    std::string_view get_type_name() const override { return "ModEntryView"; }
    // While focused, each update pulses the text colour and asks for the next one.
    void handle_event(const Event& event) override;

    Image* thumbnail() const { return thumbnail_; }
    Element* body() const { return body_; }
    Label* name_label() const { return name_label_; }
    Label* description_label() const { return description_label_; }

private:
    Image* thumbnail_ = nullptr;
    Element* body_ = nullptr;
    Label* name_label_ = nullptr;
    Label* description_label_ = nullptr;
    std::unique_ptr<Style> checked_style_;
    std::unique_ptr<Style> hover_style_;
    std::unique_ptr<Style> checked_hover_style_;
    std::unique_ptr<Style> focus_style_;
};

class ModEntryButton : public Element {
public:
    ModEntryButton(ResourceId resource_id, Element* parent, std::uint32_t index);
    ~ModEntryButton() override;
    std::string_view get_type_name() const override { return "ModEntryButton"; }
    // Focus, gained or lost, reports the entry as selected; drags go to the drag callback. The
    // owner always sets both callbacks: an empty one throws std::bad_function_call.
    void handle_event(const Event& event) override;

    std::uint32_t index() const { return index_; }
    ModEntryView* view() const { return view_; }

    std::function<void(std::uint32_t)> selected_callback;
    std::function<void(std::uint32_t, const EventDrag&)> drag_callback;

private:
    std::uint32_t index_;
    ModEntryView* view_ = nullptr;
};

class ModEntrySpacer : public Element {
public:
    static constexpr float kGrowSpeed = 1000.0f;  // dp per second, either way
    static constexpr float kSnapDistance = 0.01f;

    ModEntrySpacer(ResourceId resource_id, Element* parent);
    ~ModEntrySpacer() override;
    std::string_view get_type_name() const override { return "ModEntrySpacer"; }
    void handle_event(const Event& event) override;

    // Within the snap distance the height jumps at once; otherwise it animates there.
    void set_target_height(float height);
    // The border in the theme colour; the background in it with `alpha` (-1: the theme's own).
    void set_highlighted(bool on, int theme_color, int alpha);
    // Jumps to a height with no animation, as the menu does when a gap must vanish at once.
    void jump_to_height(float height);

    float height() const { return height_; }
    float target_height() const { return target_height_; }
    bool highlighted() const { return highlighted_; }

private:
    float height_ = 0;
    float target_height_ = 0;
    bool highlighted_ = false;
    std::uint64_t last_update_ns_ = 0;
};

// The clock the spacers read (nanoseconds since start); an empty function restores the program's own.
void set_mod_entry_spacer_clock(std::function<std::uint64_t()> clock);

}  // namespace vexoui

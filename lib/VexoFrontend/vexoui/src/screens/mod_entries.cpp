// The mod list's entries, cards and drop gaps.

#include "vexoui/mod_entries.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <variant>

#include "../widgets/theme_colors.hpp"
#include "ostrel/time.hpp"
#include "vexoui/style.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// Entry buttons take click, focus, hover and drag events. The view listens only for Update, which
// drives its focus pulse.
constexpr std::uint32_t kEntryButtonEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                             event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Drag);
constexpr std::uint32_t kEntryViewEvents = event_mask_bit(EventType::Update);
constexpr float kThumbnailSize = 120.0f;
constexpr std::uint32_t kFocusPulsePeriodMs = 750;

// Guards the process-wide clock override that the spacers read.
std::mutex spacer_clock_mutex;
std::function<std::uint64_t()>& spacer_clock() {
    static std::function<std::uint64_t()> clock;
    return clock;
}

// Copies the override under the lock and calls it outside the lock, so the clock itself never runs
// while the mutex is held. With no override it falls back to ostrel::time_since_start.
// handle_event treats the values as nanoseconds.
std::uint64_t spacer_now() {
    std::function<std::uint64_t()> clock;
    {
        std::lock_guard lock(spacer_clock_mutex);
        clock = spacer_clock();
    }
    return clock ? clock() : ostrel::time_since_start();
}

}  // namespace

// Passing an empty function restores the default clock.
void set_mod_entry_spacer_clock(std::function<std::uint64_t()> clock) {
    std::lock_guard lock(spacer_clock_mutex);
    spacer_clock() = std::move(clock);
}

// Owns four styles registered by name. The combined checked-and-hover style applies only while
// both "checked" and "hover" are enabled.
ModEntryView::ModEntryView(ResourceId resource_id, Element* parent)
    : Element(resource_id, parent, kEntryViewEvents, "div", false),
      checked_style_(std::make_unique<Style>(ResourceId{})),
      hover_style_(std::make_unique<Style>(ResourceId{})),
      checked_hover_style_(std::make_unique<Style>(ResourceId{})),
      focus_style_(std::make_unique<Style>(ResourceId{})) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    set_height_auto();
    set_padding(4, Unit::Dp);
    set_border_left_width(2, Unit::Dp);
    set_border_color(kWhiteA5, kThemeAlpha);
    set_background_color(kWhiteA5, kThemeAlpha);
    set_cursor(Cursor::Pointer);
    set_color(kText, kThemeAlpha);

    checked_style_->set_border_color(kBorderSolid, kThemeAlpha);
    checked_style_->set_color(kWhite, kThemeAlpha);
    checked_style_->set_background_color(kWhiteA20, kThemeAlpha);
    hover_style_->set_border_color(kBorderHard, kThemeAlpha);
    checked_hover_style_->set_border_color(kText, kThemeAlpha);
    focus_style_->set_border_color(kSecondaryA80, kThemeAlpha);
    // The pulse colour read here is only a starting value. handle_event refreshes it on each
    // Update while focused.
    focus_style_->set_color(get_pulse_color(kFocusPulsePeriodMs));

    const ContextId context = get_current_context();
    thumbnail_ = context.create_element<Image>(this, "");
    thumbnail_->set_width(kThumbnailSize, Unit::Dp);
    thumbnail_->set_height(kThumbnailSize, Unit::Dp);
    thumbnail_->set_min_width(kThumbnailSize, Unit::Dp);
    thumbnail_->set_min_height(kThumbnailSize, Unit::Dp);
    thumbnail_->set_background_color(kBGOverlay, kThemeAlpha);

    body_ = context.create_element<Element>(this, 0u, "div", false);
    body_->set_width_auto();
    body_->set_margin_left(16, Unit::Dp);
    body_->set_padding_top(8, Unit::Dp);
    body_->set_padding_bottom(8, Unit::Dp);
    body_->set_max_height(kThumbnailSize, Unit::Dp);
    body_->set_overflow_y(Overflow::Hidden);

    name_label_ = context.create_element<Label>(body_, LabelStyle::Large);
    description_label_ = context.create_element<Label>(body_, LabelStyle::Normal);
    description_label_->set_margin_top(4, Unit::Dp);
    description_label_->set_color(kTextDim, kThemeAlpha);

    add_style(*checked_style_, "checked");
    add_style(*hover_style_, "hover");
    add_style(*checked_hover_style_, {"checked", "hover"});
    add_style(*focus_style_, "focus");
}

ModEntryView::~ModEntryView() = default;

// The pulse runs only while "focus" is enabled. The first Update after focus is lost returns
// without requeueing.
void ModEntryView::handle_event(const Event& event) {
    if (event.type != EventType::Update || !is_style_enabled("focus")) return;
    focus_style_->set_color(get_pulse_color(kFocusPulsePeriodMs));
    apply_styles();
    queue_update();
}

ModEntryButton::ModEntryButton(ResourceId resource_id, Element* parent, std::uint32_t index)
    : Element(resource_id, parent, kEntryButtonEvents, "div", false), index_(index) {
    set_drag(Drag::Drag);
    enable_focus();
    view_ = get_current_context().create_element<ModEntryView>(this);
}

ModEntryButton::~ModEntryButton() = default;

void ModEntryButton::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            // selected_callback runs on both gaining and losing focus, with this entry's index.
            // Scrolling into view happens only on gain.
            selected_callback(index_);
            view_->set_style_enabled("focus", active);
            view_->queue_update();
            if (active) scroll_into_view(false);
            break;
        }
        case EventType::Hover:
            view_->set_style_enabled("hover", std::get<EventHover>(event.payload).active);
            break;
        // The drag payload is passed to drag_callback unchanged, together with this entry's index.
        case EventType::Drag: drag_callback(index_, std::get<EventDrag>(event.payload)); break;
        default: break;
    }
}

// The border width stays constant and only its colour changes, so highlighting does not change the
// spacer's size.
ModEntrySpacer::ModEntrySpacer(ResourceId resource_id, Element* parent)
    : Element(resource_id, parent, 0, "div", false) {
    set_border_width(kThemeBorderWidth, Unit::Dp);
    set_border_color(kTransparent, kThemeAlpha);
}

ModEntrySpacer::~ModEntrySpacer() = default;

// Resets the time reference so the first animation step is measured from now. A gap below
// kSnapDistance is applied at once; larger gaps are animated by Update events.
void ModEntrySpacer::set_target_height(float height) {
    target_height_ = height;
    last_update_ns_ = spacer_now();
    if (std::fabs(height - height_) < kSnapDistance) {
        height_ = height;
        set_height(height, Unit::Dp);
    } else {
        queue_update();
    }
}

// Sets the height at once with no animation, and queues no update.
void ModEntrySpacer::jump_to_height(float height) {
    height_ = height;
    target_height_ = height;
    set_height(height, Unit::Dp);
}

// on is only stored in highlighted_. The colours passed in are applied either way.
void ModEntrySpacer::set_highlighted(bool on, int theme_color, int alpha) {
    highlighted_ = on;
    set_border_color(theme_color, kThemeAlpha);
    set_background_color(theme_color, alpha);
}

// Each Update moves the height toward the target by at most kGrowSpeed * dt, where dt is in
// seconds. At 1000 dp per second, 0.016 s allows a 16 dp step.
void ModEntrySpacer::handle_event(const Event& event) {
    if (event.type != EventType::Update) return;
    const std::uint64_t now = spacer_now();
    // A clock that stands still or goes backwards gives dt = 0, so that pass moves nothing but
    // still requeues.
    const double dt = now > last_update_ns_ ? static_cast<double>(now - last_update_ns_) / 1e9 : 0.0;
    last_update_ns_ = now;
    const float limit = static_cast<float>(kGrowSpeed * dt);
    height_ += std::clamp(target_height_ - height_, -limit, limit);
    set_height(height_, Unit::Dp);
    // Once the height is within snap distance, the exact target is set and the update loop stops.
    if (std::fabs(target_height_ - height_) < kSnapDistance) {
        height_ = target_height_;
        set_height(height_, Unit::Dp);
    } else {
        queue_update();
    }
}

}  // namespace vexoui

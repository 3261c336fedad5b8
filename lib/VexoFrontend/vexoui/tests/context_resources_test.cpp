/*
 * Tests the resources of UI contexts. Resource ids resolve to styles and elements until those are
 * destroyed, and element updates and texts are queued and then applied by process_updates. Focus
 * is looked up through the engine's focused element, and misuse raises numbered context errors.
 * The resource tests share the open-context fixture. Misuse cases go through ContextErrorTest,
 * each expecting its error code. Teardown tests run their bodies in a child process, because
 * destroy_all_contexts ends every context of the process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "context_error_case.hpp"
#include "open_context_fixture.hpp"
#include "testkit/child_process.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/ui_callback_queue.hpp"

namespace vexoui {
namespace {

// Records every event its own handler receives, with how many callback records were queued by then.
class RecordingElement : public Element {
public:
    // Builds a plain div under the given parent; destroyed, when given, points at a counter owned
    // by the test.
    RecordingElement(ResourceId id, Element* parent, int* destroyed = nullptr)
        : Element(id, parent, 0, "div", false), destroyed(destroyed) {}
    // The counter lives outside the element, so teardown tests can still read how many elements
    // were freed after they are gone.
    ~RecordingElement() override {
        if (destroyed != nullptr) ++*destroyed;
    }
    // Keeps the callback queue length beside each event type, so a test can check that callback
    // records were queued before this handler ran.
    void handle_event(const Event& event) override {
        events.push_back(event.type);
        queued_when_handled.push_back(queued_ui_callback_count());
    }
    std::vector<EventType> events;
    std::vector<std::size_t> queued_when_handled;
    // Not owned; when null, destructions are not counted.
    int* destroyed;
};

using ContextResourcesTest = OpenContextTest;

// The first style and the root have fixed ids. A reserved id resolves to nothing until filled, an
// element's id resolves back to that element, and a style's id gives no element.
TEST_F(ContextResourcesTest, ResourcesResolveUntilDestroyed) {
    Style* style = context.create_style();
    EXPECT_EQ(style->resource_id().id, 1048577u) << "no element flag on plain styles";
    EXPECT_EQ(style->resource_id().get(), style);
    EXPECT_EQ(style->resource_id().get_element(), nullptr);
    const ResourceId reserved = context.create_resource_id(true);
    EXPECT_EQ(reserved.id, 1074790402u);
    EXPECT_EQ(reserved.get(), nullptr) << "a reserved slot holds nothing yet";
    Element* element = make(&root());
    EXPECT_EQ(element->resource_id().get_element(), element);
    EXPECT_EQ(ResourceId{root().resource_id()}.get_element()->rml_element(), &document())
        << "the root's id resolves to an element wrapping the same document";
    EXPECT_EQ(root().resource_id().id, 1048576u);
}

// However often updates are queued for the element, one process_updates gives it one Update event.
// Its mod callbacks are queued in the order they were added, carrying their user data, before its
// handler runs.
TEST_F(ContextResourcesTest, UpdatesAreDeliveredOncePerElementAndCallbacksComeFirst) {
    auto* element = context.create_element<RecordingElement>(&root());
    context.process_updates();
    EXPECT_EQ(element->events, std::vector<EventType>{EventType::Update}) << "a new element gets a first update";

    // Drains records left by the first pass, so the two records taken below are the ones added
    // here.
    while (take_ui_callback()) {
    }
    // The user data 1 and 2 let the order of the queued records be checked below.
    element->add_mod_callback(context, 0x80001000, 1);
    element->add_mod_callback(context, 0x80001000, 2);
    element->queue_update();
    element->queue_update();
    context.queue_element_update(root().resource_id());
    // Update requests for the root and for a style are accepted as well and add no event to the
    // recording element.
    context.queue_element_update(context.create_style()->resource_id());
    context.process_updates();
    ASSERT_EQ(element->events.size(), 2u) << "two queued updates give one event";
    EXPECT_EQ(element->queued_when_handled.back(), 2u) << "both callback records are queued before the handler runs";
    const auto first = take_ui_callback();
    const auto second = take_ui_callback();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->callback.user_data, 1u);
    EXPECT_EQ(second->callback.user_data, 2u);
    EXPECT_EQ(first->element, element->resource_id());
    EXPECT_EQ(first->event.type, EventType::Update);

    // With nothing queued since, a second pass must not deliver the update again.
    context.process_updates();
    EXPECT_EQ(element->events.size(), 2u) << "nothing was queued since";
}

// Only the last text set before the pass is shown. Text queued for an element that was removed
// with destroy before the pass is dropped.
TEST_F(ContextResourcesTest, TextsApplyInOrderAndTextsOfGoneElementsAreDropped) {
    Element* label = make(&root(), true);
    Element* gone = make(&root(), true);
    label->set_text("first");
    label->set_text("last");
    gone->set_text("never shown");
    root().remove_child(gone->resource_id(), true);
    context.process_updates();
    // A single text child shows the two set_text calls did not each add one.
    ASSERT_EQ(label->rml_element()->child_count(), 1u);
    EXPECT_EQ(label->rml_element()->child(0)->text(), "last");
    // Only the label is left in the document once gone has been removed.
    EXPECT_EQ(document().child_count(), 1u);
}

// get_focused_element maps the engine's focus back to the context element that wraps it. It gives
// null when nothing is focused, or when the focused engine element has no wrapper.
TEST_F(ContextResourcesTest, FocusedElementIsTheOneWrappingTheEngineFocus) {
    document().show();
    Element* button = make(&root());
    button->enable_focus();
    update_layout();
    EXPECT_EQ(context.get_focused_element(), nullptr);
    ASSERT_TRUE(button->focus());
    EXPECT_EQ(context.get_focused_element(), button);

    // Built directly in the engine with a tabindex, so it can take focus while no context element
    // wraps it.
    auto unwrapped = std::make_unique<engine::Element>("div");
    unwrapped->set_attribute("tabindex", "0");
    engine::Element* raw = document().append_child(std::move(unwrapped));
    raw->set_property(engine::PropertyId::TabIndex, engine::Property::make_keyword(engine::kw::Auto));
    update_layout();
    ASSERT_TRUE(document().context().focus(raw));
    EXPECT_EQ(context.get_focused_element(), nullptr) << "no element of the context wraps it";
    document().hide();
}

// Removing the focused child with destroy leaves no document child and no focused element behind.
TEST_F(ContextResourcesTest, DestroyingAnElementForgetsItInTheRoot) {
    document().show();
    Element* button = make(&root());
    button->enable_focus();
    update_layout();
    ASSERT_TRUE(button->focus());
    // The root reports no focused element even while the button holds the engine focus.
    EXPECT_EQ(root().focused_element(), nullptr);
    root().remove_child(button->resource_id(), true);
    EXPECT_EQ(document().child_count(), 0u);
    EXPECT_EQ(context.get_focused_element(), nullptr);
    document().hide();
}

// Each case gives a misuse and the context error code its child process must end with. Codes
// differ by operation and by cause: no context open, a different context open, or a destroyed or
// missing resource.
INSTANTIATE_TEST_SUITE_P(
    ResourceMisuse, ContextErrorTest,
    ::testing::Values(
        ErrorCase{"CreateStyleNoneOpen", 6, [] { create_context().create_style(); }},
        ErrorCase{"CreateStyleDifferent", 7,
                  [] {
                      // Other is never opened. Opening a second context makes other's create_style
                      // a call on a context that is not the open one.
                      const ContextId other = create_context();
                      create_context().open();
                      other.create_style();
                  }},
        ErrorCase{"LooseElementDifferent", 7,
                  [] {
                      const ContextId other = create_context();
                      const ContextId open = create_context();
                      open.open();
                      // Adding to other while the second context is open fails with the same
                      // different-context code as create_style.
                      other.add_loose_element(*open.get_root_element());
                  }},
        ErrorCase{"UpdateNoneOpen", 8, [] { create_context().queue_element_update(ResourceId{1048576}); }},
        ErrorCase{"UpdateOfDestroyed", 9,
                  [] {
                      const ContextId context = create_context();
                      context.open();
                      // After the destroy the id is stale, so queuing an update for it fails as
                      // destroyed.
                      const ResourceId id = context.create_style()->resource_id();
                      context.destroy_resource(id);
                      context.queue_element_update(id);
                  }},
        ErrorCase{"TextNoneOpen", 10,
                  [] {
                      const ContextId context = create_context();
                      // The context was never opened, so queuing text for its root fails.
                      context.queue_set_text(*context.get_root_element(), "x");
                  }},
        ErrorCase{"TextDifferent", 11,
                  [] {
                      const ContextId other = create_context();
                      create_context().open();
                      other.queue_set_text(*other.get_root_element(), "x");
                  }},
        ErrorCase{"GetNoneOpen", 12, [] { ResourceId{1048576}.get(); }},
        ErrorCase{"GetDestroyed", 13,
                  [] {
                      const ContextId context = create_context();
                      context.open();
                      const ResourceId id = context.create_style()->resource_id();
                      context.destroy_resource(id);
                      id.get();
                  }},
        ErrorCase{"GetAfterTheSlotIsReused", 13,
                  [] {
                      const ContextId context = create_context();
                      context.open();
                      std::vector<ResourceId> ids;
                      // Creates 65 styles and then destroys them all, so the next creation reuses
                      // the first id's slot at generation 2. The check ends the child with status
                      // 3 before the stale get if the reuse did not happen that way. The old id
                      // then names the same slot at an older generation and must fail as
                      // destroyed.
                      for (int i = 0; i < 65; ++i) ids.push_back(context.create_style()->resource_id());
                      for (const ResourceId id : ids) context.destroy_resource(id);
                      const ResourceId reused = context.create_style()->resource_id();
                      if (id_bits::index_of(reused.id) != id_bits::index_of(ids[0].id) ||
                          id_bits::generation_of(reused.id) != 2)
                          std::_Exit(3);
                      ids[0].get();
                  }},
        ErrorCase{"DestroyNoneOpen", 14, [] { create_context().destroy_resource(ResourceId{1048576}); }},
        ErrorCase{"DestroyDifferent", 15,
                  [] {
                      const ContextId other = create_context();
                      create_context().open();
                      other.destroy_resource(ResourceId{1048576});
                  }},
        ErrorCase{"DestroyMissing", 16,
                  [] {
                      const ContextId context = create_context();
                      context.open();
                      const ResourceId id = context.create_style()->resource_id();
                      context.destroy_resource(id);
                      // A second destroy of the same id fails as missing, not as destroyed.
                      context.destroy_resource(id);
                  }},
        ErrorCase{"ProcessUpdatesClosed", 20, [] { create_context().process_updates(); }},
        ErrorCase{"ElementWithoutOpenContext", 5,
                  [] {
                      const ContextId context = create_context();
                      context.open();
                      // Created while the context is open. Once it is closed, queuing an update
                      // from the element fails with code 5.
                      Element* element = context.create_element(context.get_root_element());
                      context.close();
                      element->queue_update();
                  }}),
    error_case_name);

// Teardown runs in a child process: it ends every context of the process.
class TeardownTest : public ::testing::Test {
protected:
    void SetUp() override { programconfig::set_program_name("Vexo test"); }
};

// Runs the body in a child process and passes only on a normal exit with status 0. Otherwise it
// prints the signal or the output. The bodies exit with distinct nonzero statuses to show which
// check failed.
void expect_clean_exit(const std::function<void()>& body) {
    const testkit::ChildResult result = testkit::run_in_child(body);
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
}

// Five recording elements are built: a parent and its child under the root, one under the root's
// wrapper, and an unattached element with a child. destroy_all_contexts must destroy all five even
// though the context was shown. It must then leave no context shown and hand the first id out
// again.
TEST_F(TeardownTest, DestroysEveryElementOnceAndStartsTheIdsAgain) {
    expect_clean_exit([] {
        int destroyed = 0;
        const ContextId context = create_context();
        context.open();
        auto* parent = context.create_element<RecordingElement>(context.get_root_element(), &destroyed);
        context.create_element<RecordingElement>(parent, &destroyed);
        Element* wrapper = context.get_root_element()->resource_id().get_element();
        context.create_element<RecordingElement>(wrapper, &destroyed);
        // Left in resources with a child of its own: destroyed while the context is still open.
        auto* unattached = context.create_element<RecordingElement>(nullptr, &destroyed);
        context.create_element<RecordingElement>(unattached, &destroyed);
        context.close();
        show_context(context);
        destroy_all_contexts();
        if (destroyed != 5) std::_Exit(2);
        if (any_context_shown()) std::_Exit(3);
        if (create_context().id != 1048576u) std::_Exit(4);
    });
}

// Three of the four elements under the wrapper are gone before teardown. One is removed with
// destroy, one is destroyed directly, and one is moved into holder and destroyed with it. Teardown
// must then destroy only kept, bringing the count to 4 without counting the others again.
TEST_F(TeardownTest, SkipsLooseElementsDestroyedOrMovedEarlier) {
    expect_clean_exit([] {
        int destroyed = 0;
        const ContextId context = create_context();
        context.open();
        Element* wrapper = context.get_root_element()->resource_id().get_element();
        auto* destroyed_early = context.create_element<RecordingElement>(wrapper, &destroyed);
        auto* moved = context.create_element<RecordingElement>(wrapper, &destroyed);
        auto* destroyed_directly = context.create_element<RecordingElement>(wrapper, &destroyed);
        auto* kept = context.create_element<RecordingElement>(wrapper, &destroyed);
        Element* holder = context.create_element(context.get_root_element());
        wrapper->remove_child(destroyed_early->resource_id(), true);
        context.destroy_resource(destroyed_directly->resource_id());
        // Moving the element under holder means removing holder destroys it too.
        moved->set_parent(*holder);
        context.get_root_element()->remove_child(holder->resource_id(), true);
        if (destroyed != 3) std::_Exit(2);
        context.close();
        destroy_all_contexts();
        if (destroyed != 4 || kept == nullptr) std::_Exit(3);
    });
}

// A thread that keeps its context open while the UI shuts down: teardown goes on without that
// context, which stays usable by its thread, and destroys the others.
TEST_F(TeardownTest, AContextHeldByAnotherThreadDoesNotKeepTheProgramFromQuitting) {
    // Teardown destroys only the element in free_context, for a count of 1. The element in held
    // survives, because its own thread keeps held open across destroy_all_contexts.
    expect_clean_exit([] {
        int destroyed = 0;
        const ContextId free_context = create_context();
        free_context.open();
        free_context.create_element<RecordingElement>(free_context.get_root_element(), &destroyed);
        free_context.close();
        const ContextId held = create_context();
        std::atomic<bool> opened = false;
        std::atomic<bool> teardown_done = false;
        // The thread opens held and adds an element, then spins until teardown is done. It then
        // still adds an element to held before closing it.
        std::thread holder([&] {
            held.open();
            held.create_element<RecordingElement>(held.get_root_element(), &destroyed);
            opened = true;
            while (!teardown_done.load()) std::this_thread::yield();
            // Its data is still there for it.
            held.create_element(held.get_root_element());
            held.close();
        });
        while (!opened.load()) std::this_thread::yield();
        destroy_all_contexts();
        teardown_done = true;
        holder.join();
        if (destroyed != 1) std::_Exit(2);
    });
}

}  // namespace
}  // namespace vexoui

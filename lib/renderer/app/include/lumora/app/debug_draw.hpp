#pragma once
// The inspector's immediate-mode 3D debug-draw context: points, lines and triangles collected
// per layer during a frame, optionally sorted back to front from the viewer, and turned into
// draw lists when the frame ends; with a mode (0 to 2) and a flag that key presses switch.
// The inspector begins and ends a frame of the current context around each of its own
// frames. The context is not thread-safe: it is only touched under the inspector's lock.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumora {

// Every array of the context grows, when full, to max(8, n + n/2) elements.
std::size_t debugDrawGrowth(std::size_t capacity);

template <typename T>
void debugDrawAppend(std::vector<T>& array, const T& value) {
    if (array.size() == array.capacity()) array.reserve(debugDrawGrowth(array.capacity()));
    array.push_back(value);
}

struct DebugDrawVertex {
    float position[3] = {};
    std::uint32_t words[2] = {};
};
static_assert(sizeof(DebugDrawVertex) == 20);

struct DebugDrawText {
    float position[3] = {};
    std::uint32_t color = 0;
    std::string text;
};

class DebugDrawContext {
public:
    static constexpr std::uint32_t keyCount = 5;
    static constexpr std::uint32_t planeCount = 6;
    static constexpr std::uint32_t primitiveTypeCount = 3;
    static constexpr std::uint32_t noPrimitiveType = 3;
    // Type 0 is triangles, 1 lines, 2 points.
    static constexpr std::uint32_t verticesPerPrimitive(std::uint32_t type) { return 3 - type; }

    // What a pointer is over; every change of mode or flag resets it.
    struct Interaction {
        std::uint64_t hotId = 0;
        std::uint64_t activeId = 0;
        float depth = 3.4028235e38f;
    };

    struct Layer {
        std::uint32_t id = 0;
        std::array<std::vector<DebugDrawVertex>, primitiveTypeCount> unsorted;
        std::array<std::vector<DebugDrawVertex>, primitiveTypeCount> sortable;
        std::vector<DebugDrawText> text;
    };

    struct DrawList {
        std::uint32_t layerId = 0;
        std::uint32_t primitiveType = 0;
        const DebugDrawVertex* first = nullptr;
        std::uint32_t vertexCount = 0;
    };

    struct TextDrawList {
        std::uint32_t layerId = 0;
        const DebugDrawText* entries = nullptr;
        std::uint32_t count = 0;
        const void* shared = nullptr;
    };

    using Plane = std::array<float, 4>;

    // Written by whoever drives the context, read when a frame begins.
    struct ApplicationInputs {
        std::array<std::uint8_t, keyCount> keys{};
        std::array<float, 3> viewOrigin{};
        std::array<float, 3> viewDirection{};
        // A plane whose fourth component is plus or minus infinity is absent.
        std::array<Plane, planeCount> planes;
        bool excludeFirstPlane = false;
        ApplicationInputs();
    };

    DebugDrawContext();

    // Makes the layer current, creating its lists on first use.
    void pushLayer(std::uint32_t id);
    // Appends one primitive of the type to the current layer; its vertex count is the type's.
    void addPrimitive(std::uint32_t type, const DebugDrawVertex* vertices, bool sortable);
    void addText(const DebugDrawText& text);

    void beginFrame();
    void endFrame();
    // Orders every layer's sortable primitives from the farthest to the nearest and appends
    // their draw lists.
    void sort();

    ApplicationInputs inputs;

    bool flag() const { return flag_; }
    std::uint32_t mode() const { return mode_; }
    const Interaction& interaction() const { return interaction_; }
    const std::vector<Layer>& layers() const { return layers_; }
    std::uint32_t currentLayerIndex() const { return currentLayer_; }
    const std::vector<DrawList>& drawLists() const { return drawLists_; }
    const std::vector<TextDrawList>& textDrawLists() const { return textDrawLists_; }
    const std::vector<Plane>& cullingPlanes() const { return cullingPlanes_; }
    const std::array<float, 3>& viewDirection() const { return viewDirection_; }
    bool sorted() const { return sorted_; }
    bool frameEnded() const { return frameEnded_; }
    std::uint32_t primitiveMode() const { return primitiveMode_; }
    std::uint32_t primitiveType() const { return primitiveType_; }

    // The state stacks, each starting with one entry.
    std::vector<std::uint32_t> colorStack;
    std::vector<float> sizeStack;
    std::vector<float> alphaStack;
    std::vector<bool> magnifyStack;
    std::vector<std::array<std::array<float, 4>, 4>> matrixStack;
    std::vector<std::uint32_t> idStack;
    std::vector<std::uint32_t> layerStack;

private:
    void appendSortedLayer(Layer& layer);
    void resetInteraction() { interaction_ = Interaction{}; }

    bool flag_ = false;
    std::uint32_t mode_ = 0;
    Interaction interaction_;
    std::vector<Layer> layers_;
    std::uint32_t currentLayer_ = 0;
    std::vector<DrawList> drawLists_;
    std::vector<TextDrawList> textDrawLists_;
    std::array<std::uint8_t, keyCount> keys_{};
    std::array<std::uint8_t, keyCount> previousKeys_{};
    std::array<float, 3> viewDirection_{};
    std::vector<Plane> cullingPlanes_;
    bool sorted_ = false;
    bool frameEnded_ = false;
    std::uint32_t primitiveMode_ = 0;
    std::uint32_t primitiveType_ = noPrimitiveType;
};

// The current context: the process-wide one unless someone points it elsewhere.
extern DebugDrawContext* currentDebugDrawContext;

}  // namespace Lumora

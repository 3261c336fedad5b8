/*
 * Gathers debug-draw primitives and text into layers over a frame and turns them into draw lists
 * when the frame ends. A context starts with one default entry on each state stack and with layer
 * 0 current. beginFrame empties every layer, normalises the view direction, rebuilds the culling
 * planes from `inputs` and reacts to newly pressed keys. addPrimitive and addText then fill the
 * current layer. endFrame publishes the unsorted lists, then the sortable primitives farthest
 * first from `inputs.viewOrigin`, then the text. Draw lists hold pointers into the layers' own
 * vectors rather than copies.
 */
#include "lumora/app/debug_draw.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Lumora {
namespace {

constexpr std::uint32_t colorOpaqueWhite = 0xFFFFFFFF;
// The FNV-1a 32-bit offset basis: the identifier of the empty path.
constexpr std::uint32_t emptyIdentifier = 0x811C9DC5;

// Indices into the key arrays copied from `inputs.keys`; beginFrame acts on a key only in the
// frame it goes from zero to nonzero.
enum Key : std::uint32_t { flagKey = 1, modeOneKey = 2, modeTwoKey = 3, modeZeroKey = 4 };

struct SortEntry {
    float distance;
    const DebugDrawVertex* first;
};

// Reused by every sort, one per primitive type.
std::array<std::vector<SortEntry>, DebugDrawContext::primitiveTypeCount> sortScratch;
// File-scope state shared by every list and context, so only one sort may run at a time.
std::vector<DebugDrawVertex> reorderScratch;

// No square root is taken, and primitives are ranked by the mean of these values. Example: a
// vertex at (3, 4, 0) seen from (0, 0, 0) gives 25.
float squaredDistance(const DebugDrawVertex& vertex, const std::array<float, 3>& origin) {
    const float dx = vertex.position[0] - origin[0];
    const float dy = vertex.position[1] - origin[1];
    const float dz = vertex.position[2] - origin[2];
    return dx * dx + dy * dy + dz * dz;
}

// Sorts one list's primitives by their mean squared distance from the origin, farthest
// first, and leaves the entries (pointing into the rewritten list) in `entries`.
void sortPrimitives(std::vector<DebugDrawVertex>& list, std::uint32_t perPrimitive, const std::array<float, 3>& origin,
                    std::vector<SortEntry>& entries) {
    entries.clear();
    // Vertices that do not fill a whole primitive at the end are ignored: 7 vertices at 3 per
    // primitive give count 2, and the seventh is neither ranked nor moved.
    const std::size_t count = list.size() / perPrimitive;
    for (std::size_t i = 0; i < count; ++i) {
        const DebugDrawVertex* first = &list[i * perPrimitive];
        float sum = 0.0f;
        for (std::uint32_t v = 0; v < perPrimitive; ++v) sum += squaredDistance(first[v], origin);
        debugDrawAppend(entries, SortEntry{sum / static_cast<float>(perPrimitive), first});
    }
    std::sort(entries.begin(), entries.end(),
              [](const SortEntry& a, const SortEntry& b) { return a.distance > b.distance; });
    // The entries point into `list` itself, so the new order is built in a separate buffer;
    // writing it straight into `list` would overwrite vertices not yet read.
    reorderScratch.clear();
    for (const SortEntry& entry : entries) {
        for (std::uint32_t v = 0; v < perPrimitive; ++v) debugDrawAppend(reorderScratch, entry.first[v]);
    }
    std::copy(reorderScratch.begin(), reorderScratch.end(), list.begin());
    // After the copy, primitive i of `list` is the i-th farthest, so each entry is re-aimed at its
    // new place for appendSortedLayer to publish.
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].first = &list[i * perPrimitive];
}

}  // namespace

// Grows by half with a floor of 8: 0 gives 8, 8 gives 12, 12 gives 18.
std::size_t debugDrawGrowth(std::size_t capacity) { return std::max<std::size_t>(8, capacity + capacity / 2); }

// An infinite fourth component marks a plane unused, and beginFrame skips it, so by default
// nothing is culled.
DebugDrawContext::ApplicationInputs::ApplicationInputs() {
    const float infinity = std::numeric_limits<float>::infinity();
    for (Plane& plane : planes) plane = {0.0f, 0.0f, 0.0f, infinity};
}

namespace {
// Made before the program's entry and gone at its exit.
DebugDrawContext processContext;
}  // namespace

DebugDrawContext* currentDebugDrawContext = &processContext;

// Each state stack starts with one entry, so its top can be read before anything is pushed.
// pushLayer(0) then creates layer 0 and makes it current for addPrimitive and addText. layerStack
// ends up holding 0 twice.
DebugDrawContext::DebugDrawContext() {
    debugDrawAppend(colorStack, colorOpaqueWhite);
    debugDrawAppend(sizeStack, 1.0f);
    debugDrawAppend(alphaStack, 1.0f);
    magnifyStack.reserve(debugDrawGrowth(0));
    magnifyStack.push_back(false);
    std::array<std::array<float, 4>, 4> identity{};
    for (int i = 0; i < 4; ++i) identity[i][i] = 1.0f;
    debugDrawAppend(matrixStack, identity);
    debugDrawAppend(idStack, emptyIdentifier);
    debugDrawAppend(layerStack, 0u);
    pushLayer(0);
}

// Finds the layer by linear search and appends one if none matches; with no match, index equals
// the old size, which is the new layer's place. currentLayer_ is an index, so it stays valid when
// the append moves layers_.
void DebugDrawContext::pushLayer(std::uint32_t id) {
    std::uint32_t index = 0;
    while (index < layers_.size() && layers_[index].id != id) ++index;
    if (index == layers_.size()) {
        Layer layer;
        layer.id = id;
        debugDrawAppend(layers_, layer);
    }
    debugDrawAppend(layerStack, id);
    currentLayer_ = index;
}

void DebugDrawContext::addPrimitive(std::uint32_t type, const DebugDrawVertex* vertices, bool sortable) {
    if (type >= primitiveTypeCount) return;
    Layer& layer = layers_[currentLayer_];
    std::vector<DebugDrawVertex>& list = sortable ? layer.sortable[type] : layer.unsorted[type];
    for (std::uint32_t v = 0; v < verticesPerPrimitive(type); ++v) debugDrawAppend(list, vertices[v]);
}

void DebugDrawContext::addText(const DebugDrawText& text) { debugDrawAppend(layers_[currentLayer_].text, text); }

void DebugDrawContext::beginFrame() {
    primitiveMode_ = 0;
    primitiveType_ = noPrimitiveType;
    for (Layer& layer : layers_) {
        for (auto& list : layer.unsorted) list.clear();
        for (auto& list : layer.sortable) list.clear();
        layer.text.clear();
    }
    drawLists_.clear();
    textDrawLists_.clear();
    sorted_ = false;
    frameEnded_ = false;

    // A zero direction has no direction to keep: it stays zero rather than turning to NaN.
    viewDirection_ = inputs.viewDirection;
    const float length = std::sqrt(viewDirection_[0] * viewDirection_[0] + viewDirection_[1] * viewDirection_[1] +
                                   viewDirection_[2] * viewDirection_[2]);
    if (length > 0.0f) {
        for (float& component : viewDirection_) component /= length;
    }

    // Keeping last frame's keys lets `pressed` see edges: a key held over many frames counts only
    // in its first.
    previousKeys_ = keys_;
    keys_ = inputs.keys;

    cullingPlanes_.clear();
    for (std::uint32_t i = 0; i < planeCount; ++i) {
        if (i == 0 && inputs.excludeFirstPlane) continue;
        if (std::isinf(inputs.planes[i][3])) continue;
        debugDrawAppend(cullingPlanes_, inputs.planes[i]);
    }

    const auto pressed = [this](std::uint32_t key) { return keys_[key] != 0 && previousKeys_[key] == 0; };
    // At most one mode change happens per frame: if several mode keys go down together,
    // modeZeroKey wins, then modeOneKey. The flag key is checked separately.
    if (pressed(modeZeroKey)) {
        mode_ = 0;
        resetInteraction();
    } else if (pressed(modeOneKey)) {
        mode_ = 1;
        resetInteraction();
    } else if (pressed(modeTwoKey)) {
        mode_ = 2;
        resetInteraction();
    }
    if (pressed(flagKey)) {
        flag_ = !flag_;
        resetInteraction();
    }
}

// Unsorted lists go first, layer by layer, then the sorted ones, then text. If sort() already ran
// this frame, its lists come before the unsorted ones.
void DebugDrawContext::endFrame() {
    frameEnded_ = true;
    for (Layer& layer : layers_) {
        for (std::uint32_t type = 0; type < primitiveTypeCount; ++type) {
            const std::vector<DebugDrawVertex>& list = layer.unsorted[type];
            if (list.empty()) continue;
            debugDrawAppend(drawLists_, DrawList{layer.id, type, list.data(), static_cast<std::uint32_t>(list.size())});
        }
    }
    if (!sorted_) sort();
    for (Layer& layer : layers_) {
        if (layer.text.empty()) continue;
        debugDrawAppend(textDrawLists_,
                        TextDrawList{layer.id, layer.text.data(), static_cast<std::uint32_t>(layer.text.size()), this});
    }
}

void DebugDrawContext::sort() {
    for (Layer& layer : layers_) appendSortedLayer(layer);
    sorted_ = true;
}

// Takes the farthest remaining primitive of any type each round and joins consecutive picks of one
// type into one draw list. This works because sortPrimitives left each type contiguous in sorted
// order. Example: A at 9 and 4 with B at 6 gives three lists: A, B, A.
void DebugDrawContext::appendSortedLayer(Layer& layer) {
    for (std::uint32_t type = 0; type < primitiveTypeCount; ++type) {
        sortPrimitives(layer.sortable[type], verticesPerPrimitive(type), inputs.viewOrigin, sortScratch[type]);
    }
    std::array<std::size_t, primitiveTypeCount> next{};
    const auto remaining = [&](std::uint32_t type) { return next[type] < sortScratch[type].size(); };
    std::uint32_t last = noPrimitiveType;
    bool first = true;
    for (;;) {
        // The type taken last keeps going unless another is strictly farther.
        std::uint32_t chosen = (last != noPrimitiveType && remaining(last)) ? last : noPrimitiveType;
        for (std::uint32_t type = 0; type < primitiveTypeCount; ++type) {
            if (!remaining(type)) continue;
            if (chosen == noPrimitiveType ||
                sortScratch[type][next[type]].distance > sortScratch[chosen][next[chosen]].distance) {
                chosen = type;
            }
        }
        if (chosen == noPrimitiveType) break;
        const SortEntry& entry = sortScratch[chosen][next[chosen]++];
        const std::uint32_t count = verticesPerPrimitive(chosen);
        // `first` guards back(), which may be empty or hold another layer's or an unsorted list
        // before this layer's first pick.
        if (!first && drawLists_.back().primitiveType == chosen) {
            drawLists_.back().vertexCount += count;
        } else {
            debugDrawAppend(drawLists_, DrawList{layer.id, chosen, entry.first, count});
        }
        first = false;
        last = chosen;
    }
}

}  // namespace Lumora

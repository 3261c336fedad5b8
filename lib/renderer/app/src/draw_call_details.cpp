/*
 * Draws an ImGui panel for one captured draw call. DrawCallInspection::draw resolves the
 * framebuffer pair, projection and call by bounds-checked indices, then builds a short-lived
 * CallView that lists the call's sections. Those sections are attributes, geometry, loads, tiles,
 * combiner, mode words, constants and dump buttons. Every per-record lookup into the workload's
 * draw data goes through recordAt, so a bad index skips a line instead of reading past an array.
 * The mod button writes into the inspection's preset key and raises its createMod flag for the
 * caller. The TMEM and shader buttons write files through the save dialog.
 */
#include "lumora/app/draw_call_details.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <imgui.h>

#include "lumora/app/combiner_decoding.hpp"
#include "lumora/app/file_dialog.hpp"
#include "lumora/app/texture_replacement_panel.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/texel.hpp"
#include "lumora/raster_pipeline.hpp"
#include "lumora/textures/presets.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {
namespace {

// These match table entries below: 3 is G_IM_SIZ_32b, cycle type 2 is G_CYC_COPY, and filter 0 is
// G_TF_POINT.
constexpr std::uint32_t colorImage32Bit = 3;
constexpr std::uint32_t cycleTypeCopyMode = 2;
constexpr std::uint32_t textureFilterPoint = 0;

// Extracts count bits starting at bit first. For example, a word with bits 20 and 21 set, read at
// first = 20 with count = 2, gives 3. Callers use counts of 1 or 2; a count of 32 would be an
// undefined shift.
std::uint32_t modeField(std::uint32_t word, std::uint32_t first, std::uint32_t count) {
    return (word >> first) & ((1u << count) - 1);
}

std::uint32_t modeFlag(std::uint32_t word, std::uint32_t position) { return (word >> position) & 1u; }

// Values of five or more, and null slots, give "Unknown (n)". The value is printed as a signed
// 32-bit number, so 0xFFFFFFFF shows as -1.
std::string gbiName(const char* const (&names)[5], std::uint32_t value) {
    if (value < 5 && names[value] != nullptr) return names[value];
    return "Unknown (" + std::to_string(static_cast<std::int32_t>(value)) + ")";
}

// A label and, on the same line, the name of its value.
void labelledName(const char* label, std::string_view name) {
    // The begin/end overload prints the view without needing a terminating null.
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
    ImGui::TextUnformatted(name.data(), name.data() + name.size());
}

// The index is 64-bit so that a 32-bit start plus an offset cannot wrap before the range check;
// out-of-range gives null.
template <typename T>
const T* recordAt(const std::vector<T>& array, std::uint64_t index) {
    return index < array.size() ? &array[index] : nullptr;
}

// A 10.2 coordinate raw and in texels.
void fixedCoordinateLine(const char* label, std::uint16_t value) {
    // For example, 37 prints as "37 (9.25)".
    ImGui::Text("%s %u (%0.2f)", label, value, value / 4.0f);
}

// Shared by load operations and draw tiles, which both carry a TileDescriptor.
void tileDescriptorLines(const TileDescriptor& tile) {
    labelledName("Addressing S", GbiText::clampMirror(tile.cms));
    labelledName("Addressing T", GbiText::clampMirror(tile.cmt));
    ImGui::Text("Mask S %u", tile.masks);
    ImGui::Text("Mask T %u", tile.maskt);
    ImGui::Text("Shift S %u", tile.shifts);
    ImGui::Text("Shift T %u", tile.shiftt);
    fixedCoordinateLine("Upper left S", tile.uls);
    fixedCoordinateLine("Upper left T", tile.ult);
    fixedCoordinateLine("Lower right S", tile.lrs);
    fixedCoordinateLine("Lower right T", tile.lrt);
    labelledName("Color format:", GbiText::imageFormat(tile.fmt));
    labelledName("Pixel size:", GbiText::pixelSize(tile.siz));
    ImGui::Text("Line %u", tile.line);
    ImGui::Text("TMEM %u", tile.tmem);
    ImGui::Text("Palette %u", tile.palette);
}

// Writes the bytes to the path the save dialog returns; a cancelled dialog or a file that
// cannot be opened writes nothing.
void writeThroughSaveDialog(const FileFilter& filter, const char* bytes, std::size_t size, bool text) {
    const std::filesystem::path path = FileDialog::getSaveFilename({filter});
    if (path.empty()) return;
    // Shader text is opened in text mode and TMEM bytes in binary mode, so only text may get
    // newline translation.
    std::ofstream file(path,
                       text ? std::ios::out | std::ios::trunc : std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) return;
    file.write(bytes, static_cast<std::streamsize>(size));
}

// Holds references only, into the inspection and its workload, so it must not outlive the draw
// call it was built for.
class CallView {
public:
    CallView(const DrawCallInspection& context, const FramebufferPair& pair, const Projection& projection,
             const DrawCall& call)
        : context(context), data(context.workload.drawData), pair(pair), projection(projection), call(call) {}

    // Sections appear in this order. The rectangle block shows only for Rectangle projections, and
    // 3D projections list indexed vertices where others list raw triangles.
    void draw() const {
        createModButton();
        changedAttributes();
        if (projection.type == Projection::Rectangle) rectangle();
        ImGui::Separator();
        ImGui::Text("Triangle count: %u", static_cast<std::uint32_t>(call.triangleCount));
        if (projection.is3D()) {
            vertices();
        } else {
            rawTriangles();
        }
        loadOperations();
        textureTiles();
        combine();
        otherModeLow();
        otherModeHigh();
        geometryMode();
        constants();
        shaderDumps();
    }

private:
    // A count of zero or below gives 0, so the vertex and triangle loops then run no iterations.
    std::uint32_t triangles() const {
        return call.triangleCount > 0 ? static_cast<std::uint32_t>(call.triangleCount) : 0;
    }

    // Clears every hash slot first so slots left from a previous key read zero. Only the first
    // hashSlots tiles are copied, and a missing tile or texture 0 leaves its slot zero.
    void createModButton() const {
        if (!ImGui::Button("Create draw call mod")) return;
        DrawCallKey& key = context.presetKey;
        key.tmemHashes.fill(0);
        for (std::uint32_t k = 0; k < call.tileCount && k < DrawCallKey::hashSlots; ++k) {
            const DrawTile* tile = recordAt(data.callTiles, std::uint64_t{call.tileIndex} + k);
            if (tile != nullptr && tile->texture != 0) key.tmemHashes[k] = tile->texture;
        }
        key.combineL = call.ccL;
        key.combineH = call.ccH;
        key.otherModeL = call.omL;
        key.otherModeH = call.omH;
        key.geometryMode = call.geometryMode;
        context.createMod = true;
    }

    void changedAttributes() const {
        // Bits 0 through 27 are examined; each set bit prints the attribute's name.
        if (call.attributesChanged == 0) return;
        ImGui::TextUnformatted("Draw Attributes Changed");
        ImGui::Indent();
        for (std::uint32_t b = 0; b <= 27; ++b) {
            if (modeFlag(call.attributesChanged, b) == 0) continue;
            const std::string_view name = DrawAttribute::name(b);
            ImGui::TextUnformatted(name.data(), name.data() + name.size());
        }
        ImGui::Unindent();
    }

    void rectangle() const {
        // Corners are 10.2 fixed point, shown raw and divided by 4.
        const FixedRect& r = call.rect;
        ImGui::Separator();
        ImGui::Text("Rect: %d %d %d %d (%0.2f %0.2f %0.2f %0.2f)", r.ulx, r.uly, r.lrx, r.lry, r.ulx / 4.0f,
                    r.uly / 4.0f, r.lrx / 4.0f, r.lry / 4.0f);
        // The steps are signed 5.10 values, shown raw as the unsigned word they widen to.
        ImGui::Text("Dsdx: %u (%0.6f)", static_cast<std::uint32_t>(std::int32_t{call.rectDsdx}),
                    call.rectDsdx / 1024.0f);
        ImGui::Text("Dtdy: %u (%0.6f)", static_cast<std::uint32_t>(std::int32_t{call.rectDtdy}),
                    call.rectDtdy / 1024.0f);
    }

    // Each triangle uses three face indices starting at faceIndicesStart. For example, start 30
    // with 2 triangles reads faces 30 to 35.
    void vertices() const {
        ImGui::Text("Face Indices Start: %u", call.faceIndicesStart);
        if (ImGui::TreeNode("Vertex contents")) {
            const std::uint64_t end = std::uint64_t{call.faceIndicesStart} + 3ull * triangles();
            for (std::uint64_t f = call.faceIndicesStart; f < end; ++f) vertexLine(f);
            ImGui::TreePop();
        }
        if (ImGui::TreeNode("Min/Max model matrix", "Min/Max model matrix: %u/%u", call.minWorldMatrix,
                            call.maxWorldMatrix)) {
            worldMatrix("Min", call.minWorldMatrix);
            worldMatrix("Max", call.maxWorldMatrix);
            ImGui::TreePop();
        }
        ImGui::Separator();
    }

    void vertexLine(std::uint64_t f) const {
        // The face gives a vertex index v. Position has 3 floats, texcoord 2 floats and
        // normal/color 4 bytes per vertex, so v = 5 reads positions 15 to 17. If any array is too
        // short the whole line is skipped.
        const std::uint32_t* face = recordAt(data.faceIndices, f);
        if (face == nullptr) return;
        const std::uint64_t v = *face;
        const Vector4* transformed = recordAt(data.posTransformed, v);
        const Vector4* screen = recordAt(data.posScreen, v);
        if (v * 3 + 3 > data.posFloats.size() || v * 2 + 2 > data.tcFloats.size() ||
            v * 4 + 4 > data.normColBytes.size() || transformed == nullptr || screen == nullptr ||
            v >= data.viewProjIndices.size() || v >= data.worldIndices.size() || v >= data.fogIndices.size() ||
            v >= data.lightIndices.size() || v >= data.lightCounts.size() || v >= data.lookAtIndices.size()) {
            return;
        }
        const float* pos = &data.posFloats[v * 3];
        const float* tc = &data.tcFloats[v * 2];
        const std::uint8_t* nc = &data.normColBytes[v * 4];
        ImGui::Text(
            "#%u: INDEX %u POS %0.2f %0.2f %0.2f TC %0.2f %0.2f NORM/COL %u %u %u %u VIEWPROJ %u WORLD %u FOG %u "
            "LIGHT %u/%u LOOKAT %u POS_TF %0.2f %0.2f %0.2f %0.2f POS_SCR %0.2f %0.2f %0.4f",
            static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(v), pos[0], pos[1], pos[2], tc[0], tc[1], nc[0],
            nc[1], nc[2], nc[3], data.viewProjIndices[v], data.worldIndices[v], data.fogIndices[v],
            data.lightIndices[v], data.lightCounts[v], data.lookAtIndices[v], (*transformed)[0], (*transformed)[1],
            (*transformed)[2], (*transformed)[3], (*screen)[0], (*screen)[1], (*screen)[2]);
    }

    void worldMatrix(const char* which, std::uint32_t index) const {
        // Each lookup is independent: a missing address prints 0, and a missing group or matrix
        // prints only its heading.
        const std::uint32_t* segmented = recordAt(data.worldSegmentedAddresses, index);
        const std::uint32_t* physical = recordAt(data.worldPhysicalAddresses, index);
        const std::uint32_t* groupIndex = recordAt(data.worldGroupIndices, index);
        const MatrixGroup* group = groupIndex != nullptr ? recordAt(data.matrixGroups, *groupIndex) : nullptr;
        const Matrix4* matrix = recordAt(data.worldTransforms, index);
        ImGui::Text("%s matrix segmented address: 0x%08X", which, segmented != nullptr ? *segmented : 0u);
        ImGui::Text("%s matrix physical address: 0x%08X", which, physical != nullptr ? *physical : 0u);
        ImGui::Text("%s matrix group:", which);
        if (group != nullptr) {
            ImGui::Indent();
            ImGui::TextUnformatted(transformGroupLine(*group).c_str());
            ImGui::Unindent();
        }
        ImGui::Text("%s matrix:", which);
        if (matrix != nullptr) matrixRowLines(*matrix);
    }

    void rawTriangles() const {
        if (!ImGui::TreeNode("Triangle contents")) return;
        // Raw vertices hold 4 position floats, 2 texcoord floats and 4 color floats each. Unlike
        // vertexLine, the first short array ends the listing; TreePop still runs after the break.
        const std::uint64_t end = std::uint64_t{call.rawIndexStart} + 3ull * triangles();
        for (std::uint64_t r = call.rawIndexStart; r < end; ++r) {
            if (r * 4 + 4 > data.triPosFloats.size() || r * 2 + 2 > data.triTcFloats.size() ||
                r * 4 + 4 > data.triColorFloats.size()) {
                break;
            }
            const float* pos = &data.triPosFloats[r * 4];
            const float* tc = &data.triTcFloats[r * 2];
            const float* col = &data.triColorFloats[r * 4];
            ImGui::Text("#%u: POS %0.3f %0.3f %0.3f %0.3f TC %0.3f %0.3f COL %0.3f %0.3f %0.3f %0.3f",
                        static_cast<std::uint32_t>(r), pos[0], pos[1], pos[2], pos[3], tc[0], tc[1], col[0], col[1],
                        col[2], col[3]);
        }
        ImGui::TreePop();
    }

    // While a selection is being opened, the node of the selected record opens and scrolls to
    // the top of the region.
    bool selectedNode(std::uint64_t workloadIndex, std::int32_t selected, const char* id, const char* format,
                      std::uint32_t k) const {
        // The selection is compared with the workload-wide record index, not the per-call number
        // k. A negative selection matches nothing. The scroll follows TreeNode so it targets the
        // node just submitted.
        const bool chosen =
            context.inspector.openSelection && selected >= 0 && workloadIndex == static_cast<std::uint64_t>(selected);
        if (chosen) ImGui::SetNextItemOpen(true);
        const bool open = ImGui::TreeNode(id, format, static_cast<int>(k));
        if (chosen) ImGui::SetScrollHereY(0.0f);
        return open;
    }

    void loadOperations() const {
        // PushID(k) keeps the identically labelled nodes apart. Listing stops at the first record
        // past the array.
        for (std::uint32_t k = 0; k < call.loadCount; ++k) {
            const std::uint64_t index = std::uint64_t{call.loadIndex} + k;
            const LoadOperation* load = recordAt(data.loadOperations, index);
            if (load == nullptr) break;
            ImGui::PushID(static_cast<int>(k));
            if (selectedNode(index, context.inspector.selectedLoadOperation, "Load operation",
                             "Load operation #%d:", k)) {
                ImGui::Indent();
                loadOperation(*load);
                ImGui::Unindent();
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
    }

    // Tile and TLUT loads show four corner coordinates. A Block load shows its lrt field as the
    // DXT value instead. Any other kind leaves "Type:" with nothing after it.
    static void loadOperation(const LoadOperation& load) {
        ImGui::TextUnformatted("Texture");
        ImGui::Indent();
        ImGui::Text("Address: 0x%08X", load.image.address);
        labelledName("Color format:", GbiText::imageFormat(load.image.fmt));
        labelledName("Pixel size:", GbiText::pixelSize(load.image.siz));
        ImGui::Text("Width: %u", load.image.width);
        ImGui::Unindent();
        ImGui::TextUnformatted("Tile");
        ImGui::Indent();
        tileDescriptorLines(load.tile);
        ImGui::Unindent();
        ImGui::TextUnformatted("Operation");
        ImGui::Indent();
        ImGui::TextUnformatted("Type:");
        switch (load.kind) {
            case LoadOperation::Tile:
            case LoadOperation::TLUT:
                ImGui::SameLine();
                ImGui::TextUnformatted(load.kind == LoadOperation::Tile ? "Tile" : "TLUT");
                ImGui::Text("Tile #%u", load.tileIndex);
                fixedCoordinateLine("Upper left S", load.uls);
                fixedCoordinateLine("Upper left T", load.ult);
                fixedCoordinateLine("Lower right S", load.lrs);
                fixedCoordinateLine("Lower right T", load.lrt);
                break;
            case LoadOperation::Block:
                ImGui::SameLine();
                ImGui::TextUnformatted("Block");
                ImGui::Text("Tile #%u", load.tileIndex);
                fixedCoordinateLine("Upper left S", load.uls);
                fixedCoordinateLine("Upper left T", load.ult);
                fixedCoordinateLine("Lower right S", load.lrs);
                ImGui::Text("DXT %u", load.lrt);
                break;
            default:
                break;
        }
        ImGui::Unindent();
    }

    void textureTiles() const {
        // Same pattern as loadOperations, matched against the selected texture tile.
        for (std::uint32_t l = 0; l < call.tileCount; ++l) {
            const std::uint64_t index = std::uint64_t{call.tileIndex} + l;
            const DrawTile* tile = recordAt(data.callTiles, index);
            if (tile == nullptr) break;
            ImGui::PushID(static_cast<int>(l));
            if (selectedNode(index, context.inspector.selectedTextureTile, "Texture tile", "Texture tile #%d:", l)) {
                ImGui::Indent();
                textureTile(*tile);
                ImGui::Unindent();
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
    }

    void textureTile(const DrawTile& tile) const {
        tileDescriptorLines(tile.tile);
        ImGui::Text("Sample Width %u", tile.sampleWidth);
        ImGui::Text("Sample Height %u", tile.sampleHeight);
        const FixedRect& bounds = tile.texcoordBounds;
        // Bounds are shown only when lower-right is not above or left of upper-left; inverted
        // bounds are hidden.
        if (bounds.lrx >= bounds.ulx && bounds.lry >= bounds.uly) {
            ImGui::Text("Min Texcoord: %d %d", bounds.ulx, bounds.uly);
            ImGui::Text("Max Texcoord: %d %d", bounds.lrx, bounds.lry);
        }
        // A tile fed by a framebuffer copy shows the copy found under its texture id. Other tiles
        // show the replacement panel for their texture.
        if (tile.usesTileCopy != 0) {
            const auto& copies = context.framebufferManager.tileCopies();
            const auto found = copies.find(tile.texture);
            if (found != copies.end() &&
                ImGui::TreeNode("Tile Copy", "Tile Copy ID %llu", static_cast<unsigned long long>(tile.texture))) {
                const TileCopy& copy = found->second;
                ImGui::Indent();
                ImGui::Text("Address %u / 0x%X", copy.address, copy.address);
                ImGui::Text("Left %u", copy.left);
                ImGui::Text("Top %u", copy.top);
                ImGui::Text("Width %u", copy.width);
                ImGui::Text("Height %u", copy.height);
                ImGui::Unindent();
                ImGui::TreePop();
            }
        } else {
            // Filtered sampling takes the replacement's half-texel shift.
            const bool filtered =
                modeField(call.omH, 12, 2) != textureFilterPoint && modeField(call.omH, 20, 2) != cycleTypeCopyMode;
            const TextureReplacementPanel panel(context.textureCache);
            panel.draw(tile.texture, filtered ? ReplacementShift::Auto : ReplacementShift::None);
        }
        if (ImGui::Button("Dump TMEM")) dumpTMEM(tile.texture);
    }

    void dumpTMEM(std::uint64_t hash) const {
        TextureCache& cache = context.textureCache;
        std::uint32_t slot = 0;
        // The hash is looked up for this workload's frame number; a failed lookup or a null
        // texture writes nothing.
        if (!cache.useTextureIndex(hash, context.workload.frameNumber, slot)) return;
        const Texture* texture = cache.getTexture(slot);
        if (texture == nullptr) return;
        // The stored bytes are never changed once the texture is in the map.
        const std::vector<std::uint8_t>& bytes = texture->bytesTMEM;
        writeThroughSaveDialog(FileFilter("BIN Files", "bin"), reinterpret_cast<const char*>(bytes.data()),
                               bytes.size(), false);
    }

    void combine() const {
        // The word that carries colour A and C is the combine command's high word.
        const CombineWords words{call.ccL, call.ccH};
        // Both cycles are always listed, whatever the cycle type in the high mode word.
        if (!ImGui::TreeNode("Combine", "Combine: %u %u", words.high, words.low)) return;
        ImGui::Indent();
        for (std::uint32_t cycle = 0; cycle < 2; ++cycle) {
            ImGui::Text("Cycle #%u:", cycle);
            ImGui::Indent();
            ImGui::Text("Color: %s", CombinerText::colorFormula(words, cycle).c_str());
            ImGui::Text("Alpha: %s", CombinerText::alphaFormula(words, cycle).c_str());
            ImGui::Unindent();
        }
        ImGui::Unindent();
        ImGui::TreePop();
    }

    void otherModeLow() const {
        const std::uint32_t w = call.omL;
        if (!ImGui::TreeNode("Other mode low", "Other mode low: %u", w)) return;
        // Every field read here is two bits wide, so its index 0–3 always falls inside these
        // four-entry tables.
        static constexpr const char* alphaCompare[] = {"G_AC_NONE", "G_AC_THRESHOLD", "UNKNOWN", "G_AC_DITHER"};
        static constexpr const char* coverage[] = {"CVG_DST_CLAMP", "CVG_DST_WRAP", "CVG_DST_FULL", "CVG_DST_SAVE"};
        static constexpr const char* zMode[] = {"ZMODE_OPA", "ZMODE_INTER", "ZMODE_XLU", "ZMODE_DEC"};
        ImGui::Indent();
        ImGui::Text("Alpha compare: %s", alphaCompare[modeField(w, 0, 2)]);
        ImGui::Text("Coverage destination: %s", coverage[modeField(w, 8, 2)]);
        ImGui::Text("Coverage multiply alpha: %d", modeFlag(w, 12));
        ImGui::Text("Alpha coverage select: %d", modeFlag(w, 13));
        ImGui::Text("Color on coverage: %d", modeFlag(w, 7));
        ImGui::Text("Anti-aliasing enabled: %d", modeFlag(w, 3));
        ImGui::TextUnformatted(modeFlag(w, 2) != 0 ? "Z source: G_ZS_PRIM" : "Z source: G_ZS_PIXEL");
        ImGui::Text("Z compare: %d", modeFlag(w, 4));
        ImGui::Text("Z update: %d", modeFlag(w, 5));
        ImGui::Text("Z mode: %s", zMode[modeField(w, 10, 2)]);
        ImGui::Text("Force blender: %d", modeFlag(w, 14));
        // The blender analysis takes both mode words, not only the low one.
        BlenderAnalysis(call.omL, call.omH).draw();
        ImGui::Unindent();
        ImGui::TreePop();
    }

    void otherModeHigh() const {
        const std::uint32_t w = call.omH;
        if (!ImGui::TreeNode("Other mode high", "Other mode high: %u", w)) return;
        struct Field {
            const char* label;
            std::uint32_t first;
            const char* names[4];
        };
        // Each entry gives a two-bit field's start bit and the names for values 0 to 3. For
        // example, bits 20–21 equal to 1 print G_CYC_2CYCLE.
        static constexpr Field fields[] = {
            {"Cycle type:", 20, {"G_CYC_1CYCLE", "G_CYC_2CYCLE", "G_CYC_COPY", "G_CYC_FILL"}},
            {"Texture filtering:", 12, {"G_TF_POINT", "Unknown", "G_TF_BILERP", "G_TF_AVERAGE"}},
            {"Texture detail:", 17, {"G_TD_CLAMP", "G_TD_SHARPEN", "G_TD_DETAIL", "G_TD_SHARPEN | G_TD_DETAIL"}},
            {"Texture LUT:", 14, {"G_TT_NONE", "Unknown", "G_TT_RGBA16", "G_TT_IA16"}},
            {"Alpha Dither:", 4, {"G_AD_PATTERN", "G_AD_NOTPATTERN", "G_AD_NOISE", "G_AD_DISABLE"}},
            {"RGB Dither:", 6, {"G_CD_MAGICSQ", "G_CD_BAYER", "G_CD_NOISE", "G_CD_DISABLE"}},
        };
        ImGui::Indent();
        for (const Field& field : fields) labelledName(field.label, field.names[modeField(w, field.first, 2)]);
        ImGui::Text("Combiner key: %s", modeFlag(w, 8) != 0 ? "G_CK_KEY" : "G_CK_NONE");
        ImGui::Text("Texture LOD: %s", modeFlag(w, 16) != 0 ? "G_TL_LOD" : "G_TL_TILE");
        ImGui::Text("Texture perspective: %s", modeFlag(w, 19) != 0 ? "G_TP_PERSP" : "G_TP_NONE");
        ImGui::Unindent();
        ImGui::TreePop();
    }

    void geometryMode() const {
        const std::uint32_t w = call.geometryMode;
        if (!ImGui::TreeNode("Geometry mode", "Geometry mode: %u", w)) return;
        ImGui::Indent();
        ImGui::Text("Lighting: %d", modeFlag(w, 17));
        ImGui::Text("Point lighting: %d", modeFlag(w, 22));
        ImGui::Text("Texture gen: %d", modeFlag(w, 18));
        ImGui::Text("Texture gen linear: %d", modeFlag(w, 19));
        ImGui::Text("Fog: %d", modeFlag(w, 16));
        // Culling and smooth shading use masks carried by the call rather than fixed bit
        // positions. Cull prints the masked value raw, while smooth shading is reduced to 0 or 1.
        ImGui::Text("Cull flags: %u", w & call.cullMask);
        ImGui::Text("Shading: %u", modeFlag(w, 2));
        ImGui::Text("Shading smooth: %u", (w & call.smoothShadingMask) != 0 ? 1u : 0u);
        ImGui::Unindent();
        ImGui::TreePop();
    }

    void constants() const {
        // Each color is four floats printed in order.
        const auto color = [](const char* label, const float* c) {
            ImGui::Text("%s %f %f %f %f", label, c[0], c[1], c[2], c[3]);
        };
        color("Prim color:", call.primColor);
        ImGui::Text("Prim LOD (Frac/Min): %f %f", call.primLOD[0], call.primLOD[1]);
        ImGui::Text("Prim depth (Z/DZ): %f %f", call.primDepth[0], call.primDepth[1]);
        color("Env color:", call.envColor);
        color("Fog color:", call.fogColor);
        // The fill word holds one 32-bit pixel, or two 16-bit ones of which the low is shown.
        const Texel::Float4 fill = pair.colorSiz == colorImage32Bit ? Texel::rgba32ToFloat4(call.fillColor)
                                                                    : Texel::rgba16ToFloat4(call.fillColor & 0xFFFF);
        color("Fill color:", fill.data());
        color("Blend color:", call.blendColor);
        const std::int32_t* k = call.convertK;
        ImGui::Text("Convert K: %d %d %d %d %d %d", k[0], k[1], k[2], k[3], k[4], k[5]);
        ImGui::Text("Key center: %f %f %f", call.keyCenter[0], call.keyCenter[1], call.keyCenter[2]);
        ImGui::Text("Key scale: %f %f %f", call.keyScale[0], call.keyScale[1], call.keyScale[2]);
        const FixedRect& s = call.scissor;
        ImGui::Text("Scissor: %d %d %d %d", s.ulx, s.uly, s.lrx, s.lry);
        ImGui::Text("Scissor Mode: %u", call.scissorMode);
    }

    void shaderDumps() const {
        // Both buttons are drawn every frame. If both report a click, the pixel shader is written.
        const bool pixel = ImGui::Button("Dump Pixel Shader");
        const bool vertex = ImGui::Button("Dump Vertex Shader");
        if (!pixel && !vertex) return;
        const RenderParams& p = call.renderParams;
        // Source is regenerated from the call's render parameters, not from the combine and mode
        // words shown above.
        const RasterShader::Sources sources =
            RasterShader::generateSource(ShaderDescription{p.ccL, p.ccH, p.omL, p.omH, p.flags});
        const std::string& text = pixel ? sources.pixel : sources.vertex;
        writeThroughSaveDialog(FileFilter("HLSL", "hlsl"), text.data(), text.size(), true);
    }

    const DrawCallInspection& context;
    const DrawData& data;
    const FramebufferPair& pair;
    const Projection& projection;
    const DrawCall& call;
};

}  // namespace

namespace GbiText {

std::string imageFormat(std::uint32_t value) {
    // Index 1 has no format name, so 1 prints as "Unknown (1)".
    static constexpr const char* names[5] = {"G_IM_FMT_RGBA", nullptr, "G_IM_FMT_CI", "G_IM_FMT_IA", "G_IM_FMT_I"};
    return gbiName(names, value);
}

std::string pixelSize(std::uint32_t value) {
    // Only sizes 0 to 3 have names; 4 prints as "Unknown (4)".
    static constexpr const char* names[5] = {"G_IM_SIZ_4b", "G_IM_SIZ_8b", "G_IM_SIZ_16b", "G_IM_SIZ_32b", nullptr};
    return gbiName(names, value);
}

std::string clampMirror(std::uint32_t value) {
    // Values 0 to 3 cover the wrap, mirror and clamp combinations; 4 and above are unknown.
    static constexpr const char* names[5] = {"G_TX_WRAP", "G_TX_MIRROR", "G_TX_CLAMP", "G_TX_MIRROR | G_TX_CLAMP",
                                             nullptr};
    return gbiName(names, value);
}

}  // namespace GbiText

void matrixRowLines(const Matrix4& m) {
    ImGui::Indent();
    // Each row prints its four elements on one indented line.
    for (const auto& row : m) ImGui::Text("%f %f %f %f", row[0], row[1], row[2], row[3]);
    ImGui::Unindent();
}

std::string transformGroupLine(const MatrixGroup& g) {
    char text[160];
    // The text lives in a 160-byte buffer; snprintf cuts anything past 159 characters.
    std::snprintf(text, sizeof(text),
                  "0x%08X (POS %u ROT %u SCA %u SKEW %u PERSP %u VERT %u TC %u TILE %u LOOKAT %u ORDER %u ASPECT %u "
                  "EDIT %u)",
                  g.id, g.position, g.rotation, g.scale, g.skew, g.perspective, g.vertex, g.texcoord, g.tile, g.lookAt,
                  g.order, g.aspect, g.editable);
    return text;
}

void DrawCallInspection::draw(const CallIndices& indices) const {
    // Each index is checked against its own container in turn; any one out of range draws nothing.
    if (indices.pair >= workload.framebufferPairs.size()) return;
    const FramebufferPair& pair = workload.framebufferPairs[indices.pair];
    if (indices.projection >= pair.projections.size()) return;
    const Projection& projection = pair.projections[indices.projection];
    if (indices.call >= projection.drawCalls.size()) return;
    CallView(*this, pair, projection, projection.drawCalls[indices.call]).draw();
}

}  // namespace Lumora

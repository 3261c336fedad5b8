/*
 * Builds the three kinds of framebuffer operation; each builder sets the kind and fills only the
 * field group that kind reads. A tile copy key is hashed with XXH3 over the raw bytes of the whole
 * struct.
 */
#include "lumora/frame/framebuffer_operation.hpp"

#include <xxhash.h>

namespace Lumora {

std::uint64_t TileCopyKey::hash() const { return XXH3_64bits(this, sizeof(*this)); }

FramebufferOperation FramebufferOperation::writeChanges(std::uint32_t address, std::uint64_t textureId) {
    FramebufferOperation operation;
    operation.kind = WriteChanges;
    operation.writeChangesFields = {address, textureId};
    return operation;
}

FramebufferOperation FramebufferOperation::createTileCopy(std::uint64_t tileCopyId, const TileCopyKey& key) {
    FramebufferOperation operation;
    operation.kind = CreateTileCopy;
    operation.createTileCopyFields = {key.address, tileCopyId, key};
    return operation;
}

FramebufferOperation FramebufferOperation::reinterpretTile(const ReinterpretTileFields& fields) {
    FramebufferOperation operation;
    operation.kind = ReinterpretTile;
    operation.reinterpretTileFields = fields;
    return operation;
}

}  // namespace Lumora

#pragma once
// Fixture for the tests of object shapes: objects with type records carrying a collision
// shape, the matrix constants the transform reads, host trigonometry, and fakes of the size
// queries that grow a shape by a second object.

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../../world/object_records.hpp"
#include "../../world/type_records.hpp"
#include "../collision_shape_records.hpp"
#include "face_fixture.hpp"

namespace face_test {

class ShapeTest : public FaceTest {
protected:
    static constexpr std::uint32_t objects = 0x80410000;
    static constexpr std::uint32_t types = 0x80418000;
    static constexpr std::uint32_t corners = 0x80405000;

    struct Size {
        float radius;  // util_float_1362
        float sunk;    // util_1361
        float raised;  // obj_kind_value
    };

    void SetUp() override {
        FaceTest::SetUp();
        for (std::uint32_t one : {0x800FA360u, 0x800FA388u, 0x800FA38Cu, 0x800FA184u, 0x800FA384u, 0x800FA3A0u,
                                  0x800FA3D8u})
            put_f32(one, 1.0f);
        put_f64(0x800F8C20, 1.5);  // growth of a box per unit of the grown radius
        put_f32(0x800F8C28, 0.5f);  // size to half size
        put_f32(0x800F8C2C, 0.5f);  // heading to half angle
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        size_fake(game::util_float_1362, "radius", &Size::radius);
        size_fake(game::util_1361, "sunk", &Size::sunk);
        size_fake(game::obj_kind_value, "raised", &Size::raised);
    }

    // Object n at `position`, unturned, its type's shape of the given type and sizes.
    std::uint32_t shaped(std::uint32_t n, std::uint16_t type, Vec3 position, float radius, float size_x, float height,
                         float size_z, Vec3 centre = {0, 0, 0}) {
        namespace cs = game::collision_shape;
        const std::uint32_t obj = objects + game::object::size * n;
        const std::uint32_t t = types + 0x100 * n;
        put_u32(obj + game::object::type_record, t);
        put_vec(obj + game::object::position, position);
        put_vec(obj + game::object::orientation, {0, 0, 0});
        put_f32(obj + game::object::orientation + 12, 1.0f);
        put_f32(obj + game::object::heading, 0.0f);
        put_f32(obj + game::object::tilt, 0.0f);
        const std::uint32_t shape = t + game::type_record::shape;
        put_u16(shape + cs::type, type);
        put_f32(shape + cs::radius, radius);
        put_f32(shape + cs::size_x, size_x);
        put_f32(shape + cs::height, height);
        put_f32(shape + cs::size_z, size_z);
        put_f32(shape + cs::centre_x, centre.x);
        put_f32(shape + cs::base_y, centre.y);
        put_f32(shape + cs::centre_z, centre.z);
        return obj;
    }
    std::uint32_t shape_of(std::uint32_t obj) { return u32_at(obj + game::object::type_record) + game::type_record::shape; }

    std::map<std::uint32_t, Size> sizes;
    std::vector<std::string> size_calls;

private:
    void size_fake(MipsFunction f, std::string name, float Size::*field) {
        fake(f, [this, name, field](std::uint8_t*, MipsContext* c) {
            size_calls.push_back(name);
            const auto it = sizes.find(vexo::arg_u32(c, 0));
            vexo::set_fpr_f32(c, 0, it == sizes.end() ? 0.0f : it->second.*field);
        });
    }
};

}  // namespace face_test

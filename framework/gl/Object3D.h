#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace ZEV {

// A drawable of an OpenGL scene. Its owner sets position, rotation and
// scale, then calls updateAndDraw once per frame on the context's thread.
// initialise, draw and shutdown run on that thread too: initialise when the
// context is created, shutdown when it closes.
class Object3D {
public:
    virtual ~Object3D() = default;
    virtual void initialise() = 0;
    virtual void shutdown() = 0;
    virtual void draw() = 0;

    // model = translate(position) x rotation x scale; mvp = projection x view x model.
    void updateAndDraw(glm::mat4 const& projection, glm::mat4 const& view);

    glm::vec3 position { 0.0f, 0.0f, 0.0f };
    glm::quat rotation { 1.0f, 0.0f, 0.0f, 0.0f }; // w first in GLM's constructor: the identity
    glm::vec3 scale { 1.0f, 1.0f, 1.0f };
    glm::mat4 mvp { 1.0f };
    glm::mat4 model { 1.0f };
};

} // namespace ZEV

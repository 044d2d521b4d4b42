/*
 * Builds meshes and textures the first time a name is asked for, uploads them and hands out
 * indices into its lists. Find answers known names from a map and sends others to Make, which
 * stores an id for unknown names too, so a wrong name costs one warning and no further builds. A
 * mesh's per-instance attributes have no buffer until BindInstances points them at one, so that
 * call has to come before an instanced draw.
 */
#include "engine/render/internal/GpuResources.h"

#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/render/MeshRecipe.h"
#include "engine/render/internal/InstanceBatches.h"
#include "engine/render/internal/PrimitiveMeshes.h"
#include "engine/render/internal/ProceduralTextures.h"

namespace engine::render_internal {

namespace {
const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }
}  // namespace

MeshCache::~MeshCache() {
    for (GpuMesh& m : _meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
}

int MeshCache::Find(const std::string& name) {
    auto it = _byName.find(name);
    if (it != _byName.end()) return it->second;
    return Make(name);
}

int MeshCache::Make(const std::string& name) {
    MeshData data;
    MeshRecipe recipe;
    const bool primitive = BuildPrimitiveMesh(name, data);
    if (!primitive && !(_recipes && _recipes(name, recipe))) {
        Log::Warning(Str("Renderer: no mesh named '", name, "'; drawn as a box"));
        // Find leads back into Make while the box is not built yet, so "box" must itself be a name
        // that can be built; otherwise this would recurse without end.
        const int box = Find("box");
        _byName[name] = box;
        return box;
    }
    if (!primitive) BuildRecipeMesh(recipe, data);
    const int id = Upload(data);
    int low = id, tiny = id;
    if (primitive) {
        if (HasLowDetail(name) && BuildPrimitiveMesh(name, data, MeshDetail::Low)) low = Upload(data);
        if (HasLowDetail(name) && BuildPrimitiveMesh(name, data, MeshDetail::Tiny)) tiny = Upload(data);
    } else {
        BuildRecipeMesh(recipe, data, MeshDetail::Low);
        low = Upload(data);
        BuildRecipeMesh(recipe, data, MeshDetail::Tiny);
        tiny = Upload(data);
    }
    // All levels carry the same two ids, so the switch works from whichever level a caller holds.
    // With ids 4, 5 and 6, all three entries name 5 as low and 6 as tiny. A level that was not
    // built keeps the full mesh's id.
    for (const int level : {id, low, tiny}) {
        _meshes[static_cast<std::size_t>(level)].lowDetail = low;
        _meshes[static_cast<std::size_t>(level)].tinyDetail = tiny;
    }
    _byName[name] = id;
    return id;
}

int MeshCache::Upload(const MeshData& data) {
    GpuMesh m;
    m.indexCount = static_cast<int>(data.indices.size());
    m.doubleSided = data.doubleSided;
    m.unlit = data.unlit;
    m.radius = data.boundingRadius;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    // The vertex array remembers this binding, so it has to be made while the array is bound and
    // left alone until the array is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, uv)));
    // Locations 3 to 6 take the four columns of the model matrix, 7 the colour and 8 the uv
    // values; each advances once per instance.
    for (GLuint loc = 3; loc <= 8; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    const int id = static_cast<int>(_meshes.size());
    m.lowDetail = m.tinyDetail = id;
    _meshes.push_back(m);
    return id;
}

// GL 3.3 and ES 3.0 draw calls take no first instance, so the start is built into the pointers and
// they must be set again for another range. `first` counts instances, not bytes. The vertex array
// stays bound for the draw.
void MeshCache::BindInstances(int id, unsigned buffer, std::size_t first) const {
    glBindVertexArray(Get(id).vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const std::size_t base = first * sizeof(InstanceData);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              Offset(base + offsetof(InstanceData, model) + c * sizeof(Vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), Offset(base + offsetof(InstanceData, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), Offset(base + offsetof(InstanceData, uv)));
}

TextureCache::~TextureCache() {
    for (Texture& t : _textures) glDeleteTextures(1, &t.name);
}

int TextureCache::Find(const std::string& name) {
    auto it = _byName.find(name);
    if (it != _byName.end()) return it->second;
    return Make(name);
}

int TextureCache::Make(const std::string& name) {
    TextureImage image;
    // An empty name builds the white image. Binding the temporary string to a const reference
    // keeps it alive to the end of the function.
    const std::string& source = name.empty() ? std::string("white") : name;
    if (!BuildProceduralTexture(source, image)) {
        Log::Warning(Str("Renderer: no texture named '", name, "'; drawn plain"));
        const int white = Find("");
        _byName[name] = white;
        return white;
    }
    Texture t;
    t.translucent = image.translucent;
    glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    // Rows are read without padding at their ends. The setting belongs to the context and stays in
    // force afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // The minifying filter set below reads the smaller levels; without them the texture would be
    // incomplete and sample as black.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    const int id = static_cast<int>(_textures.size());
    _textures.push_back(t);
    _byName[name] = id;
    return id;
}

}  // namespace engine::render_internal

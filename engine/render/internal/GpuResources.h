// Meshes and textures on the GPU, made on first use from their names. Needs a
// current GL context for its whole life.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {
struct MeshRecipe;
}

namespace engine::render_internal {

struct MeshData;

struct GpuMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
    bool doubleSided = false;
    bool unlit = false;
    float radius = 0.87f;  // bounding sphere around the origin before scale
    int lowDetail = -1;    // id of the same mesh with fewer triangles (itself when none)
    int tinyDetail = -1;   // and with fewer still, for a few pixels or shadow texels
};

class MeshCache {
public:
    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // Where names that are no primitive are looked up: fills the recipe and returns
    // true for a name it knows (the World's content meshes).
    using RecipeSource = std::function<bool(const std::string& name, MeshRecipe& out)>;
    void SetRecipeSource(RecipeSource source) { _recipes = std::move(source); }

    // Id of the mesh with this name: a primitive, else a recipe from the source. An
    // unknown name gives the box, logged once.
    int Find(const std::string& name);
    const GpuMesh& Get(int id) const { return _meshes[static_cast<std::size_t>(id)]; }
    // Points the mesh's instance attributes (locations 3-8) at `buffer`, from
    // instance `first` on. The mesh's vertex array is left bound.
    void BindInstances(int id, unsigned buffer, std::size_t first) const;

private:
    int Make(const std::string& name);
    int Upload(const MeshData& data);
    RecipeSource _recipes;
    std::vector<GpuMesh> _meshes;
    std::unordered_map<std::string, int> _byName;
};

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Id of the texture with this name; "" is plain white; an unknown name is white
    // too, logged once.
    int Find(const std::string& name);
    unsigned GlName(int id) const { return _textures[static_cast<std::size_t>(id)].name; }
    bool Translucent(int id) const { return _textures[static_cast<std::size_t>(id)].translucent; }

private:
    struct Texture {
        unsigned name = 0;
        bool translucent = false;
    };
    int Make(const std::string& name);
    std::vector<Texture> _textures;
    std::unordered_map<std::string, int> _byName;
};

}  // namespace engine::render_internal

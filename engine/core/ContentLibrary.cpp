/*
 * Reads the JSON under a content root into parsed recipes and keeps templates and generated meshes
 * in maps by name. LoadTemplates first gathers the raw entries of all files, then parses each one
 * after the bases it names. Scenes are parsed on request against the finished template map and get
 * a hash that also covers the templates they copy, so templates have to be loaded before the
 * scenes that use them. The mutex guards only the scenes added in code. The template and mesh maps
 * are read without a lock and must not change while another thread parses a scene.
 */
#include "engine/core/ContentLibrary.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "engine/core/TemplateGenerators.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// Only the root is checked. Children may be copies of templates, and HashObjects follows those. A
// variant is checked on the parsed result, after its base has been looked up.
void CheckTemplateRoot(const ObjectRecipe& r, const std::string& file) {
    if (!r.templateName.empty())
        throw ContentError(file + ": " + r.name + ": a template cannot itself be a template copy at its root");
}

// Runs a templates file's generator entry `at` ("templates[2]") on its table.
GeneratedContent RunGenerator(const json& entry, const std::string& root, const std::string& file,
                              const std::string& at, std::string& tableFile) {
    // Runs before the other checks, so a misspelt "tabel" is reported under its own name and not
    // as a missing table.
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (it.key() != "generator" && it.key() != "table")
            throw ContentError(file + ": " + at + "." + it.key() + ": unknown key of a generator entry");
    // On a const json, operator[] needs the key to exist. LoadTemplates comes here only for
    // entries that contain "generator"; "table" has no such guarantee, so it is tested with
    // contains() first.
    if (!entry["generator"].is_string()) throw ContentError(file + ": " + at + ".generator: expected a generator's name");
    const std::string name = entry["generator"].get<std::string>();
    const TemplateGenerator* generator = TemplateGeneratorRegistry::Find(name);
    if (!generator) throw ContentError(file + ": " + at + ".generator: unknown template generator '" + name + "'");
    if (!entry.contains("table") || !entry["table"].is_string() || entry["table"].get<std::string>().empty())
        throw ContentError(file + ": " + at + ".table: expected the table's path in the content folder");
    const std::string table = entry["table"].get<std::string>();
    // The two dots are refused anywhere in the path, so a file called "a..b.json" cannot be named
    // either. front() needs a non-empty string, which the check above ensures.
    if (table.find("..") != std::string::npos || table.front() == '/')
        throw ContentError(file + ": " + at + ".table: '" + table + "' leaves the content folder");
    // Handed back so that the caller files what was made under the table's path; later errors then
    // point at the table and not at the templates file.
    tableFile = (fs::path(root) / table).string();
    return (*generator)(ReadJsonFile(tableFile), tableFile);
}
}  // namespace

void ContentLibrary::LoadTemplates() {
    const fs::path dir = fs::path(_root) / "templates";
    if (!fs::is_directory(dir)) throw ContentError(dir.string() + ": template folder not found");
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());  // deterministic across file systems

    // First every file's entries by name, so that a variant may name a base defined
    // in any file; then each is parsed, its bases before it.
    struct Entry {
        json recipe;
        std::string file;
    };
    // The map finds a base by name, while the vector remembers the reading order, so that parsing
    // starts from templates in file order and the first error reported is the same on each run.
    std::map<std::string, Entry, std::less<>> entries;
    std::vector<std::string> order;
    // Files one raw entry without parsing it, since its base may not have been read yet. The JSON
    // is moved out of t, so the caller must not use the entry afterwards.
    auto add = [&](json& t, const std::string& file) {
        if (!t.is_object() || !t.contains("name") || !t["name"].is_string()) {
            if (t.is_object() && t.contains("base"))
                throw ContentError(file + ": (variant).name: a template needs its own name");
            ParseObjectRecipe(t, file, "");  // throws the plain recipe's error
        }
        const std::string name = t["name"].get<std::string>();
        if (auto it = entries.find(name); it != entries.end())
            throw ContentError(file + ": " + name + ": template defined twice (also in " + it->second.file + ")");
        // Templates already in the library count as duplicates too, so loading a folder with
        // templates a second time throws. It also means that a name in entries is absent from
        // _templates until resolve puts it there.
        if (auto it = _templates.find(name); it != _templates.end())
            throw ContentError(file + ": " + name + ": template defined twice (also in " + it->second.file + ")");
        order.push_back(name);
        entries.emplace(name, Entry{std::move(t), file});
    };
    for (const fs::path& f : files) {
        const std::string file = f.string();
        json j = ReadJsonFile(file);
        if (!j.is_object() || !j.contains("templates") || !j["templates"].is_array())
            throw ContentError(file + ": templates: expected an array");
        for (std::size_t i = 0; i < j["templates"].size(); ++i) {
            json& t = j["templates"][i];
            // Entries that are not objects also go to add, which reports them.
            if (!t.is_object() || !t.contains("generator")) {
                add(t, file);
                continue;
            }
            std::string tableFile;
            GeneratedContent made = RunGenerator(t, _root, file, "templates[" + std::to_string(i) + "]", tableFile);
            // Made entries take the same path as handwritten ones: they can be variants or serve
            // as bases, and a name clash is caught.
            for (json& g : made.templates) add(g, tableFile);
            for (GeneratedContent::Mesh& m : made.meshes) {
                if (auto it = _meshes.find(m.name); it != _meshes.end())
                    throw ContentError(tableFile + ": " + m.name + ": mesh made twice (also by " + it->second.file + ")");
                _meshes.emplace(std::move(m.name), Mesh{std::move(m.recipe), tableFile});
            }
        }
    }

    std::vector<std::string> resolving;  // bases being resolved, innermost last
    std::function<void(const std::string&)> resolve;
    // ParseObjectRecipe calls this for a recipe's base and gets it back fully parsed. The
    // reference stays valid while further templates are added, because std::map does not move its
    // elements. The loop test must come first: two templates naming each other as base would
    // otherwise recurse without end.
    const BaseLookup bases = [&](const std::string& base, const std::string& file,
                                 const std::string& path) -> const ObjectRecipe& {
        if (std::find(resolving.begin(), resolving.end(), base) != resolving.end()) {
            std::string loop;
            // Starts at the repeated name and leaves out what led to it. With x, a, b being
            // resolved and b naming a, the text is "a -> b -> a".
            for (auto it = std::find(resolving.begin(), resolving.end(), base); it != resolving.end(); ++it)
                loop += *it + " -> ";
            throw ContentError(file + ": " + path + ": a loop of bases: " + loop + base);
        }
        // A base that is in none of the files may still have come from AddTemplate, so the library
        // is searched in either case.
        if (entries.count(base)) resolve(base);
        auto it = _templates.find(base);
        if (it == _templates.end()) throw ContentError(file + ": " + path + ": unknown base template '" + base + "'");
        return it->second.recipe;
    };
    // Parses one entry and, through bases, what it builds on. The early return means a base shared
    // by many variants is parsed once. A throw skips the pop, which does no harm because the stack
    // is local and the exception ends the load.
    resolve = [&](const std::string& name) {
        if (_templates.count(name)) return;
        const Entry& e = entries.at(name);
        resolving.push_back(name);
        ObjectRecipe r = ParseObjectRecipe(e.recipe, e.file, "", bases);
        resolving.pop_back();
        CheckTemplateRoot(r, e.file);
        _templates.emplace(name, Template{std::move(r), e.file});
    };
    for (const std::string& name : order) resolve(name);
}

// Replaces silently where LoadTemplates would throw. The entry is assigned in place, so a pointer
// from FindTemplate then sees the new recipe. Variants parsed earlier are not parsed again.
void ContentLibrary::AddTemplate(std::string name, ObjectRecipe recipe, std::string file) {
    _templates[std::move(name)] = Template{std::move(recipe), std::move(file)};
}

void ContentLibrary::AddTemplateJson(const json& j, const std::string& file) {
    ObjectRecipe r = ParseObjectRecipe(j, file, "", ResolvedBases());
    CheckTemplateRoot(r, file);
    // Copied first because r is moved in the same call, and the order in which arguments are
    // evaluated is not fixed.
    std::string name = r.name;
    AddTemplate(std::move(name), std::move(r), file);
}

// The lookup for use after loading. It finds only templates that are already parsed and resolves
// nothing, so it needs no loop test. It captures this, so the library must outlive it.
BaseLookup ContentLibrary::ResolvedBases() const {
    return [this](const std::string& base, const std::string& file, const std::string& path) -> const ObjectRecipe& {
        auto it = _templates.find(base);
        if (it == _templates.end()) throw ContentError(file + ": " + path + ": unknown base template '" + base + "'");
        return it->second.recipe;
    };
}

void ContentLibrary::AddMesh(std::string name, json recipe, std::string file) {
    _meshes[std::move(name)] = Mesh{std::move(recipe), std::move(file)};
}

// Returns null for an unknown name. The pointer leads into the map and stays valid when other
// meshes are added.
const ContentLibrary::Mesh* ContentLibrary::FindMesh(std::string_view name) const {
    auto it = _meshes.find(name);
    return it == _meshes.end() ? nullptr : &it->second;
}

// The names come out sorted, as the map is ordered by key.
std::vector<std::string> ContentLibrary::MeshNames() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : _meshes) out.push_back(k);
    return out;
}

const ContentLibrary::Template* ContentLibrary::FindTemplate(std::string_view name) const {
    auto it = _templates.find(name);
    return it == _templates.end() ? nullptr : &it->second;
}

std::vector<std::string> ContentLibrary::TemplateNames() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : _templates) out.push_back(k);
    return out;
}

SceneRecipe ContentLibrary::ParseScene(const json& j, const std::string& file) const {
    SceneRecipe s = ParseSceneRecipe(j, file, ResolvedBases());
    // Set after parsing, because the hash covers the expanded objects and not the scene's raw
    // JSON.
    s.contentHash = HashObjects(s.objects);
    return s;
}

// A scene added in code wins over a file of the same name. A scene from a file is not kept: each
// call reads and parses it again.
std::shared_ptr<const SceneRecipe> ContentLibrary::LoadScene(const std::string& name) const {
    {
        // Held for the lookup only, so that reading and parsing a file does not block AddScene or
        // other loads. The shared pointer keeps a scene alive even if AddScene replaces it
        // meanwhile.
        std::lock_guard<std::mutex> lock(_sceneLock);
        auto it = _addedScenes.find(name);
        if (it != _addedScenes.end()) return it->second;
    }
    // Scene names come from code and content; keep them inside the scenes folder.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        throw ContentError("scene name '" + name + "' is not a plain name");
    const fs::path file = fs::path(_root) / "scenes" / (name + ".json");
    if (!fs::exists(file)) throw ContentError(file.string() + ": scene '" + name + "' not found");
    auto recipe = std::make_shared<SceneRecipe>(ParseScene(ReadJsonFile(file.string()), file.string()));
    // The file must call itself by its own name. Where the file system ignores case, asking for
    // "Cave" can open cave.json, and the mismatch is caught here.
    if (recipe->name != name)
        throw ContentError(file.string() + ": scene: names '" + recipe->name + "', expected '" + name + "'");
    return recipe;
}

void ContentLibrary::AddScene(SceneRecipe recipe) {
    // Zero means that no hash has been set; any other value from the caller is kept.
    if (recipe.contentHash == 0) recipe.contentHash = HashObjects(recipe.objects);
    std::lock_guard<std::mutex> lock(_sceneLock);
    std::string name = recipe.name;
    _addedScenes[name] = std::make_shared<SceneRecipe>(std::move(recipe));
}

std::vector<std::string> ContentLibrary::SceneNames() const {
    std::vector<std::string> out;
    const fs::path dir = fs::path(_root) / "scenes";
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
    std::lock_guard<std::mutex> lock(_sceneLock);
    for (const auto& [k, v] : _addedScenes) out.push_back(k);
    std::sort(out.begin(), out.end());
    // unique drops only equal neighbours, so the sort has to come first. A scene that exists both
    // as a file and in code is listed once.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Gathers the names of the templates in use, then hashes the objects in their given order and the
// templates in name order. Changing a template therefore changes the hash of each scene that
// copies it.
std::uint64_t ContentLibrary::HashObjects(const std::vector<ObjectRecipe>& objects) const {
    std::set<std::string> copied;
    std::vector<const ObjectRecipe*> walk;
    for (const ObjectRecipe& o : objects) walk.push_back(&o);
    // Every template copied anywhere below, through copies of copies too; each once.
    while (!walk.empty()) {
        const ObjectRecipe* r = walk.back();
        walk.pop_back();
        // insert reports false for a name seen before, which ends the walk even if templates copy
        // each other. If two objects copy A and a child of A copies B, the set is {A, B} and each
        // is hashed once.
        if (!r->templateName.empty() && copied.insert(r->templateName).second)
            if (const Template* t = FindTemplate(r->templateName)) walk.push_back(&t->recipe);
        for (const ObjectRecipe& c : r->children) walk.push_back(&c);
    }
    std::uint64_t hash = HashText("");
    for (const ObjectRecipe& o : objects) hash = HashText(RecipeToJson(o).dump() + "\n", hash);
    for (const std::string& name : copied) {
        // An unknown template is hashed as "missing" instead of throwing, so the hash changes once
        // that template is added.
        const Template* t = FindTemplate(name);
        hash = HashText("template " + name + "\n" + (t ? RecipeToJson(t->recipe).dump() : "missing") + "\n", hash);
    }
    return hash;
}

// Goes straight to the disk on each call; nothing is kept in the library.
json ContentLibrary::ReadData(const std::string& relativePath) const {
    if (relativePath.find("..") != std::string::npos)
        throw ContentError("content path '" + relativePath + "' leaves the content folder");
    return ReadJsonFile((fs::path(_root) / relativePath).string());
}

}  // namespace engine

/*
 * Turns JSON files into recipes, keeps templates by name, and later reads a component's fields out
 * of its recipe. The two stages fail differently: parsing throws ContentError at the first
 * mistake, so no half-read recipe gets out, while FieldReader logs a bad field, counts it and lets
 * the others be read. Component types must be registered before recipes naming them are parsed,
 * and templates loaded before TemplateRef fields are read. `_sceneLock` guards the added scenes
 * only; the template map is used without a lock.
 */
#include "engine/core/Content.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// Never returns, so callers can use a value right after its check without an else branch.
[[noreturn]] void Fail(const std::string& file, const std::string& path, const std::string& msg) {
    throw ContentError(file + ": " + path + ": " + msg);
}

// For an object's own position, rotation and scale, where a mistake rejects the whole file;
// FieldReader has its own Vec3 reader that only logs.
Vec3 ParseVec3(const json& j, const std::string& file, const std::string& path) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        Fail(file, path, "expected an array of three numbers");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// A key added to ParseObjectRecipe must be listed here as well, or files using it are refused as
// having an unknown key.
const std::vector<std::string> kObjectKeys = {"name",  "tag",      "layer",      "active",
                                              "position", "rotation", "scale", "template",
                                              "components", "children"};
}  // namespace

// Parser errors are rethrown as ContentError with the file's name in front, so callers have one
// exception type to catch for a missing and a malformed file.
json ReadJsonFile(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw ContentError(file + ": cannot be opened");
    try {
        return json::parse(in);
    } catch (const json::parse_error& e) {
        throw ContentError(file + ": not valid JSON: " + e.what());
    }
}

// Parses one object and, by recursion, its children. Keys are tested with contains before they are
// read, because operator[] on a const json must not be given a missing key. Template names are not
// looked up here, so a recipe may name a template that is loaded later; BuildTree does the
// look-up.
ObjectRecipe ParseObjectRecipe(const json& j, const std::string& file, const std::string& path) {
    if (!j.is_object()) Fail(file, path, "expected an object");
    ObjectRecipe r;
    if (j.contains("template")) {
        if (!j["template"].is_string() || j["template"].get<std::string>().empty())
            Fail(file, path + ".template", "expected a template name");
        r.templateName = j["template"].get<std::string>();
    }
    if (j.contains("name")) {
        if (!j["name"].is_string()) Fail(file, path + ".name", "expected a string");
        r.name = j["name"].get<std::string>();
        r.hasName = true;
    } else if (r.templateName.empty()) {
        Fail(file, path + ".name", "missing");
    } else {
        // Serves messages only: hasName stays false, so BuildTree leaves the copy with the
        // template's own name.
        r.name = r.templateName;
    }
    // Only a template's root comes with an empty path. A root named "Gun" then reports "Gun.tag",
    // and its child "Barrel" reports "Gun/Barrel.tag".
    const std::string here = path.empty() ? r.name : path;
    // Named by the object's path, so a template root's mistake says which template.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
            Fail(file, here + "." + it.key(), "unknown key");
    // The has flags matter for template copies, where BuildTree applies only the values that were
    // given. On a plain object it applies them all, defaults included.
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) Fail(file, here + ".tag", "expected a string");
        r.tag = j["tag"].get<std::string>();
        r.hasTag = true;
    }
    if (j.contains("layer")) {
        if (!j["layer"].is_number_integer() || j["layer"].get<int>() < 0 || j["layer"].get<int>() > 31)
            Fail(file, here + ".layer", "expected an integer 0..31");
        r.layer = j["layer"].get<int>();
        r.hasLayer = true;
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) Fail(file, here + ".active", "expected true or false");
        r.active = j["active"].get<bool>();
        r.hasActive = true;
    }
    // The comma keeps the value and its flag in one statement under the if; as ParseVec3 throws on
    // bad input, the flag is never set without a value.
    if (j.contains("position")) r.position = ParseVec3(j["position"], file, here + ".position"), r.hasPosition = true;
    if (j.contains("rotation")) r.rotation = ParseVec3(j["rotation"], file, here + ".rotation"), r.hasRotation = true;
    if (j.contains("scale")) r.scale = ParseVec3(j["scale"], file, here + ".scale"), r.hasScale = true;
    if (j.contains("components")) {
        const json& cs = j["components"];
        if (!cs.is_array()) Fail(file, here + ".components", "expected an array");
        for (std::size_t i = 0; i < cs.size(); ++i) {
            const std::string cp = here + ".components[" + std::to_string(i) + "]";
            if (!cs[i].is_object() || !cs[i].contains("type") || !cs[i]["type"].is_string())
                Fail(file, cp, "expected an object with a \"type\"");
            ComponentRecipe c;
            c.type = cs[i]["type"].get<std::string>();
            // Checked while parsing so a misspelt type stops the load with its exact place, such
            // as "Gun.components[0].type", instead of showing up when the object is built.
            if (!ComponentRegistry::Known(c.type)) Fail(file, cp + ".type", "unknown component type '" + c.type + "'");
            c.fields = cs[i];
            // The type is not a field of the component; left in, ReportUnknown would log it as
            // unknown.
            c.fields.erase("type");
            r.components.push_back(std::move(c));
        }
    }
    if (j.contains("children")) {
        const json& ch = j["children"];
        if (!ch.is_array()) Fail(file, here + ".children", "expected an array");
        for (std::size_t i = 0; i < ch.size(); ++i) {
            // The name is peeked at before the child is parsed, so that errors inside it carry a
            // readable path. A nameless third child is called "children[2]"; a wrongly typed name
            // is reported by the recursive call.
            const std::string name = ch[i].is_object() && ch[i].contains("name") && ch[i]["name"].is_string()
                                         ? ch[i]["name"].get<std::string>()
                                         : "children[" + std::to_string(i) + "]";
            r.children.push_back(ParseObjectRecipe(ch[i], file, here + "/" + name));
        }
    }
    return r;
}

SceneRecipe ParseSceneRecipe(const json& j, const std::string& file) {
    if (!j.is_object()) Fail(file, "(top)", "expected an object");
    SceneRecipe s;
    s.file = file;
    if (!j.contains("scene") || !j["scene"].is_string()) Fail(file, "scene", "expected the scene's name");
    s.name = j["scene"].get<std::string>();
    if (!j.contains("objects") || !j["objects"].is_array()) Fail(file, "objects", "expected an array");
    // The path handed down is the object's name, else its template's name, else "objects", so a
    // message can point at a root even when that root is malformed.
    for (const auto& o : j["objects"]) {
        const std::string name = o.is_object() && o.contains("name") && o["name"].is_string()
                                     ? o["name"].get<std::string>()
                                     : (o.is_object() && o.contains("template") && o["template"].is_string()
                                            ? o["template"].get<std::string>()
                                            : "objects");
        s.objects.push_back(ParseObjectRecipe(o, file, name));
    }
    return s;
}

// ---------------------------------------------------------------- library

void ContentLibrary::LoadTemplates() {
    // A missing folder is an error, while a folder without .json files just yields no templates.
    // Subfolders are not searched.
    const fs::path dir = fs::path(_root) / "templates";
    if (!fs::is_directory(dir)) throw ContentError(dir.string() + ": template folder not found");
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());  // deterministic across file systems
    for (const fs::path& f : files) {
        const std::string file = f.string();
        const json j = ReadJsonFile(file);
        if (!j.is_object() || !j.contains("templates") || !j["templates"].is_array())
            throw ContentError(file + ": templates: expected an array");
        for (const auto& t : j["templates"]) {
            ObjectRecipe r = ParseObjectRecipe(t, file, "");
            // Only the root is restricted; children may be copies of other templates, and
            // BuildTree catches the ones that lead back to themselves.
            if (!r.templateName.empty())
                throw ContentError(file + ": " + r.name + ": a template cannot itself be a template copy at its root");
            // Names are shared by all template files, so the message gives the file that defined
            // the name first.
            if (_templates.count(r.name))
                throw ContentError(file + ": " + r.name + ": template defined twice (also in " +
                                   _templates.find(r.name)->second.file + ")");
            // Copied out first because the next line moves `r`, and the order in which arguments
            // are evaluated is not fixed.
            std::string name = r.name;
            _templates.emplace(std::move(name), Template{std::move(r), file});
        }
    }
}

// Replaces an entry of the same name in place, where LoadTemplates would throw. BuildTree walks
// recipes by reference, so this must not run while that template is being copied.
void ContentLibrary::AddTemplate(std::string name, ObjectRecipe recipe, std::string file) {
    _templates[std::move(name)] = Template{std::move(recipe), std::move(file)};
}

// Null when unknown. The pointer leads into the library's own map, so callers must not keep it
// past a change to that entry.
const ContentLibrary::Template* ContentLibrary::FindTemplate(std::string_view name) const {
    auto it = _templates.find(name);
    return it == _templates.end() ? nullptr : &it->second;
}

std::vector<std::string> ContentLibrary::TemplateNames() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : _templates) out.push_back(k);
    return out;
}

// Scenes added in code win over files of the same name. A file is read and parsed anew on each
// call, with nothing cached, and any failure comes out as an exception, never as a null result.
std::shared_ptr<const SceneRecipe> ContentLibrary::LoadScene(const std::string& name) const {
    {
        // Held for the look-up only, so slow file work never blocks AddScene. The shared pointer
        // keeps a returned scene alive even if AddScene replaces it.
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
    auto recipe = std::make_shared<SceneRecipe>(ParseSceneRecipe(ReadJsonFile(file.string()), file.string()));
    // The name inside must match the file's name, which catches a copied file whose "scene" entry
    // was not updated.
    if (recipe->name != name)
        throw ContentError(file.string() + ": scene: names '" + recipe->name + "', expected '" + name + "'");
    return recipe;
}

void ContentLibrary::AddScene(SceneRecipe recipe) {
    std::lock_guard<std::mutex> lock(_sceneLock);
    // Taken before the move below empties the recipe.
    std::string name = recipe.name;
    _addedScenes[name] = std::make_shared<SceneRecipe>(std::move(recipe));
}

// Lists file names without opening the files, so a name given here can still fail in LoadScene.
std::vector<std::string> ContentLibrary::SceneNames() const {
    std::vector<std::string> out;
    const fs::path dir = fs::path(_root) / "scenes";
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
    std::lock_guard<std::mutex> lock(_sceneLock);
    for (const auto& [k, v] : _addedScenes) out.push_back(k);
    // std::unique drops only neighbouring duplicates, so the sort must come first; a scene both on
    // disk and added is then listed once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

json ContentLibrary::ReadData(const std::string& relativePath) const {
    if (relativePath.find("..") != std::string::npos)
        throw ContentError("content path '" + relativePath + "' leaves the content folder");
    return ReadJsonFile((fs::path(_root) / relativePath).string());
}

// ---------------------------------------------------------------- registry

std::map<std::string, ComponentRegistry::Factory, std::less<>>& ComponentRegistry::Map() {
    static std::map<std::string, Factory, std::less<>> map;
    return map;
}

const ComponentRegistry::Factory* ComponentRegistry::Find(std::string_view typeName) {
    auto& m = Map();
    auto it = m.find(typeName);
    return it == m.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- field reader

FieldReader::FieldReader(const json& fields, SceneObject& self, Transform* lookupRoot,
                         const std::vector<SceneObject*>* sceneRoots, std::string where)
    : _fields(fields), _self(self), _lookupRoot(lookupRoot), _sceneRoots(sceneRoots),
      _where(std::move(where)) {}

// Logs and counts instead of throwing, so one load shows the mistakes of many fields at once.
void FieldReader::Error(const std::string& field, const std::string& message) const {
    ++_errors;
    Log::Error(_where + "." + field + ": " + message);
}

// Compares the recipe's keys with the names asked for, so it is right only after the component's
// Read has finished. A misspelt field is logged here instead of being silently ignored.
void FieldReader::ReportUnknown() const {
    if (!_fields.is_object()) return;
    for (auto it = _fields.begin(); it != _fields.end(); ++it)
        if (std::find(_asked.begin(), _asked.end(), it.key()) == _asked.end())
            Error(it.key(), "unknown field");
}

// Inside a copy, paths start at the lookup root, and an empty path or "." is that root itself.
// Without one, the first part names a scene root: "Level/Door/Handle" looks for "Door/Handle"
// under "Level". Null means not found, and the caller reports it.
SceneObject* FieldReader::ResolvePath(const std::string& path) const {
    if (_lookupRoot) {
        if (path.empty() || path == ".") return &_lookupRoot->Object();
        Transform* t = _lookupRoot->Find(path);
        return t ? &t->Object() : nullptr;
    }
    if (!_sceneRoots || path.empty()) return nullptr;
    const auto slash = path.find('/');
    const std::string rootName = path.substr(0, slash);
    for (SceneObject* r : *_sceneRoots) {
        if (r->Name() != rootName) continue;
        if (slash == std::string::npos) return r;
        // Roots may share a name: when this one lacks the rest of the path, the search goes on to
        // the next. A path without a slash takes the first match.
        if (Transform* t = r->GetTransform().Find(path.substr(slash + 1))) return &t->Object();
    }
    return nullptr;
}

SceneObject* FieldReader::ResolveObject(const json& j, const std::string& f) {
    if (!j.is_string()) {
        Error(f, "expected a path to an object");
        return nullptr;
    }
    SceneObject* o = ResolvePath(j.get<std::string>());
    if (!o) Error(f, "no object at '" + j.get<std::string>() + "'");
    return o;
}

// Like the overloads below, leaves `out` untouched on bad input, so the component keeps its
// default; the comma after Error makes the return value false.
bool FieldReader::Read(const json& j, const std::string& f, bool& out) {
    if (!j.is_boolean()) return Error(f, "expected true or false"), false;
    out = j.get<bool>();
    return true;
}

bool FieldReader::Read(const json& j, const std::string& f, int& out) {
    // A value written with a fraction, even 2.0, is a float to the parser and is refused.
    if (!j.is_number_integer()) return Error(f, "expected an integer"), false;
    // Read as 64 bits first, so 3000000000 is reported as out of range instead of wrapping in an
    // int.
    const auto v = j.get<std::int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return Error(f, "integer out of range"), false;
    out = static_cast<int>(v);
    return true;
}

bool FieldReader::Read(const json& j, const std::string& f, float& out) {
    // Whole numbers pass too, so 5 reads as 5.0.
    if (!j.is_number()) return Error(f, "expected a number"), false;
    out = j.get<float>();
    return true;
}

bool FieldReader::Read(const json& j, const std::string& f, std::string& out) {
    if (!j.is_string()) return Error(f, "expected a string"), false;
    out = j.get<std::string>();
    return true;
}

bool FieldReader::Read(const json& j, const std::string& f, Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        return Error(f, "expected an array of two numbers"), false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

bool FieldReader::Read(const json& j, const std::string& f, Vec3& out) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        return Error(f, "expected an array of three numbers"), false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

bool FieldReader::Read(const json& j, const std::string& f, Color& out) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        return Error(f, "expected [r, g, b] or [r, g, b, a]"), false;
    for (const auto& v : j)
        if (!v.is_number()) return Error(f, "expected numbers"), false;
    // Alpha defaults to opaque: [1, 0.5, 0] gives alpha 1. Values are not clamped.
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return true;
}

bool FieldReader::Read(const json& j, const std::string& f, Curve& out) {
    // A number is a constant curve; otherwise an array of keys, each
    // [time, value] or {"time", "value", "in", "out", "mode": linear|constant|smooth}.
    if (j.is_number()) {
        out = Curve::Constant(j.get<float>());
        return true;
    }
    if (!j.is_array() || j.empty()) return Error(f, "expected a number or a non-empty array of keys"), false;
    std::vector<Curve::Key> keys;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const json& k = j[i];
        // Names the key in messages: a bad mode in the third key is reported at the field's name
        // followed by "[2].mode".
        const std::string kf = f + "[" + std::to_string(i) + "]";
        Curve::Key key;
        // The short form sets time and value only; tangents and mode keep the defaults of
        // Curve::Key.
        if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number()) {
            key.time = k[0].get<float>();
            key.value = k[1].get<float>();
        } else if (k.is_object() && k.contains("time") && k["time"].is_number() && k.contains("value") &&
                   k["value"].is_number()) {
            key.time = k["time"].get<float>();
            key.value = k["value"].get<float>();
            if (k.contains("in")) {
                if (!k["in"].is_number()) return Error(kf + ".in", "expected a number"), false;
                key.inTangent = k["in"].get<float>();
            }
            if (k.contains("out")) {
                if (!k["out"].is_number()) return Error(kf + ".out", "expected a number"), false;
                key.outTangent = k["out"].get<float>();
            }
            if (k.contains("mode")) {
                // A mode that is not a string matches none of the names and ends in the same error
                // as a misspelt one.
                const std::string m = k["mode"].is_string() ? k["mode"].get<std::string>() : "";
                if (m == "linear") key.mode = Curve::Mode::Linear;
                else if (m == "constant") key.mode = Curve::Mode::Constant;
                else if (m == "smooth") key.mode = Curve::Mode::Smooth;
                else return Error(kf + ".mode", "expected linear, constant or smooth"), false;
            }
        } else {
            return Error(kf, "expected [time, value] or {\"time\", \"value\"}"), false;
        }
        keys.push_back(key);
    }
    // Assigned only after every key has parsed, so one bad key leaves the previous curve whole.
    out = Curve(std::move(keys));
    return true;
}

bool FieldReader::Read(const json& j, const std::string& f, ObjectRef& out) {
    // An explicit null clears the reference and counts as success, unlike a path that finds
    // nothing, which is logged and keeps the old value.
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    SceneObject* o = ResolveObject(j, f);
    if (!o) return false;
    out = ObjectRef(o);
    return true;
}

bool FieldReader::Read(const json& j, const std::string& f, TemplateRef& out) {
    if (j.is_null()) {
        out = {};
        return true;
    }
    if (!j.is_string()) return Error(f, "expected a template name"), false;
    // The name is checked against the current world's library, so without a world or content every
    // name is reported as unknown. Only the name is stored in the reference, not the recipe.
    World* w = World::Current();
    const std::string name = j.get<std::string>();
    if (!w || !w->Content() || !w->Content()->FindTemplate(name))
        return Error(f, "unknown template '" + name + "'"), false;
    out = TemplateRef{name};
    return true;
}

}  // namespace engine

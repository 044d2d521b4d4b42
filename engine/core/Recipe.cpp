/*
 * Turns scene and object JSON into recipes and writes object recipes back to JSON.
 * ParseSceneRecipe goes through the objects, and each is parsed recursively: ParseObjectRecipe
 * checks the keys, then passes the pose keys, components and children to helpers that fill in the
 * same recipe. Parsing stops at the first mistake with a ContentError that gives the file and the
 * path to the bad value. The has flags set on the way in decide what RecipeToJson writes out.
 */
#include "engine/core/Recipe.h"

#include <algorithm>
#include <fstream>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/ContentValues.h"
#include "engine/core/SceneBuilders.h"
#include "engine/core/internal/RecipeParsing.h"

namespace engine {

using nlohmann::json;

namespace recipe_detail {

// Does not return. Callers rely on that: the lines after a failed check read the value as if it
// had the right type.
void Fail(const std::string& file, const std::string& path, const std::string& message) {
    throw ContentError(file + ": " + path + ": " + message);
}

namespace {
Vec3 ParseVec3(const json& j, const std::string& file, const std::string& path) {
    Vec3 v{0};
    // The converter's own location is appended to the path, so the message can point inside the
    // vector.
    if (ValueError e = ConvertValue(j, v)) Fail(file, path + e.where, e.message);
    return v;
}
}  // namespace

// Each key that is present sets its value and its has flag; an absent key leaves both as they
// were. The flag is what tells a value stated on purpose, such as layer 0 on a copy, from one left
// out.
void ParsePoseKeys(const json& j, ObjectRecipe& r, const std::string& file, const std::string& here) {
    if (j.contains("name")) {
        if (!j["name"].is_string() || j["name"].get<std::string>().empty())
            Fail(file, here + ".name", "expected a non-empty string");
        r.name = j["name"].get<std::string>();
        r.hasName = true;
    }
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) Fail(file, here + ".tag", "expected a string");
        r.tag = j["tag"].get<std::string>();
        r.hasTag = true;
    }
    if (j.contains("layer")) {
        // Compared as 64 bits before narrowing: 4294967299 read straight into an int would turn
        // into 3 and pass as a valid layer.
        if (!j["layer"].is_number_integer() || j["layer"].get<std::int64_t>() < 0 ||
            j["layer"].get<std::int64_t>() > 31)
            Fail(file, here + ".layer", "expected an integer 0..31");
        r.layer = j["layer"].get<int>();
        r.hasLayer = true;
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) Fail(file, here + ".active", "expected true or false");
        r.active = j["active"].get<bool>();
        r.hasActive = true;
    }
    if (j.contains("position")) r.position = ParseVec3(j["position"], file, here + ".position"), r.hasPosition = true;
    if (j.contains("rotation")) r.rotation = ParseVec3(j["rotation"], file, here + ".rotation"), r.hasRotation = true;
    if (j.contains("scale")) r.scale = ParseVec3(j["scale"], file, here + ".scale"), r.hasScale = true;
}

void ParseComponents(const json& cs, ObjectRecipe& r, const std::string& file, const std::string& here) {
    if (!cs.is_array()) Fail(file, here + ".components", "expected an array");
    // The recipe may already hold components, so numbering in messages carries on after them: with
    // two present, the first new one is components[2].
    const std::size_t first = r.components.size();
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const std::string cp = here + ".components[" + std::to_string(first + i) + "]";
        if (!cs[i].is_object() || !cs[i].contains("type") || !cs[i]["type"].is_string())
            Fail(file, cp, "expected an object with a \"type\"");
        ComponentRecipe c;
        c.type = cs[i]["type"].get<std::string>();
        if (!ComponentRegistry::Known(c.type)) Fail(file, cp + ".type", "unknown component type '" + c.type + "'");
        // Everything but the type is kept as raw JSON. Field names and values are not checked at
        // this point, only that the type is registered.
        c.fields = cs[i];
        c.fields.erase("type");
        r.components.push_back(std::move(c));
    }
}

void ParseChildren(const json& ch, ObjectRecipe& r, const std::string& file, const std::string& here,
                   const BaseLookup& bases) {
    if (!ch.is_array()) Fail(file, here + ".children", "expected an array");
    for (std::size_t i = 0; i < ch.size(); ++i) {
        const json& c = ch[i];
        std::string name = "children[" + std::to_string(r.children.size()) + "]";
        // Picks a label for error paths only: the first of these keys that holds a string, else
        // the child's number. A child {"template": "Door"} under "Room" is reported as Room/Door.
        // Bad values are left for ParseObjectRecipe to reject.
        for (const char* key : {"name", "base", "template"})
            if (c.is_object() && c.contains(key) && c[key].is_string()) {
                name = c[key].get<std::string>();
                break;
            }
        r.children.push_back(ParseObjectRecipe(c, file, here + "/" + name, bases));
    }
}

}  // namespace recipe_detail

using namespace recipe_detail;

namespace {
// "base" is absent because ParseObjectRecipe hands such objects to ParseVariant before it compares
// keys with this list.
const std::vector<std::string> kObjectKeys = {"name",  "tag",      "layer",      "active",
                                              "position", "rotation", "scale", "template",
                                              "components", "children"};
}  // namespace

json ReadJsonFile(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw ContentError(file + ": cannot be opened");
    try {
        // Parser errors are rethrown as ContentError, so callers see bad syntax in the same form
        // as a file that won't open.
        return json::parse(in);
    } catch (const json::exception& e) {  // syntax, and numbers beyond a double's range
        throw ContentError(file + ": not valid JSON: " + e.what());
    }
}

// The template and name are read before the unknown-key check, because a root object with an empty
// path needs its name to label the later messages.
ObjectRecipe ParseObjectRecipe(const json& j, const std::string& file, const std::string& path,
                               const BaseLookup& bases) {
    if (!j.is_object()) Fail(file, path.empty() ? "(object)" : path, "expected an object");
    if (j.contains("base")) return ParseVariant(j, file, path, bases);
    ObjectRecipe r;
    if (j.contains("template")) {
        if (!j["template"].is_string() || j["template"].get<std::string>().empty())
            Fail(file, path + ".template", "expected a template name");
        r.templateName = j["template"].get<std::string>();
    }
    if (j.contains("name")) {
        if (!j["name"].is_string() || j["name"].get<std::string>().empty())
            Fail(file, path + ".name", "expected a non-empty string");
        r.name = j["name"].get<std::string>();
    } else if (r.templateName.empty()) {
        Fail(file, path + ".name", "missing");
    } else {
        // hasName stays false here, so RecipeToJson does not write the borrowed name as an
        // override. A name given in the JSON gets its flag in ParsePoseKeys.
        r.name = r.templateName;
    }
    // Named by the object's path, so a template root's mistake says which template.
    const std::string here = path.empty() ? r.name : path;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
            Fail(file, here + "." + it.key(), "unknown key");
    ParsePoseKeys(j, r, file, here);
    if (j.contains("components")) ParseComponents(j["components"], r, file, here);
    if (j.contains("children")) ParseChildren(j["children"], r, file, here, bases);
    return r;
}

SceneRecipe ParseSceneRecipe(const json& j, const std::string& file, const BaseLookup& bases) {
    if (!j.is_object()) Fail(file, "(top)", "expected an object");
    SceneRecipe s;
    s.file = file;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "scene" && it.key() != "seed" && it.key() != "objects")
            Fail(file, it.key(), "unknown key");
    if (!j.contains("scene") || !j["scene"].is_string()) Fail(file, "scene", "expected the scene's name");
    s.name = j["scene"].get<std::string>();
    // Read ahead of the objects, since scene builders are passed the seed and whether one was
    // given.
    if (j.contains("seed")) {
        if (!IsWholeNumber(j["seed"])) Fail(file, "seed", "expected a whole number of zero or more");
        s.seed = j["seed"].get<std::uint64_t>();
        s.hasSeed = true;
    }
    if (!j.contains("objects") || !j["objects"].is_array()) Fail(file, "objects", "expected an array");
    const json& objects = j["objects"];
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const json& o = objects[i];
        if (o.is_object() && o.contains("builder")) {
            // One builder entry can yield several objects or none. They are added at the entry's
            // own place, so the scene keeps the file's order, but later entries are still numbered
            // by their position in the file.
            for (ObjectRecipe& made : RunSceneBuilder(o, s.seed, s.hasSeed, file, "objects[" + std::to_string(i) + "]"))
                s.objects.push_back(std::move(made));
            continue;
        }
        std::string name = "objects[" + std::to_string(i) + "]";
        for (const char* key : {"name", "base", "template"})
            if (o.is_object() && o.contains(key) && o[key].is_string()) {
                name = o[key].get<std::string>();
                break;
            }
        s.objects.push_back(ParseObjectRecipe(o, file, name, bases));
    }
    return s;
}

// ---------------------------------------------------------------- back to JSON

namespace {
json Vec3Json(const Vec3& v) { return {FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)}; }
}  // namespace

json RecipeToJson(const ObjectRecipe& r) {
    json j = json::object();
    const bool copy = !r.templateName.empty();
    if (copy) j["template"] = r.templateName;
    // A plain object states what differs from the defaults; a copy only what it overrides.
    if (!copy || r.hasName) j["name"] = r.name;
    // A plain object with the default tag writes nothing unless the tag was stated; a copy writes
    // it only if stated. The keys below follow the same rule.
    if (r.hasTag || (!copy && r.tag != ObjectRecipe{}.tag)) j["tag"] = r.tag;
    if (r.hasLayer || (!copy && r.layer != 0)) j["layer"] = r.layer;
    if (r.hasActive || (!copy && !r.active)) j["active"] = r.active;
    if (r.hasPosition || (!copy && r.position != Vec3(0))) j["position"] = Vec3Json(r.position);
    if (r.hasRotation || (!copy && r.rotation != Vec3(0))) j["rotation"] = Vec3Json(r.rotation);
    if (r.hasScale || (!copy && r.scale != Vec3(1))) j["scale"] = Vec3Json(r.scale);
    if (!r.components.empty()) {
        json& cs = j["components"] = json::array();
        for (const ComponentRecipe& c : r.components) {
            // Fields that are not an object are replaced by an empty one, since setting a key on
            // an array, for example, would throw.
            json cj = c.fields.is_object() ? c.fields : json::object();
            cj["type"] = c.type;
            cs.push_back(std::move(cj));
        }
    }
    if (!r.children.empty()) {
        json& ch = j["children"] = json::array();
        for (const ObjectRecipe& c : r.children) ch.push_back(RecipeToJson(c));
    }
    return j;
}

// Folds the text into the given hash one byte at a time, so a long text can be hashed in pieces:
// "b" started from the hash of "a" gives the hash of "ab". Empty text returns the hash unchanged.
std::uint64_t HashText(std::string_view text, std::uint64_t hash) {
    // Unsigned, because a signed byte such as 0x80 would be sign-extended and flip the upper 56
    // bits too, making the result depend on the platform's char.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace engine

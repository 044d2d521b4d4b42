// Variants: a base template's recipe copied and edited, resolved while content loads
// so that builders only ever see complete recipes.
//
//   { "base": "Bot", "name": "BotHeavy",
//     "override": { "Parachute": { "position": [0, 3.6, 0] },
//                   "Pelvis/Mesh:MeshRenderer": { "Color": [0.3, 0.3, 0.35] },
//                   ":CharacterParameters": { "Helm": "Helmet" },
//                   "Torso:Joint[0]": { "SwingLimit": 30 } },
//     "components": [ ... ], "children": [ ... ] }
//
// An override key addresses what it edits inside the base: a child by its name path
// from the root ("Parachute/LeftSocket"), a component by "path:Type" (":Type" on the
// root), with "[i]" counting from 0 when that object has several of the type. Every
// address names the base's objects as they are before any edit, and must match
// exactly one thing. An object's edit sets its pose keys and appends the components
// and children it lists; a component's edit replaces whole fields (a record or array
// given there replaces the base's one entirely, nothing is merged). The variant's
// own pose keys, components and children apply to its root.
#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/core/internal/RecipeParsing.h"

namespace engine::recipe_detail {

using nlohmann::json;

namespace {

const std::vector<std::string> kVariantKeys = {"base",     "name",     "tag",      "layer",      "active", "position",
                                               "rotation", "scale",    "override", "components", "children"};
const std::vector<std::string> kObjectEditKeys = {"name",  "tag",        "layer",   "active", "position",
                                                  "rotation", "scale", "components", "children"};

bool Listed(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Where one override entry points: child indices from the root, then a component
// index (or none for the object itself).
struct Target {
    std::vector<std::size_t> children;
    std::optional<std::size_t> component;
    std::string objectPath;  // as written, for messages and child paths
};

ObjectRecipe& Walk(ObjectRecipe& root, const std::vector<std::size_t>& children) {
    ObjectRecipe* o = &root;
    for (std::size_t i : children) o = &o->children[i];
    return *o;
}

Target Resolve(const ObjectRecipe& root, const std::string& key, const std::string& file, const std::string& where) {
    Target t;
    const auto colon = key.rfind(':');
    t.objectPath = key.substr(0, colon);
    if (colon == std::string::npos && key.empty())
        Fail(file, where, "an empty address; the variant's own keys edit its root");
    std::vector<std::string> names;
    for (std::size_t start = 0; !t.objectPath.empty();) {
        const auto slash = t.objectPath.find('/', start);
        names.push_back(t.objectPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    const ObjectRecipe* o = &root;
    std::string walked;
    for (const std::string& name : names) {
        if (name.empty()) Fail(file, where, "an empty name in the path '" + t.objectPath + "'");
        if (!o->templateName.empty())
            Fail(file, where, "'" + walked + "' is a copy of the template '" + o->templateName +
                                  "'; its insides are not part of this recipe");
        std::size_t found = 0, count = 0;
        for (std::size_t i = 0; i < o->children.size(); ++i)
            if (o->children[i].name == name) found = i, ++count;
        const std::string under = walked.empty() ? "the root" : "'" + walked + "'";
        if (count == 0) Fail(file, where, "no child '" + name + "' under " + under);
        if (count > 1) Fail(file, where, std::to_string(count) + " children named '" + name + "' under " + under);
        t.children.push_back(found);
        o = &o->children[found];
        walked += (walked.empty() ? "" : "/") + name;
    }
    if (colon == std::string::npos) return t;

    std::string type = key.substr(colon + 1);
    std::optional<std::size_t> index;
    if (const auto open = type.find('['); open != std::string::npos) {
        const std::string digits = type.substr(open + 1, type.size() - open - 2);
        const bool number = !digits.empty() && digits.size() <= 6 &&
                            std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); });
        if (type.back() != ']' || !number)
            Fail(file, where, "expected Type or Type[index] after ':'");
        index = std::stoul(digits);
        type = type.substr(0, open);
    }
    const std::string on = t.objectPath.empty() ? "the root" : "'" + t.objectPath + "'";
    if (type.empty()) Fail(file, where, "expected a component type after ':'");
    if (!o->templateName.empty())
        Fail(file, where, on + " is a copy of the template '" + o->templateName +
                              "'; its components are not part of this recipe");
    std::vector<std::size_t> ofType;
    for (std::size_t i = 0; i < o->components.size(); ++i)
        if (o->components[i].type == type) ofType.push_back(i);
    if (ofType.empty()) Fail(file, where, "no " + type + " component on " + on);
    if (!index && ofType.size() > 1)
        Fail(file, where, on + " has " + std::to_string(ofType.size()) + " " + type + " components; write " + type +
                              "[0] to " + type + "[" + std::to_string(ofType.size() - 1) + "]");
    if (index && *index >= ofType.size())
        Fail(file, where, on + " has " + std::to_string(ofType.size()) + " " + type + " component" +
                              (ofType.size() == 1 ? "" : "s") + "; [" + std::to_string(*index) + "] is past them");
    t.component = ofType[index.value_or(0)];
    return t;
}

}  // namespace

ObjectRecipe ParseVariant(const json& j, const std::string& file, const std::string& path, const BaseLookup& bases) {
    const json& base = j["base"];
    const std::string named = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    const std::string at = !path.empty() ? path : !named.empty() ? named : "(variant)";
    if (!base.is_string() || base.get<std::string>().empty()) Fail(file, at + ".base", "expected a template name");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!Listed(kVariantKeys, it.key()))
            Fail(file, at + "." + it.key(),
                 it.key() == "template" ? "an object is a copy (template) or a variant (base), not both"
                                        : "unknown key");
    if (!bases) Fail(file, at + ".base", "variants are resolved by the content library, and there is none here");

    ObjectRecipe r = bases(base.get<std::string>(), file, at + ".base");
    r.referenceRoot = true;
    ParsePoseKeys(j, r, file, at);
    const std::string here = path.empty() ? r.name : path;

    if (j.contains("override")) {
        const json& edits = j["override"];
        if (!edits.is_object()) Fail(file, here + ".override", "expected an object of addresses");
        // Every address is resolved against the base before anything changes, so an
        // edit's renaming or additions never move what another edit points at.
        std::vector<std::pair<Target, const json*>> targets;
        std::vector<std::string> wheres;
        for (auto it = edits.begin(); it != edits.end(); ++it) {
            const std::string where = here + ".override[\"" + it.key() + "\"]";
            targets.emplace_back(Resolve(r, it.key(), file, where), &it.value());
            wheres.push_back(where);
            if (!it.value().is_object()) Fail(file, where, "expected an object");
        }
        // Field and pose edits first, then additions: appending never shifts an index
        // that a later edit walks.
        for (std::size_t e = 0; e < targets.size(); ++e) {
            const auto& [t, body] = targets[e];
            ObjectRecipe& o = Walk(r, t.children);
            if (t.component) {
                json& fields = o.components[*t.component].fields;
                if (!fields.is_object()) fields = json::object();
                for (auto f = body->begin(); f != body->end(); ++f) {
                    if (f.key() == "type") Fail(file, wheres[e] + ".type", "a component's type cannot be overridden");
                    fields[f.key()] = f.value();
                }
                continue;
            }
            for (auto k = body->begin(); k != body->end(); ++k)
                if (!Listed(kObjectEditKeys, k.key())) Fail(file, wheres[e] + "." + k.key(), "unknown key");
            ParsePoseKeys(*body, o, file, wheres[e]);
        }
        for (std::size_t e = 0; e < targets.size(); ++e) {
            const auto& [t, body] = targets[e];
            if (t.component) continue;
            ObjectRecipe& o = Walk(r, t.children);
            const std::string objectHere = here + "/" + t.objectPath;
            if (body->contains("components")) ParseComponents((*body)["components"], o, file, objectHere);
            if (body->contains("children")) ParseChildren((*body)["children"], o, file, objectHere, bases);
        }
    }
    if (j.contains("components")) ParseComponents(j["components"], r, file, here);
    if (j.contains("children")) ParseChildren(j["children"], r, file, here, bases);
    return r;
}

}  // namespace engine::recipe_detail

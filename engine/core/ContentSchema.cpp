/*
 * Builds the reference of component fields and scene builder parameters by running the code that
 * reads them, with a list attached that records each request. Components are created on a
 * temporary object and told to Read; builders are called with recording arguments.
 * ReferenceMarkdown turns the two lists into tables, and ReplaceReference puts such a text between
 * the markers of an existing document.
 */
#include "engine/core/ContentSchema.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldReader.h"
#include "engine/core/SceneBuilders.h"
#include "engine/core/World.h"

namespace engine {

std::vector<ComponentSchema> DescribeComponents(World& world) {
    // Factories need an object to create a component on, so one holder serves all types. It is
    // switched off before the first component arrives and destroyed after the last.
    SceneObject* holder = world.CreateObject("(schema)");
    holder->SetActive(false);
    std::vector<ComponentSchema> out;
    for (const std::string& type : ComponentRegistry::Names()) {
        ComponentSchema s{type, {}};
        Component* c = (*ComponentRegistry::Find(type))(*holder);
        // The reader writes into s.fields through this pointer, so s may be moved into the result
        // only after Read has returned.
        FieldReader reader(*holder, &s.fields);
        c->Read(reader);
        out.push_back(std::move(s));
    }
    world.Destroy(holder);
    return out;
}

std::vector<BuilderSchema> DescribeSceneBuilders() {
    std::vector<BuilderSchema> out;
    for (const std::string& name : SceneBuilderRegistry::Names()) {
        BuilderSchema s{name, {}};
        // The builder really runs, but without a scene's values, and what it returns is dropped.
        // Only the parameters it asks for are kept.
        SceneBuilderArgs args(&s.parameters);
        (*SceneBuilderRegistry::Find(name))(args);
        out.push_back(std::move(s));
    }
    return out;
}

namespace {
// JSON on one line with a space after each comma, as the content files write it.
std::string Compact(const nlohmann::json& j) {
    // Written by hand because dump() gives either no spaces or one item per line. {"a":[1,2]}
    // becomes {"a": [1, 2]}.
    if (j.is_array()) {
        std::string s = "[";
        for (std::size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + Compact(j[i]);
        return s + "]";
    }
    if (j.is_object()) {
        std::string s = "{";
        for (auto it = j.begin(); it != j.end(); ++it)
            s += (it == j.begin() ? "" : ", ") + nlohmann::json(it.key()).dump() + ": " + Compact(it.value());
        return s + "}";
    }
    return j.dump();
}

void Rows(const std::vector<FieldInfo>& fields, const std::string& prefix, std::string& out) {
    // Writes a field's row, then its nested fields under a longer prefix. A field "time" inside
    // "keys" is listed as keys[].time if the type of "keys" starts with "array of", otherwise as
    // keys.time.
    for (const FieldInfo& f : fields) {
        const std::string name = prefix + f.name;
        out += "| `" + name + "` | " + f.type + " | ";
        if (f.defaultValue.is_null()) {
            out += "none";
        } else {
            out += '`';
            out += Compact(f.defaultValue);
            out += '`';
        }
        out += " |\n";
        const bool array = f.type.rfind("array of", 0) == 0;
        Rows(f.fields, name + (array ? "[]." : "."), out);
    }
}

void Table(const std::string& title, const std::vector<FieldInfo>& fields, std::string& out) {
    out += "### " + title + "\n\n";
    if (fields.empty()) {
        out += "No fields.\n\n";
        return;
    }
    out += "| Field | Type | Default |\n|---|---|---|\n";
    Rows(fields, "", out);
    out += "\n";
}
}  // namespace

std::string ReferenceMarkdown(const std::vector<ComponentSchema>& components,
                              const std::vector<BuilderSchema>& builders) {
    std::string out = "\n## Scene builders\n\n";
    for (const BuilderSchema& b : builders) Table(b.name, b.parameters, out);
    out += "## Components\n\n";
    for (const ComponentSchema& c : components) Table(c.type, c.fields, out);
    return out;
}

// Returns nothing if a marker is absent or the end comes before the beginning. Both markers stay
// in the result, so the section can be replaced again later.
std::optional<std::string> ReplaceReference(const std::string& readme, const std::string& section) {
    const std::string begin = kReferenceBegin, end = kReferenceEnd;
    const auto b = readme.find(begin);
    const auto e = readme.find(end);
    if (b == std::string::npos || e == std::string::npos || e < b) return std::nullopt;
    return readme.substr(0, b + begin.size()) + "\n" + section + readme.substr(e);
}

}  // namespace engine

/*
 * Resolves object and template references and reports bad content for FieldReader. Field notes
 * each name it is asked for, and ReportUnknown compares the JSON keys with those names, so it has
 * to run after the last Field call. Object references go through ResolveObject, which logs, to
 * ResolvePath, which only searches. Errors are counted as well as logged, so that a nested
 * record's reader can hand its failures to the outer one.
 */
#include "engine/core/FieldReader.h"

#include <algorithm>

#include "engine/core/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

using nlohmann::json;

namespace {
// `_fields` is a reference, so a schema reader needs an object that outlives it; hence the static.
const json& NoFields() {
    static const json empty = json::object();
    return empty;
}
}  // namespace

FieldReader::FieldReader(const json& fields, SceneObject& self, Transform* lookupRoot,
                         const std::vector<SceneObject*>* sceneRoots, std::string where)
    : _fields(fields), _self(self), _lookupRoot(lookupRoot), _sceneRoots(sceneRoots), _where(std::move(where)) {}

FieldReader::FieldReader(SceneObject& self, std::vector<FieldInfo>* schema)
    : _fields(NoFields()), _self(self), _schema(schema) {}

void FieldReader::Error(const std::string& field, const std::string& message) const {
    ++_errors;
    Log::Error(_where + "." + field + ": " + message);
}

void FieldReader::ReportUnknown() const {
    // Iterators over other JSON kinds have no key() and would throw.
    if (!_fields.is_object()) return;
    for (auto it = _fields.begin(); it != _fields.end(); ++it)
        if (std::find(_asked.begin(), _asked.end(), it.key()) == _asked.end())
            Error(it.key(), "unknown field");
}

SceneObject* FieldReader::ResolvePath(const std::string& path) const {
    if (_lookupRoot) {
        if (path.empty() || path == ".") return &_lookupRoot->Object();
        Transform* t = _lookupRoot->Find(path);
        return t ? &t->Object() : nullptr;
    }
    if (!_sceneRoots || path.empty()) return nullptr;
    const auto slash = path.find('/');
    const std::string rootName = path.substr(0, slash);
    // Roots may share a name: "A/B" goes on to the next A when the first has no B, while plain "A"
    // takes the first.
    for (SceneObject* r : *_sceneRoots) {
        if (r->Name() != rootName) continue;
        if (slash == std::string::npos) return r;
        if (Transform* t = r->GetTransform().Find(path.substr(slash + 1))) return &t->Object();
    }
    return nullptr;
}

// Callers that accept null handle it before this; here it is an error like any other non-string.
SceneObject* FieldReader::ResolveObject(const json& j, const std::string& f) {
    if (!j.is_string()) {
        Error(f, "expected a path to an object");
        return nullptr;
    }
    SceneObject* o = ResolvePath(j.get<std::string>());
    if (!o) Error(f, "no object at '" + j.get<std::string>() + "'");
    return o;
}

bool FieldReader::Read(const json& j, const std::string& f, ObjectRef& out) {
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
    World* w = World::Current();
    const std::string name = j.get<std::string>();
    // Without a current World or its content library, every name is reported as unknown.
    if (!w || !w->Content() || !w->Content()->FindTemplate(name))
        return Error(f, "unknown template '" + name + "'"), false;
    out = TemplateRef{name};
    return true;
}

// The default stays null, which FieldInfo takes as none worth stating.
void DescribeValue(const ObjectRef&, FieldInfo& f) { f.type = "object path"; }

void DescribeValue(const TemplateRef& v, FieldInfo& f) {
    f.type = "template name";
    if (!v.Empty()) f.defaultValue = v.name;
}

}  // namespace engine

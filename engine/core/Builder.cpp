// Turning recipes into live objects: templates copied, scenes built. Every object of
// a copy exists and every field is read before any component is created, so
// references inside a copy always point inside it.
#include <algorithm>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/core/internal/SceneLoading.h"

namespace engine {

namespace {
// Templates being copied, innermost last: a template that contains a copy of itself
// (directly or through others) would otherwise recurse without end. A property of
// the call stack, so one per thread.
thread_local std::vector<const ObjectRecipe*> g_copying;

// Keeps g_copying in step with the call stack: popping in the destructor also covers early returns
// and exceptions. It cannot be copied, since a second guard would pop an entry it never pushed.
struct CopyingGuard {
    explicit CopyingGuard(const ObjectRecipe* r) { g_copying.push_back(r); }
    ~CopyingGuard() { g_copying.pop_back(); }
    CopyingGuard(const CopyingGuard&) = delete;
    CopyingGuard& operator=(const CopyingGuard&) = delete;
};

// Matches by the recipe's address, not its name.
bool BeingCopied(const ObjectRecipe* r) {
    return std::find(g_copying.begin(), g_copying.end(), r) != g_copying.end();
}
}  // namespace

// Builds one recipe and what lies below it, queuing component reads in `reads` without running
// them. A recipe naming a template first builds that template through a nested call, then puts its
// own overrides, components and children on top. Null means nothing was made for this recipe.
SceneObject* World::BuildTree(const ObjectRecipe& r, Transform* parent, const std::string& file,
                              const std::string& where, Transform* lookupRoot, bool templateRoot,
                              std::vector<PendingRead>& reads) {
    SceneObject* o = nullptr;
    if (!r.templateName.empty()) {
        const ContentLibrary::Template* t = _content ? _content->FindTemplate(r.templateName) : nullptr;
        if (!t) {
            Log::Error(Str(file, ": ", where, ": unknown template '", r.templateName, "'"));
            return nullptr;
        }
        if (BeingCopied(&t->recipe)) {
            Log::Error(Str(file, ": ", where, ": template '", r.templateName,
                           "' would contain a copy of itself"));
            return nullptr;
        }
        {
            CopyingGuard guard(&t->recipe);
            // The inner call counts as a template root, so references in the template's own
            // components resolve inside the copy; its messages name the template's file, not the
            // caller's.
            o = BuildTree(t->recipe, parent, t->file, t->recipe.name, nullptr, true, reads);
        }
        if (!o) return nullptr;
        Transform& tr = o->GetTransform();
        // Only what the copying recipe states is applied: a copy giving just a position keeps the
        // template's scale.
        if (r.hasName) o->SetName(r.name);
        if (r.hasTag) o->SetTag(r.tag);
        if (r.hasLayer) o->SetLayer(r.layer);
        if (r.hasPosition) tr.SetLocalPosition(r.position);
        if (r.hasRotation) tr.SetLocalEulerAngles(r.rotation);
        if (r.hasScale) tr.SetLocalScale(r.scale);
        if (r.hasActive) o->SetActive(r.active);
    } else {
        o = CreateObject(r.name, parent);
        o->_suspendWake = true;
        o->SetTag(r.tag);
        o->SetLayer(r.layer);
        Transform& tr = o->GetTransform();
        tr.SetLocalPosition(r.position);
        tr.SetLocalEulerAngles(r.rotation);
        tr.SetLocalScale(r.scale);
        o->SetActive(r.active);
    }
    // Otherwise the caller's root stays, so components added on top of a template copy resolve
    // references in the surrounding tree, not inside the copy.
    if (templateRoot || r.referenceRoot) lookupRoot = &o->GetTransform();
    for (const ComponentRecipe& c : r.components) {
        const ComponentRegistry::Factory* make = ComponentRegistry::Find(c.type);
        if (!make) {  // parsing checks this; a type unregistered since is still refused
            Log::Error(Str(file, ": ", where, ": unknown component type '", c.type, "'"));
            continue;
        }
        o->_suspendWake = true;
        Component* comp = (*make)(*o);
        // Holds a pointer to the recipe's fields, so the recipe must stay alive and unchanged
        // until RunReads is done.
        reads.push_back({Handle<Component>(comp), &c.fields, lookupRoot,
                         Str(file, ": ", where, ": ", c.type)});
    }
    // The result is ignored: a child that cannot be built is logged and left out, while its
    // siblings and parent go on.
    for (const ObjectRecipe& child : r.children)
        BuildTree(child, &o->GetTransform(), file, where + "/" + child.name, lookupRoot, false, reads);
    return o;
}

void World::RunRead(PendingRead& p, const std::vector<SceneObject*>* sceneRoots) {
    Component* c = p.component.Get();
    if (!c) return;
    FieldReader reader(*p.fields, c->Object(), p.lookupRoot, sceneRoots, p.where);
    c->Read(reader);
    // Has to follow Read, as it reports the fields Read did not ask for.
    reader.ReportUnknown();
}

void World::RunReads(std::vector<PendingRead>& reads, const std::vector<SceneObject*>* sceneRoots) {
    for (PendingRead& p : reads) RunRead(p, sceneRoots);
}

SceneObject* World::Build(const ObjectRecipe& recipe, Transform* parent, const std::string& file) {
    std::vector<PendingRead> reads;
    SceneObject* root = nullptr;
    {
        // Covers only the building: whatever RunReads or Wake sets off may copy this recipe again
        // without being refused.
        CopyingGuard guard(&recipe);
        root = BuildTree(recipe, parent, file, recipe.name, nullptr, true, reads);
    }
    if (!root) return nullptr;
    RunReads(reads, nullptr);
    Wake(*root);
    return root;
}

// Builds and queues only; running the reads and waking the objects are left to the caller, once
// the other roots exist for references to find.
SceneObject* World::BuildSceneRoot(const SceneRecipe& scene, const ObjectRecipe& r, Transform* parent,
                                   std::vector<PendingRead>& reads) {
    const std::string& where = r.hasName || r.templateName.empty() ? r.name : r.templateName;
    return BuildTree(r, parent, scene.file, where, nullptr, false, reads);
}

namespace {
// Objects BuildTree makes from `r`, plus the components it reads: what a scene build
// spends its budget on. Refused copies count nothing, as BuildTree makes nothing.
std::size_t CountUnits(const ContentLibrary* content, const ObjectRecipe& r,
                       std::vector<const ObjectRecipe*>& copying) {
    // A template whose root has 2 components and one child with 1 counts (1 + 2) + (1 + 1) = 5. A
    // copy adding 1 component counts 6, as the copied root is not counted twice.
    std::size_t n = 1;
    if (!r.templateName.empty()) {
        const ContentLibrary::Template* t = content ? content->FindTemplate(r.templateName) : nullptr;
        if (!t || std::find(copying.begin(), copying.end(), &t->recipe) != copying.end()) return 0;
        copying.push_back(&t->recipe);
        n = CountUnits(content, t->recipe, copying);
        copying.pop_back();
        // As in BuildTree, a refused copy drops its own components and children too.
        if (n == 0) return 0;
    }
    n += r.components.size();
    for (const ObjectRecipe& child : r.children) n += CountUnits(content, child, copying);
    return n;
}
}  // namespace

std::size_t World::CountBuildUnits(const ObjectRecipe& recipe) const {
    std::vector<const ObjectRecipe*> copying;
    return CountUnits(_content.get(), recipe, copying);
}

SceneObject* World::Instantiate(std::string_view templateName) {
    const ContentLibrary::Template* t = _content ? _content->FindTemplate(templateName) : nullptr;
    if (!t) {
        Log::Error(Str("Cannot copy unknown template '", templateName, "'"));
        return nullptr;
    }
    return Build(t->recipe, nullptr, t->file);
}

SceneObject* World::Instantiate(std::string_view templateName, const Vec3& position,
                                const Quat& rotation, Transform* parent) {
    const ContentLibrary::Template* t = _content ? _content->FindTemplate(templateName) : nullptr;
    if (!t) {
        Log::Error(Str("Cannot copy unknown template '", templateName, "'"));
        return nullptr;
    }
    std::vector<PendingRead> reads;
    SceneObject* root = nullptr;
    {
        CopyingGuard guard(&t->recipe);
        root = BuildTree(t->recipe, parent, t->file, t->recipe.name, nullptr, true, reads);
    }
    if (!root) return nullptr;
    // Placed before the reads and Wake, so code they run finds the copy where the caller asked for
    // it.
    root->GetTransform().SetPositionAndRotation(position, rotation);
    RunReads(reads, nullptr);
    Wake(*root);
    return root;
}

}  // namespace engine

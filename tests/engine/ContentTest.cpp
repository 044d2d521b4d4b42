// Content recipes: template copies and scenes built from JSON, references that stay
// inside their own copy, field values read before any component wakes, and content
// errors that are logged (file and field named) instead of taking the game down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "tests/engine/HookRecorder.h"

namespace engine_tests {
namespace {

using engine::FieldReader;
using engine::Handle;
using engine::ObjectRef;
using engine::SceneObject;
using engine::Vec3;

// Deliberately small: two names are enough to show that a field moves off its default, as Pistol
// does in EveryKindOfFieldReads, or stays on it.
enum class Kind { Rifle, Pistol };
// The comma operator assigns first and then yields true, so `out` is written only on a match. An
// unmatched string such as "Bazooka" returns false and leaves the caller's value alone.
bool ParseEnum(std::string_view s, Kind& out) {
    if (s == "Rifle") return out = Kind::Rifle, true;
    if (s == "Pistol") return out = Kind::Pistol, true;
    return false;
}

// A plain struct used as a field. It has its own Read, so its values sit in a nested JSON object
// and its errors carry a dotted path such as Stats.Level.
struct Stats {
    float speed = 1;
    int level = 0;
    void Read(FieldReader& r) {
        r.Field("Speed", speed);
        r.Field("Level", level);
    }
};

// Carries one member for each sort of value the tests read. The defaults are part of the tests:
// the FieldErrors lambdas compare against them, so changing one here means changing the cases that
// expect it.
class Weapon : public engine::Component {
public:
    float damage = 1;
    int ammo = 10;
    bool automatic = false;
    std::string label = "none";
    Kind kind = Kind::Rifle;
    Stats stats;
    Vec3 offset{0};
    engine::Color tint;
    // A constant curve gives 1 at whatever time it is evaluated, which is how the curve error
    // cases recognise that a bad recipe left it untouched.
    engine::Curve falloff = engine::Curve::Constant(1);
    engine::TemplateRef drop;
    std::vector<float> spread;

    // The strings are the JSON keys, matched exactly. A key in the recipe that no call here asks
    // for is an error, as the "Damgae" case shows, so renaming one breaks the recipes that use it.
    void Read(FieldReader& r) override {
        r.Field("Damage", damage);
        r.Field("Ammo", ammo);
        r.Field("Automatic", automatic);
        r.Field("Label", label);
        r.Field("Kind", kind);
        r.Field("Stats", stats);
        r.Field("Offset", offset);
        r.Field("Tint", tint);
        r.Field("Falloff", falloff);
        r.Field("Drop", drop);
        r.Field("Spread", spread);
    }
};

// Holds references in three shapes: to an object, to a component on an object, and to a list of
// objects. Awake records what the weapon reference gave at that moment, because a check made after
// Instantiate returns could not tell when the value arrived.
class Holder : public engine::Component {
public:
    ObjectRef self, muzzle;
    Handle<Weapon> weapon;
    std::vector<ObjectRef> parts;
    // Three outcomes can be told apart: -1 means Awake never ran or found no weapon, 1 means the
    // weapon still had its default damage, and the recipe's number means its fields had already
    // been read.
    float damageSeenInAwake = -1;
    bool awoke = false;

    void Read(FieldReader& r) override {
        r.Field("Self", self);
        r.Field("Muzzle", muzzle);
        r.Field("Weapon", weapon);
        r.Field("Parts", parts);
    }
    void Awake() override {
        awoke = true;
        if (weapon) damageSeenInAwake = weapon->damage;
    }
};

// The strings are what recipes put under "type". Both fixtures call this from their constructors,
// and gtest builds a new fixture for each test, so one process registers the same names many times
// over.
void RegisterTypes() {
    engine::ComponentRegistry::Register<Weapon>("Test.Weapon");
    engine::ComponentRegistry::Register<Holder>("Test.Holder");
    engine::ComponentRegistry::Register<Recorder>("Test.Recorder");
}

// A holder on the root that points at parts of its own copy.
constexpr const char* kGunner = R"({
  "name": "Gunner",
  "components": [{"type": "Test.Holder", "Self": ".", "Muzzle": "Gun/Muzzle", "Weapon": "Gun",
                  "Parts": {"childrenOf": "Gun"}}],
  "children": [
    {"name": "Gun", "position": [0.5, 1, 0],
     "components": [{"type": "Test.Weapon", "Damage": 5}],
     "children": [{"name": "Muzzle", "position": [0, 0, 1]}, {"name": "Sight"}]}
  ]
})";

// Gives each test a fresh world that already knows the Gunner template. Tests add further
// templates or scenes through `tw` before they use them.
class Content : public WorldTest {
protected:
    Content() {
        RegisterTypes();
        tw.AddTemplate(kGunner);
    }
};

// Every reference of the copy's holder lands inside `root`.
void ExpectRefsInside(SceneObject* root) {
    // A failed ASSERT returns from this helper only, not from the test that called it. The calling
    // test is marked as failed but carries on with its next line.
    ASSERT_NE(root, nullptr);
    Holder* h = root->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    engine::Transform& rt = root->GetTransform();
    EXPECT_EQ(h->self.Get(), root);
    ASSERT_TRUE(h->muzzle.Alive());
    EXPECT_EQ(h->muzzle->Name(), "Muzzle");
    // IsChildOf has to accept deeper descendants, since Muzzle sits under Gun and not directly
    // under the root.
    EXPECT_TRUE(h->muzzle->GetTransform().IsChildOf(rt));
    ASSERT_TRUE(h->weapon.Alive());
    // Gun is looked up again from this root, so a handle into another copy's equally named Gun
    // would give a different address and fail.
    EXPECT_EQ(&h->weapon->Object(), &root->GetTransform().Find("Gun")->Object());
    // childrenOf takes Gun's direct children in recipe order, Muzzle and then Sight. The size is
    // asserted first because the next lines index the list.
    ASSERT_EQ(h->parts.size(), 2u);
    EXPECT_EQ(h->parts[0].Get(), h->muzzle.Get());
    EXPECT_EQ(h->parts[1]->Name(), "Sight");
    EXPECT_TRUE(h->parts[1]->GetTransform().IsChildOf(rt));
}

// Both copies hold objects with the same names, so a reference resolved by name across the whole
// world could land in the wrong copy. Checking each copy against its own root shows that this does
// not happen.
TEST_F(Content, EachCopyPointsIntoItself) {
    SceneObject* a = tw.Instantiate("Gunner");
    SceneObject* b = tw.Instantiate("Gunner");
    ExpectRefsInside(a);
    ExpectRefsInside(b);
    EXPECT_NE(a->GetComponent<Holder>()->muzzle, b->GetComponent<Holder>()->muzzle);

    // The copies are independent: losing one leaves the other whole.
    Handle<Holder> hb(b->GetComponent<Holder>());
    tw->Destroy(a);
    // Runs a whole frame after the Destroy, so that b is checked once the world has had its chance
    // to clear a away.
    tw.Frame();
    ASSERT_TRUE(hb.Alive());
    ExpectRefsInside(&hb->Object());
}

// Gunner sets Damage to 5 and Weapon defaults to 1. If objects were read and woken one at a time,
// the root's Awake would run before Gun was read and would record 1.
TEST_F(Content, FieldsAreReadBeforeAnyComponentWakes) {
    SceneObject* a = tw.Instantiate("Gunner");
    Holder* h = a->GetComponent<Holder>();
    EXPECT_TRUE(h->awoke);
    // The holder (root) wakes before the weapon (child), yet sees its content value.
    EXPECT_EQ(h->damageSeenInAwake, 5.0f);
}

// Squad's own holder reaches down into one of the nested copies, while the holders inside Alpha
// and Bravo keep resolving from their own roots. The name given beside "template" replaces Gunner,
// and that is what makes the path Bravo/Gun work.
TEST_F(Content, NestedCopiesEachPointIntoThemselves) {
    tw.AddTemplate(R"({
      "name": "Squad",
      "components": [{"type": "Test.Holder", "Muzzle": "Bravo/Gun/Muzzle", "Weapon": "Bravo/Gun"}],
      "children": [
        {"template": "Gunner", "name": "Alpha"},
        {"template": "Gunner", "name": "Bravo", "position": [2, 0, 0]}
      ]
    })");
    SceneObject* squad = tw.Instantiate("Squad");
    ASSERT_NE(squad, nullptr);
    SceneObject* alpha = &squad->GetTransform().Find("Alpha")->Object();
    SceneObject* bravo = &squad->GetTransform().Find("Bravo")->Object();
    ExpectRefsInside(alpha);
    ExpectRefsInside(bravo);
    // The position comes from Squad's entry for the child; the Gunner recipe gives its root none.
    EXPECT_EQ(bravo->GetTransform().LocalPosition(), Vec3(2, 0, 0));

    Holder* lead = squad->GetComponent<Holder>();
    // The outer path and the nested copy's own path must meet at the very same object, not merely
    // at one with the same name.
    EXPECT_EQ(lead->muzzle.Get(), bravo->GetComponent<Holder>()->muzzle.Get());
    EXPECT_EQ(lead->weapon.Get(), bravo->GetComponent<Holder>()->weapon.Get());
    EXPECT_FALSE(lead->self.Alive()) << "absent fields keep their defaults";
}

// The pose passed to Instantiate is in world space even when a parent is given. The parent is
// moved and turned so that a pose wrongly taken as local would show: x would then be at least 10 -
// sqrt(10), about 6.8, whatever the turn about y, instead of 1.
TEST_F(Content, InstantiateAtAPoseUnderAParent) {
    SceneObject* parent = tw.Create("Parent");
    parent->GetTransform().SetPosition({10, 0, 0});
    parent->GetTransform().SetLocalEulerAngles({0, 90, 0});
    const engine::Quat rot = engine::QuatFromEuler({0, 45, 0});
    SceneObject* a = tw->Instantiate("Gunner", Vec3(1, 2, 3), rot, &parent->GetTransform());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetTransform().Parent(), &parent->GetTransform());
    const Vec3 p = a->GetTransform().Position();
    EXPECT_NEAR(glm::distance(p, Vec3(1, 2, 3)), 0, 1e-4f);
    // A quaternion and its negation describe the same rotation, so the dot product of two equal
    // rotations may be 1 or -1. The absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(a->GetTransform().Rotation(), rot)), 1, 1e-5f);
    ExpectRefsInside(a);
}

// Pins the hook order. Within Instantiate each active object gets Awake and OnEnable before its
// children do. The next frame then runs Start for the whole copy, then Update, then LateUpdate,
// each in the same parent-first order. The inactive Right appears in none of it.
TEST_F(Content, ObjectsOfACopyStartInPreorderOnTheNextFrame) {
    tw.AddTemplate(R"({"name": "Tree", "components": [{"type": "Test.Recorder"}],
      "children": [
        {"name": "Left", "components": [{"type": "Test.Recorder"}],
         "children": [{"name": "Leaf", "components": [{"type": "Test.Recorder"}]}]},
        {"name": "Right", "active": false, "components": [{"type": "Test.Recorder"}]}]})");
    SceneObject* t = tw.Instantiate("Tree");
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Tree.Awake", "Tree.OnEnable", "Left.Awake",
                                                   "Left.OnEnable", "Leaf.Awake", "Leaf.OnEnable"}));
    // Emptied so that the next comparison sees only what the frame itself calls.
    HookLog().clear();
    tw.Frame();
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Tree.Start", "Left.Start", "Leaf.Start",
                                                   "Tree.Update", "Left.Update", "Leaf.Update",
                                                   "Tree.LateUpdate", "Left.LateUpdate",
                                                   "Leaf.LateUpdate"}));
    HookLog().clear();
    // Activation runs Awake and OnEnable inside SetActive, before it returns. Right.Start is not
    // expected, since no frame has passed since then.
    t->GetTransform().Find("Right")->Object().SetActive(true);
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Right.Awake", "Right.OnEnable"}));
}

// In a scene file the paths on a root's component begin with a root's name, so Guard refers to
// itself as "Guard" and not as ".". Guard is listed first and points at roots that come later, so
// references can only be resolved once the whole scene is built. Paths inside a template copy
// still begin at that copy.
TEST_F(Content, SceneReferencesReachAcrossRootsAndIntoCopies) {
    tw.AddScene(R"({"scene": "Range", "objects": [
      {"name": "Guard", "components": [{"type": "Test.Holder", "Self": "Guard",
         "Weapon": "Armory/Rack", "Muzzle": "Sniper/Gun/Muzzle"}]},
      {"name": "Armory", "children": [
         {"name": "Rack", "components": [{"type": "Test.Weapon", "Damage": 7}]}]},
      {"template": "Gunner", "name": "Sniper", "tag": "Enemy", "layer": 3, "position": [10, 0, 0]},
      {"template": "Gunner", "name": "Reserve", "active": false}
    ]})");
    engine::SceneObject* before = tw.Create("Before");
    // Kept as a reference and not a pointer, because the object is expected to be gone after the
    // load and must not be touched then.
    ObjectRef beforeRef = before->Ref();
    ASSERT_TRUE(tw->LoadSceneNow("Range"));
    EXPECT_EQ(tw->ContentScene().Name(), "Range");
    EXPECT_FALSE(beforeRef.Alive()) << "the old content scene is gone";
    // Guard, Armory, Sniper and the inactive Reserve: inactive objects count as roots too.
    ASSERT_EQ(tw->ContentScene().Roots().size(), 4u);

    SceneObject* guard = tw->Find("Guard");
    SceneObject* sniper = tw->Find("Sniper");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(sniper, nullptr);
    Holder* g = guard->GetComponent<Holder>();
    EXPECT_EQ(g->self.Get(), guard);
    EXPECT_EQ(g->damageSeenInAwake, 7.0f) << "a later root, read before the guard woke";
    EXPECT_TRUE(g->muzzle->GetTransform().IsChildOf(sniper->GetTransform()));

    EXPECT_EQ(sniper->Tag(), "Enemy");
    EXPECT_EQ(sniper->Layer(), 3);
    EXPECT_EQ(sniper->GetTransform().Position(), Vec3(10, 0, 0));
    ExpectRefsInside(sniper);

    // The inactive copy has its values but has not woken.
    SceneObject* reserve = nullptr;
    for (SceneObject* r : tw->ContentScene().Roots())
        if (r->Name() == "Reserve") reserve = r;
    ASSERT_NE(reserve, nullptr);
    EXPECT_FALSE(reserve->ActiveSelf());
    Holder* rh = reserve->GetComponent<Holder>();
    EXPECT_FALSE(rh->awoke);
    // Waking late must give the same result as waking at load: the weapon reference was already
    // resolved, so Awake finds the damage of 5 at once.
    reserve->SetActive(true);
    EXPECT_TRUE(rh->awoke);
    EXPECT_EQ(rh->damageSeenInAwake, 5.0f);
    ExpectRefsInside(reserve);
}

// Sets each Weapon field to something other than its default, so that a field which was silently
// skipped fails its check.
TEST_F(Content, EveryKindOfFieldReads) {
    tw.AddTemplate(R"({"name": "Full", "components": [{"type": "Test.Weapon",
      "Damage": 2.5, "Ammo": -3, "Automatic": true, "Label": "smg", "Kind": "Pistol",
      "Stats": {"Speed": 4, "Level": 2}, "Offset": [1, 2, 3], "Tint": [0.5, 0.25, 0],
      "Falloff": [[0, 1], {"time": 10, "value": 0, "mode": "constant"}], "Drop": "Gunner",
      "Spread": [0.1, 0.2]}]})");
    engine::LogCapture log;
    SceneObject* o = tw.Instantiate("Full");
    ASSERT_NE(o, nullptr);
    // gtest evaluates the streamed message only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    Weapon* w = o->GetComponent<Weapon>();
    EXPECT_EQ(w->damage, 2.5f);
    EXPECT_EQ(w->ammo, -3);
    EXPECT_TRUE(w->automatic);
    EXPECT_EQ(w->label, "smg");
    EXPECT_EQ(w->kind, Kind::Pistol);
    EXPECT_EQ(w->stats.speed, 4.0f);
    EXPECT_EQ(w->stats.level, 2);
    EXPECT_EQ(w->offset, Vec3(1, 2, 3));
    // Three numbers are enough for a colour; the missing alpha becomes 1.
    EXPECT_EQ(w->tint, (engine::Color{0.5f, 0.25f, 0, 1}));
    // The keys are (0, 1) and (10, 0), one written as an array and one as an object. Time 5 is
    // halfway, hence 0.5. The constant mode on the second key does not flatten the stretch that
    // leads up to it.
    EXPECT_FLOAT_EQ(w->falloff.Evaluate(5), 0.5f);
    EXPECT_EQ(w->drop.name, "Gunner");
    EXPECT_EQ(w->spread, (std::vector<float>{0.1f, 0.2f}));
}

// ---------------------------------------------------------------- field errors

struct FieldErrorCase {
    // Also the suffix of the generated test's name, so it must be unique among the cases and hold
    // only characters gtest accepts there.
    const char* name;
    const char* component;  // JSON of the root's component; the root has a child "Gun"
    const char* fieldPath;  // what the logged error names
    // Returns true when the refused field still has the value its component was constructed with.
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
    bool (*keptDefault)(SceneObject& root);
};

// Neither helper checks for null, so a case may only call the one that matches the component type
// in its own JSON.
Weapon& W(SceneObject& o) { return *o.GetComponent<Weapon>(); }
Holder& H(SceneObject& o) { return *o.GetComponent<Holder>(); }

class FieldErrors : public Content, public ::testing::WithParamInterface<FieldErrorCase> {};

// Each case puts exactly one bad value beside one good one. The test wants one error that names
// the spot, the default kept in the bad field, and the good field still read.
TEST_P(FieldErrors, AreLoggedWithFileAndFieldAndSkipped) {
    const FieldErrorCase& c = GetParam();
    // The child Gun carries a weapon, so "Gun/Nope" gets past its first step and fails only at the
    // last one.
    tw.AddTemplate(std::string(R"({"name": "Broken", "components": [)") + c.component +
                   R"(], "children": [{"name": "Gun", "components": [{"type": "Test.Weapon"}]}]})");
    // Capturing starts after AddTemplate because wrong field values are found when a copy is
    // built. Mistakes in the recipe's own structure are thrown earlier, by AddTemplate itself.
    engine::LogCapture log;
    SceneObject* o = tw.Instantiate("Broken");
    ASSERT_NE(o, nullptr) << "a bad value does not stop the copy";
    // Exactly one line, so a bad value must not set off follow-up errors. It is an ASSERT because
    // Lines()[0] is read next.
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0].text;
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(line.find("(test template)"), std::string::npos) << line;
    // The dot in front and the colon behind pin the end of the path: ".Stats.Level:" must appear
    // in full, so an error naming only Stats would not pass.
    EXPECT_NE(line.find(std::string(".") + c.fieldPath + ":"), std::string::npos) << line;
    EXPECT_TRUE(c.keptDefault(*o)) << line;
    // The rest of the component still reads.
    if (Weapon* w = o->GetComponent<Weapon>()) {
        // Every weapon case sets Ammo to 3 while the default is 10, so this passes only if the
        // field was really read.
        EXPECT_EQ(w->ammo, 3);
    }
    if (Holder* h = o->GetComponent<Holder>()) {
        EXPECT_EQ(h->self.Get(), o);
    }
    tw.Frame();  // and the copy runs
}

// Weapon cases must set "Ammo": 3 and holder cases "Self": ".", since the test checks those as the
// good field. The number cases probe different limits: 3000000000 is above a 32-bit int's
// 2147483647, 1000001 fits an int but is still refused, 18446744073709551615 is 2^64 - 1 and would
// turn into -1 if cast, and -1e39 fits a double but not a float, which ends near 3.4e38. One bad
// array element drops the whole array, so [1, "wide"] leaves Spread empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldErrors,
    ::testing::Values(
        FieldErrorCase{"StringForNumber", R"({"type": "Test.Weapon", "Ammo": 3, "Damage": "lots"})",
                       "Damage", [](SceneObject& o) { return W(o).damage == 1; }},
        FieldErrorCase{"FractionForInteger", R"({"type": "Test.Weapon", "Ammo": 3, "Damage": 2, "Stats": {"Level": 1.5}})",
                       "Stats.Level", [](SceneObject& o) { return W(o).stats.level == 0; }},
        FieldErrorCase{"IntegerOutOfRange", R"({"type": "Test.Weapon", "Ammo": 3, "Label": "x", "Stats": {"Level": 3000000000}})",
                       "Stats.Level", [](SceneObject& o) { return W(o).stats.level == 0; }},
        FieldErrorCase{"NumberForBool", R"({"type": "Test.Weapon", "Ammo": 3, "Automatic": 1})",
                       "Automatic", [](SceneObject& o) { return !W(o).automatic; }},
        FieldErrorCase{"MisspelledField", R"({"type": "Test.Weapon", "Ammo": 3, "Damgae": 4})",
                       "Damgae", [](SceneObject& o) { return W(o).damage == 1; }},
        FieldErrorCase{"UnknownEnumValue", R"({"type": "Test.Weapon", "Ammo": 3, "Kind": "Bazooka"})",
                       "Kind", [](SceneObject& o) { return W(o).kind == Kind::Rifle; }},
        FieldErrorCase{"ShortVector", R"({"type": "Test.Weapon", "Ammo": 3, "Offset": [1, 2]})",
                       "Offset", [](SceneObject& o) { return W(o).offset == Vec3(0); }},
        FieldErrorCase{"BadArrayElement", R"({"type": "Test.Weapon", "Ammo": 3, "Spread": [1, "wide"]})",
                       "Spread[1]", [](SceneObject& o) { return W(o).spread.empty(); }},
        FieldErrorCase{"BadCurveMode", R"({"type": "Test.Weapon", "Ammo": 3, "Falloff": [{"time": 0, "value": 2, "mode": "wobbly"}]})",
                       "Falloff[0].mode", [](SceneObject& o) { return W(o).falloff.Evaluate(0) == 1; }},
        FieldErrorCase{"UnknownTemplate", R"({"type": "Test.Weapon", "Ammo": 3, "Drop": "NoSuchThing"})",
                       "Drop", [](SceneObject& o) { return W(o).drop.Empty(); }},
        FieldErrorCase{"DanglingReference", R"({"type": "Test.Holder", "Self": ".", "Muzzle": "Gun/Nope"})",
                       "Muzzle", [](SceneObject& o) { return !H(o).muzzle.Alive(); }},
        FieldErrorCase{"PathToTheWrongComponent", R"({"type": "Test.Holder", "Self": ".", "Weapon": "."})",
                       "Weapon", [](SceneObject& o) { return !H(o).weapon.Alive(); }},
        FieldErrorCase{"NumberForReference", R"({"type": "Test.Holder", "Self": ".", "Muzzle": 4})",
                       "Muzzle", [](SceneObject& o) { return !H(o).muzzle.Alive(); }},
        FieldErrorCase{"DanglingChildrenOf", R"({"type": "Test.Holder", "Self": ".", "Parts": {"childrenOf": "Nope"}})",
                       "Parts.childrenOf", [](SceneObject& o) { return H(o).parts.empty(); }},
        // Numbers that are finite as JSON but absurd for a game: refused like wrong types.
        FieldErrorCase{"HugeFloat", R"({"type": "Test.Weapon", "Ammo": 3, "Damage": 1e308})",
                       "Damage", [](SceneObject& o) { return W(o).damage == 1; }},
        FieldErrorCase{"FloatBeyondFloat", R"({"type": "Test.Weapon", "Ammo": 3, "Damage": -1e39})",
                       "Damage", [](SceneObject& o) { return W(o).damage == 1; }},
        FieldErrorCase{"IntegerBeyondTheLimit", R"({"type": "Test.Weapon", "Ammo": 3, "Stats": {"Level": 1000001}})",
                       "Stats.Level", [](SceneObject& o) { return W(o).stats.level == 0; }},
        FieldErrorCase{"UnsignedThatWouldWrapToMinusOne",
                       R"({"type": "Test.Weapon", "Ammo": 3, "Stats": {"Level": 18446744073709551615}})",
                       "Stats.Level", [](SceneObject& o) { return W(o).stats.level == 0; }},
        FieldErrorCase{"HugeVectorPart", R"({"type": "Test.Weapon", "Ammo": 3, "Offset": [0, 1e308, 0]})",
                       "Offset[1]", [](SceneObject& o) { return W(o).offset == Vec3(0); }},
        FieldErrorCase{"HugeColourPart", R"({"type": "Test.Weapon", "Ammo": 3, "Tint": [1, 1, 1, 5e6]})",
                       "Tint[3]", [](SceneObject& o) { return W(o).tint == engine::Color{}; }},
        FieldErrorCase{"HugeCurveTime", R"({"type": "Test.Weapon", "Ammo": 3, "Falloff": [[0, 1], [1e300, 0]]})",
                       "Falloff[1][0]", [](SceneObject& o) { return W(o).falloff.Evaluate(5) == 1; }},
        FieldErrorCase{"HugeCurveTangent",
                       R"({"type": "Test.Weapon", "Ammo": 3, "Falloff": [{"time": 0, "value": 1, "out": -1e300}]})",
                       "Falloff[0].out", [](SceneObject& o) { return W(o).falloff.Evaluate(5) == 1; }},
        FieldErrorCase{"HugeConstantCurve", R"({"type": "Test.Weapon", "Ammo": 3, "Falloff": 1e300})",
                       "Falloff", [](SceneObject& o) { return W(o).falloff.Evaluate(5) == 1; }},
        FieldErrorCase{"HugeArrayElement", R"({"type": "Test.Weapon", "Ammo": 3, "Spread": [0.1, 1e300]})",
                       "Spread[1]", [](SceneObject& o) { return W(o).spread.empty(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The two ways to ask for an unknown template differ in outcome. Instantiate returns null, while a
// scene leaves out that entry and still loads the others. Both log an error with the missing name.
TEST_F(Content, UnknownTemplateIsLoggedNotBuilt) {
    tw.AddScene(R"({"scene": "Gaps", "objects": [{"template": "Missing", "name": "Hole"},
                                                  {"name": "Kept"}]})");
    engine::LogCapture log;
    EXPECT_EQ(tw.Instantiate("Nothing"), nullptr);
    EXPECT_TRUE(log.Contains("Nothing", engine::LogLevel::Error));
    ASSERT_TRUE(tw->LoadSceneNow("Gaps"));
    EXPECT_TRUE(log.Contains("(test scene): Hole: unknown template 'Missing'", engine::LogLevel::Error));
    EXPECT_NE(tw->Find("Kept"), nullptr);
}

// Covers a direct loop and one that goes through a second template. Ping is added while Pong does
// not exist yet, so AddTemplate does not follow template names; the loop is found when a copy is
// made.
TEST_F(Content, TemplateThatContainsItselfIsRefused) {
    tw.AddTemplate(R"({"name": "Loop", "children": [{"name": "Inner", "template": "Loop"}]})");
    tw.AddTemplate(R"({"name": "Ping", "children": [{"template": "Pong"}]})");
    tw.AddTemplate(R"({"name": "Pong", "children": [{"template": "Ping"}]})");
    for (const char* name : {"Loop", "Ping"}) {
        SCOPED_TRACE(name);
        // A new capture for each name, so the error logged for Loop cannot satisfy the check for
        // Ping.
        engine::LogCapture log;
        tw.Instantiate(name);  // finishes, with an error instead of endless copies
        EXPECT_TRUE(log.Contains("would contain a copy of itself", engine::LogLevel::Error));
    }
    tw.Frame();
}

// Structural mistakes make AddTemplate throw a ContentError, unlike wrong field values, which are
// logged while copying. In the expected paths a slash steps into a child and a dot leads to a key,
// so A/B.scale is the scale of A's child B.
TEST_F(Content, RecipeErrorsNameTheFileAndKey) {
    struct Case {
        const char* json;
        // Looked for anywhere in the message, so the nameless recipe can expect just ".name", with
        // no object name before it.
        const char* where;
    };
    const Case cases[] = {
        {R"({"name": "A", "components": [{"type": "Nope.Missing"}]})", "A.components[0].type"},
        {R"({"name": "A", "layer": 40})", "A.layer"},
        {R"({"name": "A", "positon": [0, 0, 0]})", "A.positon"},
        {R"({"name": "A", "children": [{"name": "B", "scale": [1, 1]}]})", "A/B.scale"},
        {R"({"name": "A", "children": [{"name": "B", "active": "yes"}]})", "A/B.active"},
        {R"({"components": []})", ".name"},
        {R"({"name": "A", "position": [0, 1e308, 0]})", "A.position[1]"},
        {R"({"name": "A", "children": [{"name": "B", "scale": [2e6, 1, 1]}]})", "A/B.scale[0]"},
        {R"({"name": "A", "rotation": [0, -1e39, 0]})", "A.rotation[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            tw.AddTemplate(c.json);
            // Reached only if AddTemplate did not throw. An exception of another type is not
            // caught below and fails the test through gtest.
            ADD_FAILURE() << "accepted";
        } catch (const engine::ContentError& e) {
            const std::string what = e.what();
            // With a start position of 0, rfind can match only at the very beginning, so this
            // checks that the message starts with the source name.
            EXPECT_EQ(what.rfind("(test template): ", 0), 0u) << what;
            EXPECT_NE(what.find(c.where), std::string::npos) << what;
        }
    }
}

// ---------------------------------------------------------------- content folders

// A content folder of its own per test, removed afterwards.
class ContentFolder : public ::testing::Test {
protected:
    ContentFolder() {
        RegisterTypes();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test runs going on at the same time out of each other's folders;
        // the suite and test names separate tests within one process.
        std::string name = engine::Str("engine_tests_", ::getpid(), "_", info->test_suite_name(), "_",
                                       info->name());
        for (char& ch : name)
            if (ch == '/') ch = '_';  // parameterised tests are named "Suite/Test/Case"
        root = std::filesystem::temp_directory_path() / name;
        // A run that ended without reaching the destructor may have left files under the same
        // name, and a stray template there would be loaded too.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "templates");
        std::filesystem::create_directories(root / "scenes");
    }
    // The worlds are local to the test bodies, so they are already destroyed when the folder is
    // removed.
    ~ContentFolder() override { std::filesystem::remove_all(root); }

    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // return. Call this before building the World, whose constructor reads the templates.
    void Write(const std::string& relative, const std::string& text) {
        std::ofstream(root / relative) << text;
    }
    engine::WorldConfig Config() const {
        engine::WorldConfig c;
        c.contentDir = root.string();
        return c;
    }

    std::filesystem::path root;
};

// A template file wraps its recipes in a "templates" array, so kGunner is spliced in as an
// element. The scene gives its copy no name, which is why it is found under the template's own
// name, Gunner.
TEST_F(ContentFolder, GoodTemplatesAndScenesLoad) {
    Write("templates/a.json", std::string(R"({"templates": [)") + kGunner + "]}");
    Write("scenes/Yard.json", R"({"scene": "Yard", "objects": [{"template": "Gunner"}]})");
    engine::LogCapture log;
    engine::World w(Config());
    EXPECT_EQ(w.ContentFailure(), "");
    ASSERT_TRUE(w.LoadSceneNow("Yard"));
    ExpectRefsInside(w.Find("Gunner"));
    EXPECT_TRUE(log.Lines().empty());
}

// A bad template file does not make the World constructor throw. The message is kept in
// ContentFailure, is logged as well, and the world can still step and create objects.
TEST_F(ContentFolder, BadTemplateFileIsReportedAndTheWorldStillRuns) {
    Write("templates/a.json", R"({"templates": [{"name": "Fine"}]})");
    Write("templates/b.json", R"({"templates": [{"name": "Bad", "components": [{"type": "Nope"}]}]})");
    engine::LogCapture log;
    engine::World w(Config());
    const std::string& failure = w.ContentFailure();
    EXPECT_NE(failure.find("b.json"), std::string::npos) << failure;
    EXPECT_NE(failure.find("Bad.components[0].type"), std::string::npos) << failure;
    EXPECT_TRUE(log.Contains("b.json", engine::LogLevel::Error));
    w.StepFixed();
    EXPECT_NE(w.CreateObject("Still"), nullptr);
}

// A duplicate can be mended in either file, so the message has to name the two of them. Each
// recipe is valid alone; only the shared name is wrong.
TEST_F(ContentFolder, DuplicateTemplateNamesBothFiles) {
    Write("templates/a.json", R"({"templates": [{"name": "Twin"}]})");
    Write("templates/b.json", R"({"templates": [{"name": "Twin"}]})");
    engine::LogCapture log;
    engine::World w(Config());
    EXPECT_NE(w.ContentFailure().find("a.json"), std::string::npos) << w.ContentFailure();
    EXPECT_NE(w.ContentFailure().find("b.json"), std::string::npos) << w.ContentFailure();
}

// The name serves three times: as the scene asked for, as the file's name without its extension,
// and as the suffix of the generated test.
struct BadScene {
    const char* name;
    const char* file;  // contents of scenes/<name>.json; null: no file
    // Text the logged error must contain. The same text is expected from the immediate and the
    // asynchronous load.
    const char* mention;
};

class BadScenes : public ContentFolder, public ::testing::WithParamInterface<BadScene> {};

// Tries both ways of loading on one world. Neither may harm the current scene, so the object
// created beforehand must survive each failure.
TEST_P(BadScenes, FailToLoadWithALoggedErrorAndKeepTheOldScene) {
    const BadScene& c = GetParam();
    if (c.file) Write(std::string("scenes/") + c.name + ".json", c.file);
    engine::LogCapture log;
    engine::World w(Config());
    ObjectRef kept = w.CreateObject("Kept")->Ref();

    EXPECT_FALSE(w.LoadSceneNow(c.name));
    EXPECT_TRUE(log.Contains(c.mention, engine::LogLevel::Error)) << c.mention;
    EXPECT_TRUE(kept.Alive());

    // Without this, the error from the first load would satisfy the check on the second.
    log.Clear();
    auto load = w.LoadSceneAsync(c.name);
    // One fixed step is enough for the failed load to finish. A failed load counts as done as
    // well, so code waiting on Done must also look at Failed.
    w.StepFixed();
    EXPECT_TRUE(load->Done());
    EXPECT_TRUE(load->Failed());
    EXPECT_TRUE(log.Contains(c.mention, engine::LogLevel::Error)) << c.mention;
    EXPECT_TRUE(kept.Alive());
    w.StepFixed();
}

// Renamed shows that the "scene" value must match the file name. The two huge numbers fail at
// different stages: 1e400 is beyond a double, whose limit is about 1.8e308, so the parser rejects
// the file and no key can be named, while 1e300 parses and is refused later with its full path.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenes,
    ::testing::Values(
        BadScene{"Missing", nullptr, "Missing"},
        BadScene{"Syntax", R"({"scene": "Syntax", "objects": [)", "Syntax.json: not valid JSON"},
        BadScene{"Layer", R"({"scene": "Layer", "objects": [{"name": "A", "layer": 99}]})",
                 "Layer.json: A.layer"},
        BadScene{"Type", R"({"scene": "Type", "objects": [{"name": "A", "children": [{"name": "B",
                   "components": [{"type": "Test.Nope"}]}]}]})",
                 "Type.json: A/B.components[0].type"},
        BadScene{"Renamed", R"({"scene": "Other", "objects": []})", "Renamed.json: scene"},
        BadScene{"NoObjects", R"({"scene": "NoObjects"})", "NoObjects.json: objects"},
        // Beyond a double: the JSON library's own range error, reported as content.
        BadScene{"HugeLiteral", R"({"scene": "HugeLiteral", "objects": [{"name": "A", "position": [0, 1e400, 0]}]})",
                 "HugeLiteral.json: not valid JSON"},
        BadScene{"HugePose", R"({"scene": "HugePose", "objects": [{"name": "A", "position": [0, 1e300, 0]}]})",
                 "HugePose.json: A.position[1]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the BadScenes cases, an unresolved reference costs only its own field. The expected text
// spells out the message's order: file, object, component type with field, then the reason.
TEST_F(ContentFolder, FieldErrorsInASceneFileNameThatFile) {
    Write("scenes/Field.json", R"({"scene": "Field", "objects": [
        {"name": "Guard", "components": [{"type": "Test.Holder", "Muzzle": "Nobody/Here"}]}]})");
    engine::LogCapture log;
    engine::World w(Config());
    ASSERT_TRUE(w.LoadSceneNow("Field")) << "a bad value is skipped, the scene loads";
    EXPECT_TRUE(log.Contains("Field.json: Guard: Test.Holder.Muzzle: no object at 'Nobody/Here'",
                             engine::LogLevel::Error));
    EXPECT_NE(w.Find("Guard"), nullptr);
}

}  // namespace
}  // namespace engine_tests

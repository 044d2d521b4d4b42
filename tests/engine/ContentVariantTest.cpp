// Template variants: a base template's recipe copied and edited while content loads.
// What the edits reach (children by path, components by type and index), what they do
// (replace whole fields, append components and children), where the paths of the
// variant's fields start, and the errors that name the file and the key.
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
using engine::ObjectRef;
using engine::SceneObject;
using engine::Vec3;

// Derives variants of a small robot template through JSON and checks the merged recipes, the
// objects instantiated from them and the errors of refused variants. One fixture hands templates
// one at a time to the world's content library, so a base has to be added before its variant. The
// other writes files to a temporary folder and loads them together, so a base may come later. The
// component types read fields whose defaults differ from most values in the robot, which lets a
// test tell an inherited value from a reset one.
struct Tuning {
    float speed = 1;
    int level = 0;
    void Read(FieldReader& r) {
        r.Field("Speed", speed);
        r.Field("Level", level);
    }
};

// The robot's root carries two of these, with weights 10 and 20, so an override has to pick one by
// index. The gun's part sets no Weight and so keeps the default 1 until a variant changes it.
class Part : public engine::Component {
public:
    float weight = 1;
    std::string label = "none";
    Tuning tuning;
    std::vector<int> codes;
    ObjectRef target;
    // These key names are what templates and overrides must use. Target is written in JSON as a
    // path string and becomes a reference to an object.
    void Read(FieldReader& r) override {
        r.Field("Weight", weight);
        r.Field("Label", label);
        r.Field("Tuning", tuning);
        r.Field("Codes", codes);
        r.Field("Target", target);
    }
};

// It has no fields, so the tests look only at its presence or its place in the component list.
class Tag : public engine::Component {};

// Both fixture constructors call this, so it runs again for each test in the process. The names
// are the ones the JSON uses under "type".
void RegisterTypes() {
    engine::ComponentRegistry::Register<Part>("Variant.Part");
    engine::ComponentRegistry::Register<Tag>("Variant.Tag");
}

// Two parts on the root (one pointing at the muzzle), a gun with its own part.
constexpr const char* kRobot = R"({
  "name": "Robot", "tag": "Enemy", "layer": 3,
  "components": [
    {"type": "Variant.Part", "Weight": 10, "Label": "body", "Target": "Gun/Muzzle",
     "Tuning": {"Speed": 4, "Level": 2}, "Codes": [1, 2, 3]},
    {"type": "Variant.Part", "Weight": 20, "Label": "core"}],
  "children": [
    {"name": "Gun", "position": [0.5, 1, 0],
     "components": [{"type": "Variant.Part", "Label": "gun"}],
     "children": [{"name": "Muzzle", "position": [0, 0, 1]}]},
    {"name": "Legs"}]
})";

class Variants : public WorldTest {
protected:
    Variants() {
        RegisterTypes();
        Add(kRobot);
    }
    // The text is parsed first, so malformed JSON would throw the parser's own exception and not a
    // ContentError. "bots.json" is just the label that error messages begin with.
    void Add(const std::string& text) { tw->Content()->AddTemplateJson(nlohmann::json::parse(text), "bots.json"); }
    // The name must belong to a template already added: FindTemplate gives null for a refused one,
    // and the result is dereferenced here.
    const engine::ObjectRecipe& Recipe(const std::string& name) { return tw->Content()->FindTemplate(name)->recipe; }

    // Keeps component order and skips other types, so element i is the component that
    // ":Variant.Part[i]" addresses.
    static std::vector<Part*> Parts(SceneObject* o) {
        std::vector<Part*> out;
        for (const auto& c : o->Components())
            if (auto* p = dynamic_cast<Part*>(c.get())) out.push_back(p);
        return out;
    }
    // The path starts below the given object and leaves out its name. A path that leads nowhere
    // gives null, which tests also use to show that a child is absent.
    static SceneObject* Child(SceneObject* o, const std::string& path) {
        engine::Transform* t = o->GetTransform().Find(path);
        return t ? &t->Object() : nullptr;
    }
};

TEST_F(Variants, EditsReachChildrenAndComponentsAndAppendTheRest) {
    // "Gun" edits the object itself and adds to it, while "Gun:Variant.Part" edits fields of the
    // part it already has. Both may appear in one override.
    Add(R"({"name": "Scout", "base": "Robot", "tag": "Scout", "position": [0, 2, 0],
      "override": {
        ":Variant.Part[0]": {"Target": "Gun/Barrel"},
        ":Variant.Part[1]": {"Label": "light core"},
        "Gun": {"position": [0.7, 1, 0], "components": [{"type": "Variant.Tag"}],
                "children": [{"name": "Scope"}]},
        "Gun:Variant.Part": {"Weight": 3},
        "Gun/Muzzle": {"name": "Barrel"}
      },
      "components": [{"type": "Variant.Tag"}],
      "children": [{"name": "Antenna"}]})");
    // Capturing starts after the template is added, so only messages from instantiation count.
    engine::LogCapture log;
    SceneObject* s = tw.Instantiate("Scout");
    ASSERT_NE(s, nullptr);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;

    EXPECT_EQ(s->Tag(), "Scout");
    EXPECT_EQ(s->Layer(), 3) << "what the variant does not set stays the base's";
    EXPECT_EQ(s->GetTransform().LocalPosition(), Vec3(0, 2, 0));
    const auto parts = Parts(s);
    // This stops the test before the indexing below if a part is missing.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->label, "body");
    EXPECT_EQ(parts[1]->label, "light core");
    EXPECT_EQ(parts[1]->weight, 20) << "fields the override leaves out stay the base's";
    ASSERT_NE(s->GetComponent<Tag>(), nullptr);

    SceneObject* gun = Child(s, "Gun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetTransform().LocalPosition(), Vec3(0.7f, 1, 0));
    EXPECT_EQ(gun->GetComponent<Part>()->weight, 3);
    EXPECT_EQ(gun->GetComponent<Part>()->label, "gun");
    EXPECT_NE(gun->GetComponent<Tag>(), nullptr);
    // Additions come after what the base had, in the order written.
    const auto& root = Recipe("Scout");
    // Gun and Legs come from the base at 0 and 1, so Antenna lands at 2.
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[2].name, "Antenna");
    // The renamed muzzle keeps its place at 0, and Scope is appended at 1.
    ASSERT_EQ(root.children[0].children.size(), 2u);
    EXPECT_EQ(root.children[0].children[0].name, "Barrel");
    EXPECT_EQ(root.children[0].children[1].name, "Scope");
    // The two parts keep indices 0 and 1, so the added tag is at 2.
    ASSERT_EQ(root.components.size(), 3u);
    EXPECT_EQ(root.components[2].type, "Variant.Tag");

    // "Gun/Muzzle" and "Gun" were both addressed by their names in the base, although
    // one edit renames the muzzle; the variant's own paths use the new name.
    EXPECT_EQ(Child(s, "Gun/Muzzle"), nullptr);
    // The override wrote "Gun/Barrel", a path that exists only once the rename is applied, so
    // references are looked up in the finished variant.
    EXPECT_EQ(parts[0]->target.Get(), Child(s, "Gun/Barrel"));
}

TEST_F(Variants, TheBaseIsLeftAsItWas) {
    // One field edit and one added child: either would show up in Robot if the variant shared the
    // base's recipe instead of copying it.
    Add(R"({"name": "Heavy", "base": "Robot", "override": {":Variant.Part[0]": {"Weight": 99}},
            "children": [{"name": "Armour"}]})");
    // Robot is instantiated after Heavy was added, so a change leaking into the base would be
    // visible.
    SceneObject* robot = tw.Instantiate("Robot");
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(Parts(robot)[0]->weight, 10);
    EXPECT_EQ(Child(robot, "Armour"), nullptr);
    // Shows that the edit did take effect, so the checks on Robot are not passing merely because
    // nothing changed.
    EXPECT_EQ(Parts(tw.Instantiate("Heavy"))[0]->weight, 99);
}

TEST_F(Variants, AnOverriddenRecordOrArrayReplacesTheWholeValue) {
    Add(R"({"name": "Tuned", "base": "Robot",
            "override": {":Variant.Part[0]": {"Tuning": {"Level": 5}, "Codes": [7]}}})");
    Part* p = Parts(tw.Instantiate("Tuned"))[0];
    EXPECT_EQ(p->tuning.level, 5);
    // The new record has no Speed key, so the member keeps the default 1 from Tuning.
    EXPECT_EQ(p->tuning.speed, 1) << "not merged with the base's Speed 4: the record is replaced";
    // The base's [1, 2, 3] becomes [7], neither [7, 2, 3] nor [1, 2, 3, 7].
    EXPECT_EQ(p->codes, std::vector<int>{7});
}

TEST_F(Variants, AVariantOfAVariantAppliesBothInOrder) {
    Add(R"({"name": "Scout", "base": "Robot", "override": {"Gun:Variant.Part": {"Weight": 3, "Label": "pistol"}}})");
    Add(R"({"name": "Sniper", "base": "Scout", "override": {"Gun:Variant.Part": {"Weight": 8}}})");
    // Weight goes from the default 1 to Scout's 3 and then Sniper's 8. Label goes from "gun" to
    // "pistol" and stays, because Sniper does not mention it.
    Part* gun = Child(tw.Instantiate("Sniper"), "Gun")->GetComponent<Part>();
    EXPECT_EQ(gun->weight, 8);
    EXPECT_EQ(gun->label, "pistol");
}

TEST_F(Variants, PathsStartAtTheVariantsOwnRootWhereverItIsUsed) {
    // As a child of another template and as a scene object, the variant's fields (the
    // base's "Gun/Muzzle") still find its own muzzle, not the outer root's children.
    Add(R"({"name": "Squad", "children": [
              {"name": "Gun"},
              {"base": "Robot", "name": "Alpha", "position": [2, 0, 0]},
              {"base": "Robot", "name": "Bravo", "override": {":Variant.Part[1]": {"Target": "Legs"}}}]})");
    SceneObject* squad = tw.Instantiate("Squad");
    ASSERT_NE(squad, nullptr);
    for (const char* name : {"Alpha", "Bravo"}) {
        SCOPED_TRACE(name);
        SceneObject* member = Child(squad, name);
        ASSERT_NE(member, nullptr);
        // Checked first so that the comparison below cannot pass by matching two nulls.
        ASSERT_TRUE(Parts(member)[0]->target.Alive());
        EXPECT_EQ(Parts(member)[0]->target.Get(), Child(member, "Gun/Muzzle"));
    }
    // A path written in the override follows the same rule as an inherited one: "Legs" is looked
    // up under Bravo.
    EXPECT_EQ(Parts(Child(squad, "Bravo"))[1]->target.Get(), Child(squad, "Bravo/Legs"));

    // The scene repeats the trap with a root object named Gun beside the variant, which is again
    // the wrong place to start from.
    tw->Content()->AddScene(tw->Content()->ParseScene(nlohmann::json::parse(R"({"scene": "Yard", "objects": [
        {"name": "Gun"}, {"base": "Robot", "name": "Guard"}]})"), "yard.json"));
    ASSERT_TRUE(tw->LoadSceneNow("Yard"));
    SceneObject* guard = tw->Find("Guard");
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(Parts(guard)[0]->target.Get(), Child(guard, "Gun/Muzzle"));
}

// The expected text is compared as a prefix, so a row can stop after the key when the rest of the
// wording should stay free to change.
struct BadVariant {
    // Becomes part of the gtest name, so it has to be unique among the rows and use only letters,
    // digits and underscores.
    const char* name;
    const char* json;
    const char* mention;  // the key the error names, after "bots.json: "
};

// Deriving from Variants means Robot is already loaded when a row's text is added.
class BadVariants : public Variants, public ::testing::WithParamInterface<BadVariant> {};

TEST_P(BadVariants, AreRefusedNamingTheFileAndTheKey) {
    const BadVariant& c = GetParam();
    try {
        Add(c.json);
        // Reached only if nothing was thrown. It records a failure without leaving the function,
        // so the lookup after the try block still runs.
        ADD_FAILURE() << "accepted";
    } catch (const engine::ContentError& e) {
        const std::string what = e.what();
        // A reverse search limited to position 0 is a "starts with" test: it gives 0 on a match
        // and npos otherwise.
        EXPECT_EQ(what.rfind(std::string("bots.json: ") + c.mention, 0), 0u) << what;
    }
    // A refused variant must leave no half-built template behind under its name.
    EXPECT_EQ(tw->Content()->FindTemplate("Bad"), nullptr);
}

// Each row names its template "Bad", which the final lookup relies on. Errors in an edit quote the
// override key, but errors in added parts use the object path, as in
// "Bad/Legs.components[0].type". An added child with no name goes by its base, giving "Bad/Nope".
// In the pose row 1e300 fits a double but not a float, and [1] points at that element. Robot's two
// parts have indices 0 and 1, so [2] is the first one past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadVariants,
    ::testing::Values(
        BadVariant{"UnknownBase", R"({"name": "Bad", "base": "Nobody"})", "Bad.base: unknown base template 'Nobody'"},
        BadVariant{"BaseNotAName", R"({"name": "Bad", "base": 4})", "Bad.base"},
        BadVariant{"AlsoACopy", R"({"name": "Bad", "base": "Robot", "template": "Robot"})", "Bad.template"},
        BadVariant{"UnknownKey", R"({"name": "Bad", "base": "Robot", "overide": {}})", "Bad.overide: unknown key"},
        BadVariant{"NoSuchChild", R"({"name": "Bad", "base": "Robot", "override": {"Arm": {"active": false}}})",
                   "Bad.override[\"Arm\"]: no child 'Arm' under the root"},
        BadVariant{"NoSuchGrandchild",
                   R"({"name": "Bad", "base": "Robot", "override": {"Gun/Scope:Variant.Part": {"Weight": 1}}})",
                   "Bad.override[\"Gun/Scope:Variant.Part\"]: no child 'Scope' under 'Gun'"},
        BadVariant{"NoSuchComponent", R"({"name": "Bad", "base": "Robot", "override": {"Legs:Variant.Part": {}}})",
                   "Bad.override[\"Legs:Variant.Part\"]: no Variant.Part component on 'Legs'"},
        BadVariant{"TwoOfTheTypeAndNoIndex",
                   R"({"name": "Bad", "base": "Robot", "override": {":Variant.Part": {"Weight": 1}}})",
                   "Bad.override[\":Variant.Part\"]: the root has 2 Variant.Part components"},
        BadVariant{"IndexPastTheEnd",
                   R"({"name": "Bad", "base": "Robot", "override": {":Variant.Part[2]": {"Weight": 1}}})",
                   "Bad.override[\":Variant.Part[2]\"]: the root has 2 Variant.Part components; [2] is past them"},
        BadVariant{"BadIndex", R"({"name": "Bad", "base": "Robot", "override": {":Variant.Part[x]": {}}})",
                   "Bad.override[\":Variant.Part[x]\"]"},
        BadVariant{"EmptyAddress", R"({"name": "Bad", "base": "Robot", "override": {"": {"tag": "X"}}})",
                   "Bad.override[\"\"]"},
        BadVariant{"ChangesAType",
                   R"({"name": "Bad", "base": "Robot", "override": {"Gun:Variant.Part": {"type": "Variant.Tag"}}})",
                   "Bad.override[\"Gun:Variant.Part\"].type"},
        BadVariant{"UnknownObjectEditKey",
                   R"({"name": "Bad", "base": "Robot", "override": {"Gun": {"positon": [0, 0, 0]}}})",
                   "Bad.override[\"Gun\"].positon: unknown key"},
        BadVariant{"BadPoseInAnEdit",
                   R"({"name": "Bad", "base": "Robot", "override": {"Gun": {"position": [0, 1e300, 0]}}})",
                   "Bad.override[\"Gun\"].position[1]"},
        BadVariant{"EditNotAnObject", R"({"name": "Bad", "base": "Robot", "override": {"Gun": 3}})",
                   "Bad.override[\"Gun\"]: expected an object"},
        BadVariant{"AddedComponentOfAnUnknownType",
                   R"({"name": "Bad", "base": "Robot", "override": {"Legs": {"components": [{"type": "Nope"}]}}})",
                   "Bad/Legs.components[0].type"},
        BadVariant{"AddedChildWithAnUnknownBase", R"({"name": "Bad", "base": "Robot", "children": [{"base": "Nope"}]})",
                   "Bad/Nope.base: unknown base template 'Nope'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Variants, TwoChildrenOfOneNameCannotBeAddressed) {
    // Two children of the same name are accepted in a template; only an override that has to
    // choose between them is refused.
    Add(R"({"name": "Twins", "children": [{"name": "Arm"}, {"name": "Arm"}]})");
    try {
        Add(R"({"name": "Bad", "base": "Twins", "override": {"Arm": {"active": false}}})");
        ADD_FAILURE() << "accepted";
    } catch (const engine::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("2 children named 'Arm' under the root"), std::string::npos) << e.what();
    }
}

TEST_F(Variants, TheInsidesOfACopyCannotBeAddressed) {
    // Lead uses "template" and not "base", which makes it a copy of Robot whose insides an
    // override of Convoy cannot reach.
    Add(R"({"name": "Convoy", "children": [{"template": "Robot", "name": "Lead"}]})");
    Add(R"({"name": "Moved", "base": "Convoy", "override": {"Lead": {"position": [0, 0, 5]}}})");
    EXPECT_EQ(Recipe("Moved").children[0].position, Vec3(0, 0, 5)) << "the copy itself can be edited";
    // One key goes to a child of the copy and the other to a component on it. Robot does have
    // both, so the error has to come from Lead being a copy and not from a missing part.
    for (const char* key : {"Lead/Gun", "Lead:Variant.Part"}) {
        SCOPED_TRACE(key);
        try {
            // The key is spliced between the quotes, giving for example "override": {"Lead/Gun":
            // {}}. These keys need no JSON escaping.
            Add(std::string(R"({"name": "Bad", "base": "Convoy", "override": {")") + key + R"(": {}}})");
            ADD_FAILURE() << "accepted";
        } catch (const engine::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("is a copy of the template 'Robot'"), std::string::npos) << e.what();
        }
    }
}

// ---------------------------------------------------------------- across files

class VariantFiles : public ::testing::Test {
protected:
    // The process id and the test name in the folder name keep tests that run at the same time out
    // of each other's files.
    VariantFiles() {
        RegisterTypes();
        root = std::filesystem::temp_directory_path() /
               engine::Str("engine_tests_", ::getpid(), "_variants_",
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, since an old file would be loaded along
        // with the new ones.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "templates");
    }
    ~VariantFiles() override { std::filesystem::remove_all(root); }
    // Takes one or more template objects separated by commas and wraps them in the list a file
    // needs. Writing the same name again replaces the old contents, and the temporary stream
    // closes at the end of the statement, so the file is complete before it is loaded.
    void Write(const std::string& file, const std::string& templates) {
        std::ofstream(root / "templates" / file) << R"({"templates": [)" << templates << "]}";
    }
    // Tests write their files first and then call LoadTemplates on the result.
    engine::ContentLibrary Library() { return engine::ContentLibrary(root.string()); }

    std::filesystem::path root;
};

TEST_F(VariantFiles, ABaseMayBeInALaterFileAndChainsResolveInOrder) {
    // Elite stands before its base Veteran, and Recruit, the base of both, is in another file.
    // Resolved from the root up, weight 1 becomes 5 in Veteran, and the label "recruit" becomes
    // "elite" in Elite.
    Write("a.json", R"({"name": "Elite", "base": "Veteran", "override": {":Variant.Part": {"Label": "elite"}}},
                       {"name": "Veteran", "base": "Recruit", "override": {":Variant.Part": {"Weight": 5}}})");
    Write("b.json", R"({"name": "Recruit", "components": [{"type": "Variant.Part", "Weight": 1, "Label": "recruit"}]})");
    engine::ContentLibrary lib = Library();
    lib.LoadTemplates();
    const auto& fields = lib.FindTemplate("Elite")->recipe.components.at(0).fields;
    EXPECT_EQ(fields["Weight"], 5);
    EXPECT_EQ(fields["Label"], "elite");
    // A variant keeps the file it was written in, although its root base came from b.json.
    EXPECT_EQ(lib.FindTemplate("Elite")->file, (root / "templates" / "a.json").string());
    // The base still has its own weight after two variants were built on it.
    EXPECT_EQ(lib.FindTemplate("Recruit")->recipe.components.at(0).fields["Weight"], 1);
}

TEST_F(VariantFiles, ALoopOfBasesIsRefusedNamingIt) {
    struct Case {
        const char* templates;
        const char* loop;
    };
    // The expected text lists the chain from the first template back to the same name, so a
    // template that is its own base gives "Self -> Self".
    const Case cases[] = {
        {R"({"name": "A", "base": "B"}, {"name": "B", "base": "A"})", "a loop of bases: A -> B -> A"},
        {R"({"name": "Self", "base": "Self"})", "a loop of bases: Self -> Self"},
        // Through a child: a template whose child is a variant of the template itself.
        {R"({"name": "Nest", "children": [{"base": "Nest", "name": "Inner"}]})", "a loop of bases: Nest -> Nest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templates);
        // Overwrites the previous case's file, so just one set of templates is on disk.
        Write("a.json", c.templates);
        // A new library per case keeps templates from an earlier case out of this one.
        engine::ContentLibrary lib = Library();
        try {
            lib.LoadTemplates();
            ADD_FAILURE() << "accepted";
        } catch (const engine::ContentError& e) {
            const std::string what = e.what();
            // Searched for anywhere in the message, not as a prefix, because the folder's path may
            // come before the file name.
            EXPECT_NE(what.find("a.json: "), std::string::npos) << what;
            EXPECT_NE(what.find(c.loop), std::string::npos) << what;
        }
    }
}

TEST_F(VariantFiles, AVariantTemplateNeedsItsOwnName) {
    // A child variant may go unnamed and is then called after its base, but a template is found by
    // its name. The error puts "(variant)" where the name would be.
    Write("a.json", R"({"name": "Recruit"}, {"base": "Recruit"})");
    engine::ContentLibrary lib = Library();
    try {
        lib.LoadTemplates();
        ADD_FAILURE() << "accepted";
    } catch (const engine::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("a.json: (variant).name"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace engine_tests

// Scene builders: entries of a scene file replaced, in place, by the recipes a
// registered C++ builder makes from its parameters and seed; the checks on those
// parameters and on what the builder makes; the scene's seed and content hash.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "tests/engine/HookRecorder.h"

namespace engine_tests {
namespace {

using engine::ObjectRecipe;
using engine::SceneBuilderArgs;
using nlohmann::json;

// Builds scenes from JSON in which some entries name a registered builder, and checks the recipes
// that come out. Parsed text goes through the world's content, which runs the builder with the
// entry's parameters and a seed, puts its recipes where the entry stood and returns a scene recipe
// with a seed and a content hash. Some tests stop at that recipe and compare its objects and hash,
// others load it into a world and look at the live objects. The component and the builder must be
// registered before a scene that uses them is parsed. The last test does that itself, since it
// works without the fixture and reads real files.
class Marker : public engine::Component {
public:
    // Stays at -1 when no field was read. The builder writes values from 0 to 999, so -1 cannot be
    // mistaken for one of them.
    int seed = -1;
    void Read(engine::FieldReader& r) override { r.Field("Seed", seed); }
};

// A row of posts along x, jittered by the seed; each post carries a marker with the
// seed it was made from (or a component of another type, or a broken pose).
std::vector<ObjectRecipe> Row(SceneBuilderArgs& a) {
    // These defaults hold when the entry leaves a parameter out: an entry with just a Count gets
    // spacing 2 and the marker component.
    int count = 3;
    float spacing = 2;
    std::string component = "Builder.Marker";
    bool poison = false;
    a.Field("Count", count, 0, 100);
    a.Field("Spacing", spacing, 0.1f, 50.0f);
    a.Field("Component", component);
    a.Field("Poison", poison);
    // The only source of randomness here is the entry's seed, which is what lets the same seed
    // make the same row again.
    engine::Random rnd(a.Seed());
    std::vector<ObjectRecipe> out;
    for (int i = 0; i < count; ++i) {
        ObjectRecipe post;
        post.name = "Post" + std::to_string(i);
        // The jitter is at most half a unit either way, so with spacing 4 the third post lies
        // between 7.5 and 8.5.
        post.position = {static_cast<float>(i) * spacing + rnd.Range(-0.5f, 0.5f), 0, 0};
        // Only y is spoilt, so the error has to point at position[1] and not at the whole vector.
        if (poison) post.position.y = std::numeric_limits<float>::quiet_NaN();
        // The remainder keeps the value within an int. The seeds used here, such as 5, 42 and 99,
        // are below 1000 and come through unchanged, while 1042 would read as 42.
        post.components.push_back({component, {{"Seed", static_cast<int>(a.Seed() % 1000)}}});
        out.push_back(std::move(post));
    }
    return out;
}

// Runs again for each fixture instance, so registering the same names twice in one process has to
// be harmless.
void RegisterTypes() {
    engine::ComponentRegistry::Register<Marker>("Builder.Marker");
    engine::SceneBuilderRegistry::Register("Test.Row", Row);
}

class SceneBuilders : public WorldTest {
protected:
    SceneBuilders() { RegisterTypes(); }
    engine::SceneRecipe Parse(const std::string& text) {
        // The second argument is the source name that errors start with; the bad entry cases match
        // on it. Malformed JSON would throw the JSON library's own exception before the content
        // sees it.
        return tw->Content()->ParseScene(json::parse(text), "street.json");
    }
    static std::vector<std::string> Names(const engine::SceneRecipe& s) {
        std::vector<std::string> out;
        for (const ObjectRecipe& o : s.objects) out.push_back(o.name);
        return out;
    }
    // One line of JSON per root object, so two scenes compare equal only when names, poses,
    // components and order all agree.
    static std::string Dump(const engine::SceneRecipe& s) {
        std::string out;
        for (const ObjectRecipe& o : s.objects) out += engine::RecipeToJson(o).dump() + "\n";
        return out;
    }
};

TEST_F(SceneBuilders, AnEntryIsReplacedInPlaceByWhatItsBuilderMakes) {
    tw->Content()->AddScene(Parse(R"({"scene": "Street", "objects": [
        {"name": "First"},
        {"builder": "Test.Row", "seed": 5, "Count": 3, "Spacing": 4},
        {"name": "Last", "position": [1, 2, 3]}]})"));
    ASSERT_TRUE(tw->LoadSceneNow("Street"));
    std::vector<std::string> roots;
    for (engine::SceneObject* r : tw->ContentScene().Roots()) roots.push_back(r->Name());
    EXPECT_EQ(roots, (std::vector<std::string>{"First", "Post0", "Post1", "Post2", "Last"}));
    engine::SceneObject* post = tw->Find("Post2");
    ASSERT_NE(post, nullptr);
    // Two steps of spacing 4 put the post at 8; the tolerance is the jitter's full reach.
    EXPECT_NEAR(post->GetTransform().Position().x, 8, 0.5f);
    ASSERT_NE(post->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(post->GetComponent<Marker>()->seed, 5);
}

TEST_F(SceneBuilders, AnEntryWithoutASeedTakesTheScenes) {
    const auto s = Parse(R"({"scene": "S", "seed": 42, "objects": [
        {"builder": "Test.Row", "Count": 1}, {"builder": "Test.Row", "seed": 7, "Count": 1}]})");
    EXPECT_EQ(s.seed, 42u);
    EXPECT_TRUE(s.hasSeed);
    ASSERT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(s.objects[0].components[0].fields["Seed"], 42);
    EXPECT_EQ(s.objects[1].components[0].fields["Seed"], 7);
}

TEST_F(SceneBuilders, TheSameSeedMakesTheSameObjectsAndAnotherSeedOthers) {
    // Used as a format string, so it may hold no percent sign other than the one for the seed, and
    // the result must fit the 256 byte buffer or the JSON would be cut short.
    const char* text = R"({"scene": "S", "objects": [{"builder": "Test.Row", "seed": %d, "Count": 20}]})";
    auto with = [&](int seed) {
        char buf[256];
        std::snprintf(buf, sizeof buf, text, seed);
        return Parse(buf);
    };
    const auto a = with(1), again = with(1), other = with(2);
    EXPECT_EQ(Dump(a), Dump(again));
    EXPECT_EQ(a.contentHash, again.contentHash);
    // Seeds 1 and 2 differ in the marker's field as well as in the jitter, so the dumps differ
    // even if two random positions happened to agree.
    EXPECT_NE(Dump(a), Dump(other));
    EXPECT_NE(a.contentHash, other.contentHash);
}

TEST_F(SceneBuilders, TheContentHashFollowsTheObjectsAndTheTemplatesTheyCopy) {
    tw.AddTemplate(R"({"name": "Lamp", "scale": [1, 4, 1]})");
    const char* scene = R"({"scene": "S", "objects": [{"name": "Road", "children": [{"template": "Lamp"}]}]})";
    const auto first = Parse(scene);
    EXPECT_NE(first.contentHash, 0u);
    EXPECT_EQ(Parse(scene).contentHash, first.contentHash);
    EXPECT_NE(Parse(R"({"scene": "S", "objects": [{"name": "Road", "position": [0, 0, 1],
                         "children": [{"template": "Lamp"}]}]})").contentHash, first.contentHash);
    // The same scene file over a changed template is another scene.
    tw.AddTemplate(R"({"name": "Lamp", "scale": [1, 5, 1]})");
    EXPECT_NE(Parse(scene).contentHash, first.contentHash);
    // A scene added in code gets its hash too.
    engine::SceneRecipe added;
    added.name = "Added";
    added.objects.push_back(engine::ParseObjectRecipe(json::parse(R"({"template": "Lamp"})"), "code", "Lamp"));
    tw->Content()->AddScene(added);
    EXPECT_EQ(tw->Content()->LoadScene("Added")->contentHash, tw->Content()->HashObjects(added.objects));
}

struct BadEntry {
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* scene;    // the whole scene file
    const char* mention;  // what the error says, after "street.json: "
};

class BadEntries : public SceneBuilders, public ::testing::WithParamInterface<BadEntry> {};

TEST_P(BadEntries, FailTheSceneNamingTheFileTheEntryAndTheParameter) {
    const BadEntry& c = GetParam();
    try {
        Parse(c.scene);
        // Reached only when the parse did not throw.
        ADD_FAILURE() << "accepted";
    } catch (const engine::ContentError& e) {
        const std::string what = e.what();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; a case may give just the beginning of the message.
        EXPECT_EQ(what.rfind(std::string("street.json: ") + c.mention, 0), 0u) << what;
    }
}

// Cases that are not about seeds carry one, so that a missing seed cannot be the error they meet.
// Spacing 1e308 is a valid double but beyond a float, hence a different message from a Count of
// 500, which is merely over its limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadEntries,
    ::testing::Values(
        BadEntry{"UnknownBuilder", R"({"scene": "S", "seed": 1, "objects": [{"builder": "Nope"}]})",
                 "objects[0].builder: unknown scene builder 'Nope'"},
        BadEntry{"BuilderNotAName", R"({"scene": "S", "seed": 1, "objects": [{"builder": 3}]})",
                 "objects[0].builder"},
        BadEntry{"NoSeedAnywhere", R"({"scene": "S", "objects": [{"name": "A"}, {"builder": "Test.Row"}]})",
                 "objects[1] (Test.Row).seed: missing"},
        BadEntry{"NegativeSeed", R"({"scene": "S", "objects": [{"builder": "Test.Row", "seed": -4}]})",
                 "objects[0] (Test.Row).seed"},
        BadEntry{"SceneSeedNotANumber", R"({"scene": "S", "seed": "x", "objects": []})", "seed"},
        BadEntry{"UnknownSceneKey", R"({"scene": "S", "sead": 1, "objects": []})", "sead: unknown key"},
        BadEntry{"UnknownParameter", R"({"scene": "S", "seed": 1, "objects": [{"builder": "Test.Row", "Cuont": 2}]})",
                 "objects[0] (Test.Row).Cuont: unknown parameter"},
        BadEntry{"WrongType", R"({"scene": "S", "seed": 1, "objects": [{"builder": "Test.Row", "Count": "three"}]})",
                 "objects[0] (Test.Row).Count: expected an integer"},
        BadEntry{"OutOfItsRange", R"({"scene": "S", "seed": 1, "objects": [{"builder": "Test.Row", "Count": 500}]})",
                 "objects[0] (Test.Row).Count: must be 0..100"},
        BadEntry{"AbsurdNumber", R"({"scene": "S", "seed": 1, "objects": [{"builder": "Test.Row", "Spacing": 1e308}]})",
                 "objects[0] (Test.Row).Spacing: out of range"},
        // What a builder makes is checked like a file's recipes.
        BadEntry{"MakesAnUnknownComponent",
                 R"({"scene": "S", "seed": 1, "objects": [{"builder": "Test.Row", "Component": "Nope.Type"}]})",
                 "objects[0] (Test.Row)/Post0.components[0].type"},
        BadEntry{"MakesABrokenPose", R"({"scene": "S", "seed": 1, "objects": [{"builder": "Test.Row", "Poison": true}]})",
                 "objects[0] (Test.Row)/Post0.position[1]"}),
    [](const auto& info) { return std::string(info.param.name); });

// From a file, through an asynchronous load: the builder runs on the loading worker.
TEST(SceneBuilderFiles, ASceneFileWithABuilderLoadsOnTheWorker) {
    RegisterTypes();
    // The process id keeps test processes running side by side out of each other's directories.
    const auto root = std::filesystem::temp_directory_path() / engine::Str("engine_tests_", ::getpid(), "_builders");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "templates");
    std::filesystem::create_directories(root / "scenes");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // world looks for it.
    std::ofstream(root / "templates" / "t.json") << R"({"templates": [{"name": "Gate"}]})";
    std::ofstream(root / "scenes" / "Yard.json") << R"({"scene": "Yard", "seed": 99, "objects": [
        {"template": "Gate"}, {"builder": "Test.Row", "Count": 4}]})";
    {
        engine::WorldConfig config;
        config.contentDir = root.string();
        engine::World w(config);
        auto load = w.LoadSceneAsync("Yard");
        // A single fixed step has to be enough to finish this load under the default
        // configuration.
        w.StepFixed();
        ASSERT_TRUE(load->Done());
        ASSERT_FALSE(load->Failed());
        // One gate from the template and four posts from the builder.
        EXPECT_EQ(w.ContentScene().Roots().size(), 5u);
        ASSERT_NE(w.Find("Post3"), nullptr);
        EXPECT_EQ(w.Find("Post3")->GetComponent<Marker>()->seed, 99);
        const auto recipe = w.Content()->LoadScene("Yard");
        EXPECT_EQ(recipe->seed, 99u);
        EXPECT_EQ(recipe->contentHash, w.Content()->HashObjects(recipe->objects));
    }
    // Comes after the inner block so that the world, and the load it started, are gone before
    // their files are deleted.
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace engine_tests

// The game's content fields: one naming style across every registered component and
// scene builder, and every number of a real character template refused on load, with
// the file and the field named, when it is not finite or absurdly large.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "engine/core/Content.h"
#include "engine/core/ContentSchema.h"
#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;

void ExpectNamed(const std::vector<engine::FieldInfo>& fields, const std::string& owner) {
    std::set<std::string> seen;
    for (const engine::FieldInfo& f : fields) {
        EXPECT_TRUE(engine::IsFieldName(f.name)) << owner << "." << f.name << " is not capitalised words";
        EXPECT_TRUE(seen.insert(f.name).second) << owner << " asks for " << f.name << " twice";
        ExpectNamed(f.fields, owner + "." + f.name);
    }
}

TEST(ContentFields, EveryRegisteredFieldIsCapitalisedWordsAndAskedForOnce) {
    testing_support::TestWorld tw;
    const auto components = engine::DescribeComponents(tw.world());
    ASSERT_FALSE(components.empty());
    for (const auto& c : components) ExpectNamed(c.fields, c.type);
    for (const auto& b : engine::DescribeSceneBuilders()) ExpectNamed(b.parameters, b.name);
}

// ---------------------------------------------------------------- absurd numbers

// One number of the template's JSON and the name its refusal must carry.
struct NumberAt {
    json::json_pointer at;
    bool pose;            // a recipe key (refused when the template loads) or a field (when built)
    std::string expected;  // "Bot/Pelvis.position[1]" or "Bot/Pelvis: Rigidbody.Mass"
};

void FieldNumbers(const json& v, const json::json_pointer& at, const std::string& name, std::vector<NumberAt>& out) {
    if (v.is_number()) out.push_back({at, false, name});
    if (v.is_array())
        for (std::size_t i = 0; i < v.size(); ++i) FieldNumbers(v[i], at / i, name + "[" + std::to_string(i) + "]", out);
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it) FieldNumbers(it.value(), at / it.key(), name + "." + it.key(), out);
}

void ObjectNumbers(const json& o, const json::json_pointer& at, const std::string& path, std::vector<NumberAt>& out) {
    if (o.contains("layer")) out.push_back({at / "layer", true, path + ".layer"});
    for (const char* key : {"position", "rotation", "scale"})
        if (o.contains(key))
            for (std::size_t i = 0; i < 3; ++i)
                out.push_back({at / key / i, true, path + "." + key + "[" + std::to_string(i) + "]"});
    if (o.contains("components"))
        for (std::size_t c = 0; c < o["components"].size(); ++c) {
            const json& comp = o["components"][c];
            for (auto it = comp.begin(); it != comp.end(); ++it)
                if (it.key() != "type")
                    FieldNumbers(it.value(), at / "components" / c / it.key(),
                                 path + ": " + comp["type"].get<std::string>() + "." + it.key(), out);
        }
    if (o.contains("children"))
        for (std::size_t c = 0; c < o["children"].size(); ++c)
            ObjectNumbers(o["children"][c], at / "children" / c, path + "/" + o["children"][c]["name"].get<std::string>(),
                          out);
}

// BotSoldier, as it resolves from its variants: colliders, bodies, joints, colours and
// poses of every limb, the helmet, the sockets. Each of its numbers in turn is made
// absurd; each time exactly that number is refused, naming the file and the field.
TEST(ContentFields, EveryNumberOfABotIsRefusedNamingTheFieldWhenAbsurd) {
    testing_support::TestWorld tw;
    const auto* bot = tw->Content()->FindTemplate("BotSoldier");
    ASSERT_NE(bot, nullptr);
    const json whole = engine::RecipeToJson(bot->recipe);
    std::vector<NumberAt> numbers;
    ObjectNumbers(whole, json::json_pointer(), whole["name"].get<std::string>(), numbers);
    ASSERT_FALSE(numbers.empty());
    {
        engine::LogCapture log;
        tw->Content()->AddTemplate("Broken", engine::ParseObjectRecipe(whole, "broken.json", ""), "broken.json");
        ASSERT_NE(tw.Instantiate("Broken"), nullptr);
        ASSERT_FALSE(log.Contains("", engine::LogLevel::Error)) << "the unbroken bot builds cleanly";
    }

    const double absurd[] = {1e308, -3e6, std::numeric_limits<double>::quiet_NaN()};
    for (const NumberAt& n : numbers)
        for (double value : absurd) {
            SCOPED_TRACE(n.expected + " = " + std::to_string(value));
            json broken = whole;
            broken[n.at] = value;
            if (n.pose) {
                try {
                    engine::ParseObjectRecipe(broken, "broken.json", "");
                    ADD_FAILURE() << "accepted";
                } catch (const engine::ContentError& e) {
                    EXPECT_EQ(std::string(e.what()).rfind("broken.json: " + n.expected + ":", 0), 0u) << e.what();
                }
                continue;
            }
            tw->Content()->AddTemplate("Broken", engine::ParseObjectRecipe(broken, "broken.json", ""), "broken.json");
            engine::LogCapture log;
            engine::SceneObject* copy = tw.Instantiate("Broken");
            ASSERT_NE(copy, nullptr) << "a refused field does not stop the copy";
            std::vector<std::string> errors;
            for (const auto& line : log.Lines())
                if (line.level == engine::LogLevel::Error) errors.push_back(line.text);
            ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "accepted" : errors[1]);
            EXPECT_EQ(errors[0].rfind("broken.json: " + n.expected + ":", 0), 0u) << errors[0];
            tw->Destroy(copy);
            tw.Frame();
        }
}

}  // namespace

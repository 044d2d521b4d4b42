// Template generators: a templates file's generator entry becomes the templates and
// meshes its generator makes from the table, in with the files' own (variants across
// them resolve), each recorded as coming from the table; a generator's refusal and a
// name made twice stop the load.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using nlohmann::json;

class Mark : public engine::Component {
public:
    COMPONENT_TYPE("Generated.Mark")
    void Read(engine::FieldReader& r) override { r.Field("Label", label); }
    std::string label;
};

// "Generated.Rows": a template per row {"name", "label"} (a row with "base" becomes a
// variant of that template), a mesh per row named "mesh/<name>"; a row without a name
// is refused naming the table.
void RegisterGenerator() {
    engine::ComponentRegistry::Register<Mark>("Generated.Mark");
    engine::TemplateGeneratorRegistry::Register("Generated.Rows", [](const json& table, const std::string& file) {
        engine::GeneratedContent out;
        for (std::size_t i = 0; i < table.at("rows").size(); ++i) {
            const json& row = table["rows"][i];
            if (!row.contains("name")) throw engine::ContentError(file + ": rows[" + std::to_string(i) + "].name: missing");
            const std::string name = row["name"];
            json mark = {{"type", "Generated.Mark"}, {"Label", row["label"]}};
            if (row.contains("base"))
                out.templates.push_back({{"name", name},
                                         {"base", row["base"]},
                                         {"override", {{":Generated.Mark", {{"Label", row["label"]}}}}}});
            else
                out.templates.push_back({{"name", name}, {"components", json::array({mark})}});
            out.meshes.push_back({"mesh/" + name, json::array({{{"Shape", "box"}}})});
        }
        return out;
    });
}

class GeneratorFiles : public ::testing::Test {
protected:
    GeneratorFiles() {
        RegisterGenerator();
        root = std::filesystem::temp_directory_path() /
               engine::Str("engine_tests_", ::getpid(), "_generators_",
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "templates");
        std::filesystem::create_directories(root / "tables");
    }
    ~GeneratorFiles() override { std::filesystem::remove_all(root); }
    void Write(const std::string& file, const std::string& templates) {
        std::ofstream(root / "templates" / file) << R"({"templates": [)" << templates << "]}";
    }
    void Table(const std::string& file, const json& rows) { std::ofstream(root / "tables" / file) << json{{"rows", rows}}; }
    std::string TablePath(const std::string& file) const { return (root / "tables" / file).string(); }
    std::string LoadError() {
        engine::ContentLibrary lib(root.string());
        try {
            lib.LoadTemplates();
            return "";
        } catch (const engine::ContentError& e) {
            return e.what();
        }
    }

    std::filesystem::path root;
};

TEST_F(GeneratorFiles, AnEntryBecomesItsTablesTemplatesAndMeshesAmongTheFilesOwn) {
    // The generated variant's base is in a later file; a file's variant is of a generated template.
    Write("a.json", R"({"name": "Plain", "components": [{"type": "Generated.Mark", "Label": "plain"}]},
                       {"generator": "Generated.Rows", "table": "tables/rows.json"},
                       {"name": "Edited", "base": "First", "override": {":Generated.Mark": {"Label": "edited"}}})");
    Write("b.json", R"({"name": "Base", "components": [{"type": "Generated.Mark", "Label": "base"}]})");
    Table("rows.json", json::parse(R"([{"name": "First", "label": "one"}, {"name": "Second", "label": "two", "base": "Base"}])"));
    engine::ContentLibrary lib(root.string());
    lib.LoadTemplates();
    struct Case {
        const char* name;
        const char* label;
        std::string file;
    };
    const std::string a = (root / "templates" / "a.json").string();
    const Case cases[] = {{"Plain", "plain", a}, {"First", "one", TablePath("rows.json")},
                          {"Second", "two", TablePath("rows.json")}, {"Edited", "edited", a}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::ContentLibrary::Template* t = lib.FindTemplate(c.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->file, c.file);
        ASSERT_EQ(t->recipe.components.size(), 1u);
        EXPECT_EQ(t->recipe.components[0].fields["Label"], c.label);
    }
    EXPECT_EQ(lib.MeshNames(), (std::vector<std::string>{"mesh/First", "mesh/Second"}));
    ASSERT_NE(lib.FindMesh("mesh/First"), nullptr);
    EXPECT_EQ(lib.FindMesh("mesh/First")->file, TablePath("rows.json"));
    EXPECT_EQ(lib.FindMesh("mesh/Plain"), nullptr);

    // And a World on that folder builds them.
    testing_support::TestWorld tw{{.withContent = false}};
    tw->Content()->AddTemplate("First", lib.FindTemplate("First")->recipe, "rows");
    engine::SceneObject* first = tw.Instantiate("First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetComponent<Mark>()->label, "one");
}

TEST_F(GeneratorFiles, ARefusalOrANameMadeTwiceStopsTheLoadNamingTheTable) {
    Write("a.json", R"({"generator": "Generated.Rows", "table": "tables/rows.json"})");
    Table("rows.json", json::parse(R"([{"name": "Fine", "label": "x"}, {"label": "nameless"}])"));
    EXPECT_EQ(LoadError(), TablePath("rows.json") + ": rows[1].name: missing");

    // Two tables making the same template, or the same mesh.
    Write("a.json", R"({"generator": "Generated.Rows", "table": "tables/rows.json"},
                       {"generator": "Generated.Rows", "table": "tables/again.json"})");
    Table("rows.json", json::parse(R"([{"name": "Twin", "label": "x"}])"));
    Table("again.json", json::parse(R"([{"name": "Twin", "label": "y"}])"));
    const std::string twice = LoadError();
    EXPECT_NE(twice.find(TablePath("again.json") + ": Twin: template defined twice (also in " + TablePath("rows.json")),
              std::string::npos)
        << twice;
}

}  // namespace
}  // namespace engine_tests

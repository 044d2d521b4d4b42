// The content tool: writes or checks the generated reference in content/README.md
// (every registered component's fields and every scene builder's parameters, found
// by asking them), and shows what content resolves to: a template with its variants
// applied, a scene with its builders expanded.
//
//   content_doc --write content/README.md     regenerate the reference section
//   content_doc --check content/README.md     exit 1 when it is out of date
//   content_doc --template BotSoldier         the resolved recipe, as JSON
//   content_doc --scene VuzoruVaredoRozo      seed, content hash, objects
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "engine/core/ContentSchema.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/GameComponents.h"

#ifndef BATTLE_CONTENT_DIR
#define BATTLE_CONTENT_DIR "content"
#endif

namespace {

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string Reference() {
    engine::World world;  // no content: only a place for components to be asked
    return engine::ReferenceMarkdown(engine::DescribeComponents(world), engine::DescribeSceneBuilders());
}

int WriteOrCheck(const std::string& path, bool write) {
    std::string readme;
    if (!ReadText(path, readme)) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return 2;
    }
    const auto updated = engine::ReplaceReference(readme, Reference());
    if (!updated) {
        std::fprintf(stderr, "%s: the markers of the generated reference are missing:\n  %s\n  %s\n", path.c_str(),
                     engine::kReferenceBegin, engine::kReferenceEnd);
        return 2;
    }
    if (*updated == readme) return 0;
    if (!write) {
        std::fprintf(stderr,
                     "%s: the field reference is out of date with the component registry.\n"
                     "Run: content_doc --write %s\n",
                     path.c_str(), path.c_str());
        return 1;
    }
    std::ofstream(path) << *updated;
    std::printf("%s: reference updated\n", path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Content reference and resolved recipes."};
    std::string content = BATTLE_CONTENT_DIR;
    std::string check, write;
    std::vector<std::string> templates, scenes;
    cli.add_option("--content", content, "Content folder")->capture_default_str();
    cli.add_option("--check", check, "Exit 1 when this README's generated reference is out of date");
    cli.add_option("--write", write, "Regenerate this README's reference section");
    cli.add_option("--template", templates, "Print this template's resolved recipe as JSON");
    cli.add_option("--scene", scenes, "Print this scene's seed, content hash and objects");
    CLI11_PARSE(cli, argc, argv);

    RegisterGameComponents();
    if (!check.empty()) return WriteOrCheck(check, false);
    if (!write.empty()) return WriteOrCheck(write, true);
    if (templates.empty() && scenes.empty()) {
        std::fputs(cli.help().c_str(), stdout);
        return 0;
    }
    try {
        engine::ContentLibrary library(content);
        library.LoadTemplates();
        for (const std::string& name : templates) {
            const auto* t = library.FindTemplate(name);
            if (!t) {
                std::fprintf(stderr, "Unknown template '%s'\n", name.c_str());
                return 1;
            }
            std::printf("%s\n", engine::RecipeToJson(t->recipe).dump(2).c_str());
        }
        for (const std::string& name : scenes) {
            const auto scene = library.LoadScene(name);
            std::printf("scene %s: seed %llu%s, content hash %016llx, %zu root objects\n", scene->name.c_str(),
                        static_cast<unsigned long long>(scene->seed), scene->hasSeed ? "" : " (none given)",
                        static_cast<unsigned long long>(scene->contentHash), scene->objects.size());
        }
    } catch (const engine::ContentError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

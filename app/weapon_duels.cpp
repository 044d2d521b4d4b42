// Balancing the weapon table: every weapon against a target that stands (time to
// kill) and against every other weapon (share of duels won), at a few distances and
// seeds, each duel a headless World of its own (game/tools/WeaponDuel.h), several at
// once on worker threads. Prints the tables; the same flags print the same figures.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "game/GameComponents.h"
#include "game/tools/WeaponDuel.h"
#include "game/weapons/Armoury.h"

#ifndef BATTLE_CONTENT_DIR
#define BATTLE_CONTENT_DIR "content"
#endif

namespace {

// One duel to play and its outcome. The indices repeat what setup says so that the tables can pick
// out jobs by row and column without comparing names.
struct Job {
    DuelSetup setup;
    std::size_t first = 0, second = 0, distance = 0;  // indices; second == weapons: the standing target
    // Written by the one worker that took this job, and read only after all workers are joined.
    DuelResult result;
};

// Workers draw job numbers from a shared counter, so a thread that gets short duels simply takes
// more of them. Each index is handed out once and each result goes into its own element, so no
// lock is needed as long as the vector is not resized meanwhile. Results stay in job order
// whichever thread finishes first, which keeps the printed figures independent of the thread
// count.
void RunAll(std::vector<Job>& jobs, int threads) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < jobs.size(); i = next++) jobs[i].result = RunDuel(jobs[i].setup);
        });
    // Both `next` and `jobs` are used by reference in the workers, so they must all end before
    // this function returns.
    for (std::thread& t : pool) t.join();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Weapon duels: time to kill and the share of duels won, for every weapon of the table."};
    std::string content = BATTLE_CONTENT_DIR;
    std::vector<float> distances = {5, 10, 15};
    int seeds = 4;
    int threads = 4;
    float seconds = 30;
    std::vector<std::string> only;
    bool each = false;
    cli.add_option("--content", content, "Content folder")->capture_default_str();
    cli.add_option("--distances", distances, "Metres between the fighters")->capture_default_str();
    // At least one seed: the time table compares the number of kills with `seeds` before dividing
    // by it, and zero would match there.
    cli.add_option("--seeds", seeds, "Duels per pair, side and distance (seeds 1..N)")->check(CLI::Range(1, 1000));
    cli.add_option("--threads", threads, "Duels played at once")->check(CLI::Range(1, 64))->capture_default_str();
    cli.add_option("--seconds", seconds, "Game seconds before a duel is called a draw")->capture_default_str();
    cli.add_option("--weapons", only, "Only these weapons (template names); default every row of the table");
    cli.add_flag("--each", each, "Also print every duel: weapons, distance, seed, winner, seconds, health left");
    CLI11_PARSE(cli, argc, argv);

    // Done once on the main thread, before any worker starts a duel.
    RegisterGameComponents();
    engine::Log::SetQuiet(true);
    std::vector<ArmouryRow> weapons;
    try {
        // Names must match exactly. Rows keep the order of the table, whatever the order given to
        // --weapons.
        for (ArmouryRow& row : ReadArmoury(content).rows)
            if (only.empty() || std::find(only.begin(), only.end(), row.Name()) != only.end()) weapons.push_back(row);
    } catch (const engine::ContentError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (weapons.empty()) {
        std::fprintf(stderr, "No weapons to pit against each other.\n");
        return 2;
    }

    // Every weapon against the standing target, and every ordered pair (so each weapon
    // fights from both sides), at every distance and seed.
    std::vector<Job> jobs;
    const std::size_t n = weapons.size();
    // For each weapon b runs over n + 1 values less itself, so there are distances * n * n * seeds
    // jobs: 10 weapons at 3 distances with 4 seeds make 1200.
    for (std::size_t d = 0; d < distances.size(); ++d)
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = 0; b <= n; ++b) {
                if (a == b) continue;
                for (int s = 1; s <= seeds; ++s) {
                    Job j;
                    // An empty second name stands for the standing target, where b == n has no row
                    // in the table.
                    j.setup = DuelSetup{weapons[a].Name(), b < n ? weapons[b].Name() : "", distances[d],
                                        static_cast<std::uint64_t>(s), seconds, content};
                    j.first = a;
                    j.second = b;
                    j.distance = d;
                    jobs.push_back(std::move(j));
                }
            }
    // Progress goes to stderr, so stdout holds nothing but the tables.
    std::fprintf(stderr, "%zu duels on %d threads...\n", jobs.size(), threads);
    RunAll(jobs, threads);
    // Results are checked before anything is printed, so a failed setup leaves no partial table.
    // The duel reported is the first in job order, not the first to fail in time.
    for (const Job& j : jobs)
        if (!j.result.ran) {
            std::fprintf(stderr, "A duel of %s could not be set up: %s\n", j.setup.first.c_str(), j.result.error.c_str());
            return 1;
        }

    if (each) {
        for (const Job& j : jobs)
            std::printf("%-16s %-16s %5.1f m  seed %3llu  winner %2d  %6.2f s  health %5.1f %5.1f\n",
                        j.setup.first.c_str(), j.setup.second.empty() ? "(target)" : j.setup.second.c_str(),
                        static_cast<double>(j.setup.distance), static_cast<unsigned long long>(j.setup.seed),
                        j.result.winner, static_cast<double>(j.result.seconds), static_cast<double>(j.result.health[0]),
                        static_cast<double>(j.result.health[1]));
        std::printf("\n");
    }
    std::printf("Time to kill a target that stands, seconds from the start (mean of %d; landing and the "
                "first shot's delay included; '-' not within %g s):\n\n%-16s %-9s",
                seeds, static_cast<double>(seconds), "weapon", "class");
    for (float d : distances) std::printf(" %6.0f m", static_cast<double>(d));
    std::printf("\n");
    for (std::size_t a = 0; a < n; ++a) {
        std::printf("%-16s %-9s", weapons[a].Name().c_str(), weapons[a].weaponClass.c_str());
        for (std::size_t d = 0; d < distances.size(); ++d) {
            double sum = 0;
            int kills = 0;
            // Winner 0 is the first fighter, here the weapon being timed; duels that ended
            // otherwise add neither time nor a kill.
            for (const Job& j : jobs)
                if (j.first == a && j.second == n && j.distance == d && j.result.winner == 0) {
                    sum += j.result.seconds;
                    ++kills;
                }
            // With 4 seeds and kills at 2.0, 2.2 and 2.1 s, the cell reads 2.10*1: the mean of
            // three, and one duel not won.
            if (kills == seeds) std::printf(" %8.2f", sum / kills);
            else if (kills > 0) std::printf(" %6.2f*%d", sum / kills, seeds - kills);
            else std::printf(" %8s", "-");
        }
        std::printf("\n");
    }
    std::printf("(*k: k of the duels were not won in time; the mean is of the others)\n");

    // Share won: a win 1, a draw half, over both sides of every pairing.
    auto share = [&](std::size_t a, std::size_t b, std::size_t d, bool anyDistance) {
        // Goes through all the jobs on each call and counts the pairing from both sides. With 4
        // seeds at one distance that is 8 duels; 5 wins and a draw give 5.5 / 8 = 0.69. When
        // anyDistance is true, d is ignored.
        double won = 0;
        int fought = 0;
        for (const Job& j : jobs) {
            if (j.second == n || (!anyDistance && j.distance != d)) continue;
            const bool aFirst = j.first == a && j.second == b, aSecond = j.first == b && j.second == a;
            if (!aFirst && !aSecond) continue;
            ++fought;
            // The winner is given as a side, 0 or 1, and -1 is a draw, so a's own side has to be
            // known before it can be compared.
            const int mine = aFirst ? 0 : 1;
            won += j.result.winner == mine ? 1 : j.result.winner == -1 ? 0.5 : 0;
        }
        return fought ? won / fought : 0.0;
    };
    // A single weapon has no opponents; this also keeps the n - 1 below from being zero.
    if (n > 1) {
        std::printf("\nShare of duels won against all the others, by distance:\n\n%-16s", "weapon");
        for (float d : distances) std::printf(" %6.0f m", static_cast<double>(d));
        std::printf("   worst pairing (all distances)   best pairing\n");
        for (std::size_t a = 0; a < n; ++a) {
            std::printf("%-16s", weapons[a].Name().c_str());
            for (std::size_t d = 0; d < distances.size(); ++d) {
                double sum = 0;
                for (std::size_t b = 0; b < n; ++b)
                    if (b != a) sum += share(a, b, d, false);
                std::printf(" %8.2f", sum / static_cast<double>(n - 1));
            }
            // Starting at a means "none chosen yet", as a is never its own opponent; the first
            // opponent met replaces both. Comparisons are strict, so on a tie the earlier row
            // stays.
            std::size_t worst = a, best = a;
            for (std::size_t b = 0; b < n; ++b) {
                if (b == a) continue;
                if (worst == a || share(a, b, 0, true) < share(a, worst, 0, true)) worst = b;
                if (best == a || share(a, b, 0, true) > share(a, best, 0, true)) best = b;
            }
            std::printf("   %-15s %4.2f   %-15s %4.2f\n", weapons[worst].Name().c_str(), share(a, worst, 0, true),
                        weapons[best].Name().c_str(), share(a, best, 0, true));
        }
        std::printf("\nShare won by the row's weapon against the column's, all distances:\n\n%-16s", "");
        // Names are cut to five characters to fit the width of the figures below them.
        for (std::size_t b = 0; b < n; ++b) std::printf(" %5.5s", weapons[b].Name().c_str());
        std::printf("\n");
        for (std::size_t a = 0; a < n; ++a) {
            std::printf("%-16s", weapons[a].Name().c_str());
            // A draw gives half to each side, so mirrored cells add up to 1 before rounding: 0.69
            // here means 0.31 there.
            for (std::size_t b = 0; b < n; ++b)
                if (a == b) std::printf(" %5s", "-");
                else std::printf(" %5.2f", share(a, b, 0, true));
            std::printf("\n");
        }
    }
    return 0;
}

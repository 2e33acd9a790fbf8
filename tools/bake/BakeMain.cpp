// tiptoe-bake: bakes the navmesh of level templates and stores it in their Level component.
//
//   tiptoe-bake "assets/Levels/Level1 Variant.json" [more levels...] [--assets DIR]
//               [--cell-size M] [--cell-height M] [--tile-size CELLS] [--agent-radius M]
//               [--agent-height M] [--agent-climb M] [--agent-slope DEG]
//               [--walkable-layers N...] [--obstacle-layers N...]
//
// Exits 0 when every level was baked; otherwise 1 after one error line per failed level.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavLevelBaker.h"

namespace {

// The resources root of a level file: the folder above its "Levels" folder.
std::string AssetsRootOf(const std::string& file) {
    const std::filesystem::path p = std::filesystem::absolute(file);
    for (std::filesystem::path dir = p.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
        if (dir.filename() == "Levels") return dir.parent_path().string();
    }
    return p.parent_path().string();
}

unsigned MaskOf(const std::vector<int>& layers) {
    unsigned mask = 0;
    for (int l : layers) mask |= 1u << l;
    return mask;
}

}  // namespace

int main(int argc, char** argv) {
    // The baker builds levels whole, sound sources included: they need no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    CLI::App app{"Bakes the navmesh of level templates into their Level component's bytes."};
    std::vector<std::string> files;
    std::string assets;
    engine::NavBakeSettings settings;
    std::vector<int> walkable{0};
    std::vector<int> obstacles;
    app.add_option("levels", files, "level template JSON files")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("--assets", assets, "resources root (default: the folder above Levels/)");
    app.add_option("--cell-size", settings.cellSize, "cell size in metres")->capture_default_str();
    app.add_option("--cell-height", settings.cellHeight, "cell height in metres")
        ->capture_default_str();
    app.add_option("--tile-size", settings.tileSize, "cells per tile side")->capture_default_str();
    app.add_option("--agent-radius", settings.agentRadius, "agent radius in metres")
        ->capture_default_str();
    app.add_option("--agent-height", settings.agentHeight, "agent height in metres")
        ->capture_default_str();
    app.add_option("--agent-climb", settings.agentMaxClimb, "highest step in metres")
        ->capture_default_str();
    app.add_option("--agent-slope", settings.agentMaxSlope, "steepest walkable slope in degrees")
        ->capture_default_str();
    app.add_option("--walkable-layers", walkable, "collider layers that are floor")
        ->check(CLI::Range(0, 31))
        ->capture_default_str();
    app.add_option("--obstacle-layers", obstacles, "collider layers that only block")
        ->check(CLI::Range(0, 31));
    CLI11_PARSE(app, argc, argv);

    settings.walkableLayers = MaskOf(walkable);
    settings.obstacleLayers = MaskOf(obstacles) & ~settings.walkableLayers;
    if (const std::string problem = settings.Validate(); !problem.empty()) {
        std::cerr << "tiptoe-bake: " << problem << "\n";
        return 1;
    }

    int failures = 0;
    for (const std::string& file : files) {
        engine::RuntimeOptions options;
        options.assetsDir = assets.empty() ? AssetsRootOf(file) : assets;
        engine::Runtime runtime(options);
        std::string error;
        engine::NavLevelBaker::Report report;
        if (!engine::NavLevelBaker::BakeFile(file, runtime.GetResources(), settings, error,
                                             &report)) {
            std::cerr << error << "\n";
            ++failures;
            continue;
        }
        std::cout << file << ": baked " << report.layers << " tile layers, " << report.bytes
                  << " bytes";
        if (!report.skippedTypes.empty()) {
            std::cout << " (not read: ";
            for (size_t i = 0; i < report.skippedTypes.size(); ++i)
                std::cout << (i ? ", " : "") << report.skippedTypes[i];
            std::cout << ")";
        }
        std::cout << "\n";
    }
    return failures == 0 ? 0 : 1;
}

// Model files: reading a glTF file, baking it and making its levels of detail, as a world that
// draws does on a model's first use; and the levels of detail alone on grids of growing size.
// Figures and how to run them: docs/benchmarks.md.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/geometry/mesh_tools.h"
#include "engine/geometry/model_file.h"

namespace cw {
namespace {

// The largest house the generator writes: about 10,000 triangles in 14 materials.
constexpr const char* kHouse = "assets/models/district/haus-1.glb";

// The file is read from disk once, ahead of the timed loop, so the figure covers decoding from
// memory and no disk access. The path is relative to the working directory; started elsewhere, the
// stream yields no bytes and the case is skipped.
void ModelLoad(benchmark::State& state) {
    std::ifstream in(kHouse, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t triangles = 0, levels = 0;
    {
        // A trial run outside the timing: the loop below ignores return values and passes no error
        // string, so a bad file has to be caught here.
        ModelFile file;
        BakedModel baked;
        std::string error;
        if (bytes.empty() || !read_model_bytes(bytes.data(), bytes.size(), "", "models/district/haus-1.glb", file, &error) ||
            !bake_model(file, "", baked, &error)) {
            state.SkipWithError(("the bench model did not load: " + std::string(kHouse) + " " + error).c_str());
            return;
        }
        triangles = baked.mesh.triangle_count();
    }
    double read_s = 0, lod_s = 0;
    for (auto _ : state) {
        // Both results are built afresh in each pass. Freeing them at the end of the body counts
        // towards the iteration time but towards neither read_ms nor lod_ms, so those two add up
        // to less than the total.
        const auto t0 = std::chrono::steady_clock::now();
        ModelFile file;
        BakedModel baked;
        read_model_bytes(bytes.data(), bytes.size(), "", "models/district/haus-1.glb", file, nullptr);
        bake_model(file, "", baked, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        prepare_for_drawing(baked.mesh);
        const auto t2 = std::chrono::steady_clock::now();
        read_s += std::chrono::duration<double>(t1 - t0).count();
        lod_s += std::chrono::duration<double>(t2 - t1).count();
        // Read only after prepare_for_drawing, which works on the mesh in place.
        levels = baked.mesh.levels.size();
        benchmark::DoNotOptimize(baked.mesh.vertices.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read_s / n * 1e3;
    state.counters["lod_ms"] = lod_s / n * 1e3;
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["levels"] = static_cast<double>(levels);
}
BENCHMARK(ModelLoad)->Unit(benchmark::kMillisecond);

// A smooth N x N grid (2 N^2 triangles) in two parts, welded, simplified and cache-ordered.
MeshData grid(int n) {
    MeshData m;
    // Row by row, (n + 1) vertices to a row, so vertex (i, j) has index j * (n + 1) + i; the
    // triangles below rely on this order.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = float(i) / n, z = float(j) / n;
            m.vertices.push_back({{x, 0.05f * std::sin(6.0f * x) * std::cos(5.0f * z), z}, {0, 1, 0}, {x, z}});
        }
    MeshLevel level;
    std::vector<std::uint32_t> halves[2];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The cell's corners: for n = 32, i = 0, j = 1 they are 33, 34, 66 and 67. Both
            // triangles wind so that they face +y, as the normals do.
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            halves[i < n / 2 ? 0 : 1].insert(halves[i < n / 2 ? 0 : 1].end(), {a, c, b, b, c, d});
        }
    for (std::uint32_t k = 0; k < 2; ++k) {
        // The part's start is the index count so far, so it must be taken before the append. For n
        // = 32 each half has 3072 indices: the parts start at 0 and 3072.
        level.parts.push_back({static_cast<std::uint32_t>(level.indices.size()), static_cast<std::uint32_t>(halves[k].size()), k});
        level.indices.insert(level.indices.end(), halves[k].begin(), halves[k].end());
    }
    m.levels.push_back(std::move(level));
    compute_bounds(m);
    return m;
}

void MeshLods(benchmark::State& state) {
    const MeshData source = grid(static_cast<int>(state.range(0)));
    size_t levels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs an untouched copy, since the call changes its mesh; copying is kept out
        // of the timing.
        MeshData m = source;
        state.ResumeTiming();
        prepare_for_drawing(m);
        levels = m.levels.size();
    }
    if (levels < 3) state.SkipWithError("the grid did not get three levels");
    state.counters["triangles"] = static_cast<double>(source.triangle_count());
}
BENCHMARK(MeshLods)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace cw
